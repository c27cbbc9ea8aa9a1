/*
 * Builds a fixed-size window and keeps it centred over the main window until the user drags it
 * away. The first show with a parent puts an event filter on the parent's top-level window, and
 * the filter centres this window again at each move, resize or show of that one. Every place
 * chosen is noted in m_centredAt before the move, and moveEvent compares reported positions with
 * those notes to tell the program's own moves from the user's. Once a user's move is seen,
 * m_following goes false and later moves of the main window are ignored.
 */
#include "About.h"

#include "Version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>

namespace {
// One entry is one paragraph, shown in this order. Adjacent literals are joined by the compiler,
// so only the comma ends a paragraph; leaving one out would run two paragraphs together.
const char *const paragraphs[] = {
    "This program converts a list of longitude-latitude values to UTM coordinates and vice "
    "versa. It can read a tab separated text file containing a lists of values, or you can "
    "enter one or more values in the program by hand. Several different datums are supported.",

    "Text files should have a one line header; for geographic coordinates it should read: "
    "\"Longitude<tab>Latitude\". For UTM coordinates, it should read either "
    "\"Zone<tab>Eastings<tab>Northings\" or just \"Eastings<tab>Northings\". In the latter "
    "case, you will be asked to supply the zone for all the measurements.",

    "Alternatively, you can chose File>Import Data Table to import an enter column oriented "
    "text file. Korvane will read and parse all columns and ask you want columns the Latitude "
    "and Longitude (or UTM information) are in. The entire data table with new columns for the "
    "calculated values will be displayed in the Parsed Text tab.",

    "Once data have been entered, they may be edited in the program. Additionally, you can "
    "recalculate UTM values to give their coordinate in a single UTM zone, even if they really "
    "lie in separate zones. The UTM zones panel displays a map of the the globe showing the "
    "distribution of UTM zones.",

    "The conversion formulas first came from John P. Snyder, Map Projections: A Working Manual, "
    "USGS Professional Paper 1395 (1987), by way of an earlier implementation, which was "
    "modified and rewritten for Korvane. The polar stereographic formulas are still Snyder's; "
    "Transverse Mercator now uses Krueger's series as given by Charles F. F. Karney, "
    "Transverse Mercator with an accuracy of a few nanometers, Journal of Geodesy 85 (2011).",

    "The zone map is drawn by Korvane's own tools from the 1:50m land and country boundaries "
    "of Natural Earth, version 4.1.0 (naturalearthdata.com), which are in the public domain; "
    "the data come from their TopoJSON edition in the npm package world-atlas.",

    "DISCLAIMER: The author is not responsible for any damages arising, direclty or "
    "indirectly, from the use of this program. Use this program at your own risk. The program "
    "may not be sold or offered as an incentive for any commercial purchase or activity.",
};
} // namespace

QString About::description()
{
    QStringList list;
    for (const char *p : paragraphs)
        list << QString::fromUtf8(p);
    // The break goes only between paragraphs, so the text neither starts nor ends with an empty
    // line.
    return list.join(QStringLiteral("\r\n\r\n"));
}

