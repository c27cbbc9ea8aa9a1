// The zone map tab: the picture placed by the scroll bars and the wheel, read
// once, a note when it is missing, and Window > UTM Zones Map.
#include "App.h"
#include "KorvaneStateGuard.h"
#include "Window1.h"
#include "MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace {

// Every pixel tells where in the picture it lies: red and the low half of
// green give x, blue and the high half of green give y.
QRgb codedColour(int x, int y) { return qRgb(x % 256, x / 256 + 16 * (y / 256), y % 256); }

QImage codedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = codedColour(x, y);
    }
    return image;
}

// The picture point shown at a canvas pixel, or (-1, -1) where the pixel is
// not the picture's (erased ground, a note).
QPoint pictureAt(const QImage &canvas, int x, int y)
{
    const QRgb rgb = canvas.pixel(x, y);
    const QPoint at(qRed(rgb) + 256 * (qGreen(rgb) % 16), qBlue(rgb) + 256 * (qGreen(rgb) / 16));
    const bool coded = at.x() < 2048 && at.y() < 1024 && codedColour(at.x(), at.y()) == rgb;
    return coded ? at : QPoint(-1, -1);
}

QImage shownCanvas(Window1 &w)
{
    return w.Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void turnWheel(Window1 &w, QPoint eighths, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const QPointF at(100, 100);
    QWheelEvent event(at, w.Canvas1->mapToGlobal(at), QPoint(), eighths, Qt::NoButton, keys,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Canvas1, &event);
}

} // namespace

class TestZoneMap : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scrollBarsPlaceThePicture_data();
    void scrollBarsPlaceThePicture();
    void smallPictureStaysAtTheCorner();
    void enlargedWindowKeepsTheLastOffset();
    void wheelMovesOneBar_data();
    void wheelMovesOneBar();
    void pictureIsReadOnce();
    void missingPictureIsNamedAndTriedAgain();
    void windowMenuShowsTheMap();

private:
    void usePicture(QSize size);
    void showMap();

    std::unique_ptr<App> m_app;
    Window1 *w = nullptr;
    QTemporaryDir m_dir;
    QString m_file;
    std::optional<KorvaneStateGuard> m_state;
};

