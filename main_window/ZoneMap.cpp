// The zone map: a picture of the zone grid, drawn unscaled and moved with the
// two scroll bars and the mouse wheel. A scroll bar's value is a percentage of
// the way across the part of the picture that does not fit.
#include "Window1.h"

#include "DataFiles.h"
#include "Korvane.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The picture that ships beside the program; where it is missing, the first
// place looked, so that the note on the canvas names it.
QString zoneMapPath()
{
    const QString name = QStringLiteral("UTMzones.png");
    const QString found = dataFilePath(name);
    return found.isEmpty() ? QDir(dataFileFolders().value(0)).filePath(name) : found;
}

// Position of the picture's edge for a scroll value of 0 to 100.
std::int64_t shiftFor(int value, std::int64_t overhang)
{
    return Korvane::truncateToInt64(-double(value) * double(overhang) / 100);
}

} // namespace

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (paint)
        paint(g);
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    // One notch of a wheel is 120 eighths of a degree and moves as many steps
    // as a scroll bar of the toolkit moves for it; finer wheels add up.
    m_wheelRest += event->angleDelta();
    const int notchesX = m_wheelRest.x() / 120;
    const int notchesY = m_wheelRest.y() / 120;
    m_wheelRest -= QPoint(notchesX, notchesY) * 120;
    const int lines = QApplication::wheelScrollLines();
    // Turning the wheel away from the user moves up (or left): negative steps.
    int deltaX = -notchesX * lines;
    const int deltaY = -notchesY * lines;
    m_shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    // A wheel without a horizontal axis scrolls sideways with Shift held.
    if (m_shiftHeld && deltaX == 0)
        deltaX = deltaY;
    const bool handled = mouseWheel
        && mouseWheel(int(event->position().x()), int(event->position().y()), deltaX, deltaY);
    m_shiftHeld = false;
    event->setAccepted(handled);
}

void Window1::connectZoneMap()
{
    Canvas1->paint = [this](QPainter &g) { Canvas1_Paint(g); };
    Canvas1->mouseWheel = [this](int x, int y, int deltaX, int deltaY) {
        return Canvas1_MouseWheel(x, y, deltaX, deltaY);
    };
    // The picture always covers the canvas or is drawn over an erased one.
    Canvas1->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(ScrollBarY, &QScrollBar::valueChanged, this, [this] { ScrollBar_ValueChanged(); });
    connect(ScrollBarx, &QScrollBar::valueChanged, this, [this] { ScrollBar_ValueChanged(); });
}

const QPixmap *Window1::UTMzones()
{
    if (m_UTMzones.isNull()) {
        const QString path = UTMzonesFile.isEmpty()
                                 ? zoneMapPath()
                                 : UTMzonesFile;
        // The canvas says what is missing, also to assistive technology.
        Canvas1->setAccessibleDescription(
            m_UTMzones.load(path)
                ? QString()
                : QStringLiteral("The zone map picture \"%1\" could not be read.")
                      .arg(QDir::toNativeSeparators(path)));
    }
    return m_UTMzones.isNull() ? nullptr : &m_UTMzones;
}

void Window1::Canvas1_Paint(QPainter &g)
{
    const QPixmap *picture = UTMzones();
    const QRect canvas = Canvas1->rect();
    if (!picture) {
        g.fillRect(canvas, Canvas1->palette().window());
        // Said in the part of the canvas that the scroll bars leave free.
        const QRect visible = canvas.adjusted(0, 0, -ScrollBarY->width(), -ScrollBarx->height());
        g.setPen(Canvas1->palette().color(QPalette::WindowText));
        g.drawText(visible.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                   Canvas1->accessibleDescription());
        return;
    }

    const std::int64_t overhangX = picture->width() - Canvas1->width() + ScrollBarY->width();
    const std::int64_t overhangY = picture->height() - Canvas1->height() + ScrollBarx->height();
    // Where the picture fits, its offset keeps its last value.
    if (overhangY >= 1)
        shiftY = shiftFor(ScrollBarY->value(), overhangY);
    if (overhangX >= 1)
        shiftX = shiftFor(ScrollBarx->value(), overhangX);

    const QRect placed(QPoint(int(shiftX), int(shiftY)), picture->size());
    if (!placed.contains(canvas))
        g.fillRect(canvas, Canvas1->palette().window());
    g.drawPixmap(placed.topLeft(), *picture);
    // The corner between the two scroll bars belongs to neither: a piece of
    // the map there would look like a stray label.
    const QPoint corner(ScrollBarY->x() - Canvas1->x(), ScrollBarx->y() - Canvas1->y());
    g.fillRect(QRect(corner, canvas.bottomRight()), Canvas1->palette().window());
}

bool Window1::Canvas1_MouseWheel(int, int, int deltaX, int deltaY)
{
    const QPixmap *picture = UTMzones();
    // The scroll bars hold their values to 0 to 100: the picture stops at its
    // edges. Their repaint comes with the value change.
    if (Canvas1->shiftHeld()) {
        ScrollBarx->setValue(ScrollBarx->value() + deltaX);
        const std::int64_t overhang =
            picture ? picture->width() - Canvas1->width() + ScrollBarY->width() : 0;
        if (overhang >= 1)
            shiftX = shiftFor(ScrollBarx->value(), overhang);
    } else {
        ScrollBarY->setValue(ScrollBarY->value() + deltaY);
        const std::int64_t overhang =
            picture ? picture->height() - Canvas1->height() + ScrollBarx->height() : 0;
        if (overhang >= 1)
            shiftY = shiftFor(ScrollBarY->value(), overhang);
    }
    Canvas1->update();
    return false;
}

void Window1::ScrollBar_ValueChanged()
{
    // The paint handler works the offsets out from the values.
    Canvas1->update();
}