About::About(QWidget *parent)
    // A tool window stays in front of its parent; close box only.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About"));
    // The size and the fixed geometries below belong together, as there is no layout: 20 + 802 +
    // 20 gives the width of 842, and the text area ends at 101 + 358 = 459, leaving 20 below it.
    // Change one and the others must follow.
    setFixedSize(842, 479);

    Label1 = new QLabel(QStringLiteral("Korvane"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // font() gives a copy, so the changes take effect only with setFont.
    QFont name = Label1->font();
    name.setBold(true);
    name.setPointSize(18);
    Label1->setFont(name);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(20, 7, 802, 29);

    Label2 = new QLabel(QStringLiteral("v. %1\n\nMade by the Korvane developers")
                            .arg(QLatin1String(kKorvaneVersion)),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(20, 36, 802, 53);

    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setReadOnly(true);
    TextArea1->setAcceptRichText(true);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1->setLineWrapMode(QTextEdit::WidgetWidth);
    // Set as plain text because the description contains "<tab>", which would vanish if it were
    // read as markup.
    TextArea1->setPlainText(description());
    TextArea1->setGeometry(20, 101, 802, 358);

    // A shortcut works for the whole window, so Escape closes it even while the text area has the
    // keyboard focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// The position plays no part here; the caller has already ruled out presses on a control.
bool About::Event_MouseDown(int, int)
{
    close();
    return false;
}

void About::mousePressEvent(QMouseEvent *event)
{
    // Presses on a label reach here too, as labels pass them on; only the
    // bare surface counts.
    const QPoint pos = event->position().toPoint();
    // childAt gives null only where no child lies. A press passed on by a label arrives in this
    // window's coordinates, so the label is found under it and the window stays open.
    if (!childAt(pos))
        Event_MouseDown(pos.x(), pos.y());
}

void About::showEvent(QShowEvent *event)
{
    // Over the parent the first time; where the user moved it afterwards.
    if (!m_placed && parentWidget()) {
        // Set once, so hiding and showing again neither centres the window anew nor turns
        // following back on after the user has moved it.
        m_placed = true;
        m_following = true;
        // The parent may itself sit inside another widget; the moves that matter are those of its
        // top-level window.
        parentWidget()->window()->installEventFilter(this);
        centreOverParent();
    }
    QWidget::showEvent(event);
}

bool About::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager gives the main window its place only after both
    // windows are shown, so this one follows until the user moves it.
    const QEvent::Type type = event->type();
    if (m_following && parentWidget() && watched == parentWidget()->window()
        && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
        centreOverParent();
    // The filter only watches: the base class returns false, so the main window still receives the
    // event.
    return QWidget::eventFilter(watched, event);
}

void About::moveEvent(QMoveEvent *event)
{
    // A window manager may nudge the window by its frame, and may report
    // places it was given earlier after a later one; a user moves it elsewhere.
    constexpr int nudge = 48;
    // pos() includes the window frame, as do the corners noted in centreOverParent, so the two can
    // be compared directly.
    const QPoint at = pos();
    // The distance is horizontal plus vertical. With (300, 200) noted, a report of (310, 230) is
    // 10 + 30 = 40 away and counts as a nudge, while (340, 220) is 40 + 20 = 60 away and ends the
    // following. Matching any noted place is enough, which lets late reports through. Moves while
    // hidden are not judged.
    if (m_following && isVisible()
        && std::none_of(m_centredAt.begin(), m_centredAt.end(), [at](const QPoint &p) {
               return (at - p).manhattanLength() <= nudge;
           }))
        m_following = false;
    QWidget::moveEvent(event);
}

// Needs a parent; both callers check for one first.
void About::centreOverParent()
{
    const QWidget *main = parentWidget()->window();
    const QRect mainArea = main->frameGeometry();
    QRect area = frameGeometry();
    area.moveCenter(mainArea.center());
    // Kept on the main window's screen, title bar first when it does not fit.
    const QScreen *screen = QGuiApplication::screenAt(mainArea.center());
    // No screen is found when the main window's centre lies outside all of them, for example when
    // it is dragged mostly off an edge.
    if (!screen)
        screen = main->screen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Right and bottom are limited first, so that left and top have the last word. On a screen
        // 800 wide starting at 0, a window 842 wide is first pushed to a left edge of -42, then
        // brought back to 0, and its right side runs over instead.
        area.moveRight(std::min(area.right(), room.right()));
        area.moveBottom(std::min(area.bottom(), room.bottom()));
        area.moveLeft(std::max(area.left(), room.left()));
        area.moveTop(std::max(area.top(), room.top()));
    }
    // Noted before move(), which may call moveEvent at once; a place not yet in the list could be
    // taken for the user's and end the following.
    m_centredAt.append(area.topLeft());
    // A ninth entry pushes out the oldest, so a report can still match any of the last eight
    // places.
    if (m_centredAt.size() > 8)
        m_centredAt.removeFirst();
    move(area.topLeft());
}