void TestZoneMap::init()
{
    m_state.emplace();
    m_app = std::make_unique<App>();
    if (About *about = m_app->about())
        about->close();
    w = &m_app->window();
    m_file = m_dir.filePath(QStringLiteral("UTMzones.png"));
    QFile::remove(m_file);
    w->UTMzonesFile = m_file;
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestZoneMap::cleanup()
{
    m_app.reset();
    m_state.reset();
}

void TestZoneMap::usePicture(QSize size)
{
    // Stored, not squeezed: the tests write many pictures.
    QVERIFY(codedPicture(size).save(m_file, "PNG", 100));
}

void TestZoneMap::showMap()
{
    w->TabPanel1->setCurrentIndex(2);
    QTRY_VERIFY(w->Canvas1->isVisible());
    // The example sizes hold for the canvas at its design size.
    QCOMPARE(w->Canvas1->size(), QSize(763, 616));
    QCOMPARE(w->ScrollBarY->width(), 16);
    QCOMPARE(w->ScrollBarx->height(), 16);
}

void TestZoneMap::scrollBarsPlaceThePicture_data()
{
    QTest::addColumn<int>("valueX");
    QTest::addColumn<int>("valueY");
    QTest::addColumn<qlonglong>("shiftX");
    QTest::addColumn<qlonglong>("shiftY");
    // 2000 x 1000 in a canvas of 763 x 616 less 16 for each bar: overhangs
    // 1253 and 400.
    QTest::addRow("both at 0") << 0 << 0 << 0LL << 0LL;
    QTest::addRow("x 1 truncates") << 1 << 0 << -12LL << 0LL;
    QTest::addRow("x 50 truncates") << 50 << 0 << -626LL << 0LL;
    QTest::addRow("x 100: right edge") << 100 << 0 << -1253LL << 0LL;
    QTest::addRow("y 50") << 0 << 50 << 0LL << -200LL;
    QTest::addRow("y 100: bottom edge") << 100 << 100 << -1253LL << -400LL;
    QTest::addRow("y 33") << 0 << 33 << 0LL << -132LL;
}

void TestZoneMap::scrollBarsPlaceThePicture()
{
    QFETCH(int, valueX);
    QFETCH(int, valueY);
    QFETCH(qlonglong, shiftX);
    QFETCH(qlonglong, shiftY);
    usePicture({2000, 1000});
    showMap();
    // A value change alone repaints: the offsets are worked out in the paint.
    w->ScrollBarx->setValue(valueX);
    w->ScrollBarY->setValue(valueY);
    QTRY_COMPARE(w->shiftX, shiftX);
    QTRY_COMPARE(w->shiftY, shiftY);

    const QImage shown = shownCanvas(*w);
    QCOMPARE(pictureAt(shown, 0, 0), QPoint(int(-shiftX), int(-shiftY)));
    // The far edges lie against the scroll bars when a bar is at 100.
    const QPoint lastVisible(763 - 16 - 1, 616 - 16 - 1);
    const QPoint far = pictureAt(shown, lastVisible.x(), lastVisible.y());
    QCOMPARE(far, QPoint(lastVisible.x() - int(shiftX), lastVisible.y() - int(shiftY)));
    if (valueX == 100)
        QCOMPARE(far.x(), 1999);
    if (valueY == 100)
        QCOMPARE(far.y(), 999);
    // The corner between the bars shows no piece of the map.
    QCOMPARE(shown.pixel(762, 615), w->Canvas1->palette().window().color().rgb());
    QCOMPARE(shown.pixel(lastVisible.x() + 2, lastVisible.y() + 1),
             w->Canvas1->palette().window().color().rgb());
}

void TestZoneMap::smallPictureStaysAtTheCorner()
{
    usePicture({600, 900});  // narrower than the canvas, taller than it
    showMap();
    w->ScrollBarx->setValue(70);
    w->ScrollBarY->setValue(50);
    QTRY_COMPARE(w->shiftY, -(900 - 616 + 16) / 2);
    QCOMPARE(w->shiftX, 0);
    const QImage shown = shownCanvas(*w);
    QCOMPARE(pictureAt(shown, 0, 0), QPoint(0, 150));
    // Beside the picture the canvas is erased, not left with old pixels.
    QCOMPARE(pictureAt(shown, 650, 10), QPoint(-1, -1));
    QCOMPARE(shown.pixel(650, 10), w->Canvas1->palette().window().color().rgb());
}

void TestZoneMap::enlargedWindowKeepsTheLastOffset()
{
    usePicture({900, 600});  // overhang 153 at the design size
    showMap();
    w->ScrollBarx->setValue(100);
    QTRY_COMPARE(w->shiftX, -153);
    // 200 wider: the picture fits (overhang -47), the offset stays.
    w->resize(w->size() + QSize(200, 0));
    QTRY_COMPARE(w->Canvas1->width(), 963);
    QCOMPARE(pictureAt(shownCanvas(*w), 0, 0), QPoint(153, 0));
    QCOMPARE(w->shiftX, -153);
    // Narrow again, it overhangs and follows the scroll bar once more.
    w->resize(w->size() - QSize(200, 0));
    QTRY_COMPARE(w->Canvas1->width(), 763);
    w->ScrollBarx->setValue(50);
    QTRY_COMPARE(w->shiftX, -76);
}

void TestZoneMap::wheelMovesOneBar_data()
{
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    QTest::addColumn<QPoint>("eighths");  // 120 per notch; negative y: towards the user
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("notchesX");  // expected movement in notches
    QTest::addColumn<int>("notchesY");

    QTest::addRow("down moves the vertical bar") << 10 << 10 << QPoint(0, -120) << false << 0 << 1;
    QTest::addRow("up moves it back") << 10 << 10 << QPoint(0, 240) << false << 0 << -2;
    QTest::addRow("sideways ignored without Shift") << 10 << 10 << QPoint(-120, 0) << false << 0
                                                    << 0;
    QTest::addRow("Shift: vertical wheel moves sideways") << 10 << 10 << QPoint(0, -120) << true
                                                          << 1 << 0;
    QTest::addRow("Shift: horizontal wheel") << 10 << 10 << QPoint(120, 0) << true << -1 << 0;
    QTest::addRow("half notches add up") << 10 << 10 << QPoint(0, -60) << false << 0 << 0;
    QTest::addRow("stops at 0") << 0 << 2 << QPoint(0, 1200) << false << 0 << -100;
    QTest::addRow("stops at 100") << 0 << 98 << QPoint(0, -1200) << false << 0 << 100;
    QTest::addRow("Shift stops at 100") << 99 << 0 << QPoint(0, -240) << true << 100 << 0;
}

void TestZoneMap::wheelMovesOneBar()
{
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(QPoint, eighths);
    QFETCH(bool, shift);
    QFETCH(int, notchesX);
    QFETCH(int, notchesY);
    usePicture({2000, 1000});
    showMap();
    w->ScrollBarx->setValue(startX);
    w->ScrollBarY->setValue(startY);
    QTRY_COMPARE(w->shiftY, qlonglong(-startY * 400 / 100));

    turnWheel(*w, eighths, shift ? Qt::ShiftModifier : Qt::NoModifier);
    const int steps = QApplication::wheelScrollLines();
    const int x = std::clamp(startX + notchesX * steps, 0, 100);
    const int y = std::clamp(startY + notchesY * steps, 0, 100);
    QCOMPARE(w->ScrollBarx->value(), x);
    QCOMPARE(w->ScrollBarY->value(), y);
    // The handler moves the picture at once for the bar it moved.
    QCOMPARE(w->shiftY, qlonglong(-(y * 400) / 100));
    QTRY_COMPARE(pictureAt(shownCanvas(*w), 0, 0), QPoint(x * 1253 / 100, y * 400 / 100));
    if (eighths == QPoint(0, -60)) {
        turnWheel(*w, eighths);
        QCOMPARE(w->ScrollBarY->value(), startY + steps);
    }
}

void TestZoneMap::pictureIsReadOnce()
{
    usePicture({2000, 1000});
    showMap();
    QTRY_COMPARE(pictureAt(shownCanvas(*w), 0, 0), QPoint(0, 0));
    // Another picture in the file changes nothing: the first is kept.
    QImage other(2000, 1000, QImage::Format_RGB32);
    other.fill(Qt::black);
    QVERIFY(other.save(m_file));
    w->ScrollBarx->setValue(50);
    QTRY_COMPARE(w->shiftX, -626);
    QCOMPARE(pictureAt(shownCanvas(*w), 0, 0), QPoint(626, 0));
    QFile::remove(m_file);
    turnWheel(*w, QPoint(0, -120));
    QCOMPARE(pictureAt(shownCanvas(*w), 0, 0),
             QPoint(626, w->ScrollBarY->value() * 400 / 100));
    QVERIFY(w->Canvas1->accessibleDescription().isEmpty());
}

void TestZoneMap::missingPictureIsNamedAndTriedAgain()
{
    showMap();
    const QImage before = shownCanvas(*w);
    QCOMPARE(w->Canvas1->accessibleDescription(),
             QStringLiteral("The zone map picture \"%1\" could not be read.")
                 .arg(QDir::toNativeSeparators(m_file)));
    // The note is written on the canvas: text pixels on the erased ground.
    const QRgb ground = w->Canvas1->palette().window().color().rgb();
    int inked = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            inked += before.pixel(x, y) != ground;
    QVERIFY(inked > 100);
    QCOMPARE(before.pixel(5, 5), ground);

    // The scroll bars still move and the wheel still works.
    w->ScrollBarx->setValue(40);
    turnWheel(*w, QPoint(0, -120));
    QCOMPARE(w->ScrollBarY->value(), QApplication::wheelScrollLines());
    QCOMPARE(w->shiftX, 0);

    // Once the file is there, the next paint shows it.
    usePicture({2000, 1000});
    w->ScrollBarx->setValue(50);
    QTRY_COMPARE(w->shiftX, -626);
    QCOMPARE(pictureAt(shownCanvas(*w), 0, 0), QPoint(626, QApplication::wheelScrollLines() * 4));
    QVERIFY(w->Canvas1->accessibleDescription().isEmpty());
}

void TestZoneMap::windowMenuShowsTheMap()
{
    MenuBar *bar = m_app->menuBar1();
    QVERIFY(bar->item(QStringLiteral("WindowUTMZones"))->isEnabled());
    bar->setChecked(QStringLiteral("WindowDataTable"), true);
    bar->item(QStringLiteral("WindowUTMZones"))->trigger();
    QCOMPARE(w->TabPanel1->currentIndex(), 2);
    QVERIFY(bar->isChecked(QStringLiteral("WindowUTMZones")));
    QVERIFY(!bar->isChecked(QStringLiteral("WindowDataTable")));
    // Choosing it again keeps it so.
    w->TabPanel1->setCurrentIndex(0);
    bar->item(QStringLiteral("WindowUTMZones"))->trigger();
    QCOMPARE(w->TabPanel1->currentIndex(), 2);
    QVERIFY(bar->isChecked(QStringLiteral("WindowUTMZones")));
    QVERIFY(!bar->isChecked(QStringLiteral("WindowDataTable")));
}

QTEST_MAIN(TestZoneMap)
#include "tst_zone_map.moc"
