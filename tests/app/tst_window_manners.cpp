// What users expect of the windows around the commands: About centred over the
// main window and kept on screen, Escape to close it, the main window back at
// its last size and place, and a file named at start opened as File > Open
// opens it.
#include "App.h"
#include "KorvaneStateGuard.h"
#include "SelectDatumDialog.h"
#include "UTMZoneDialog.h"
#include "Korvane.h"
#include "Window1.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <optional>

class TestWindowManners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aboutFollowsTheMainWindowUntilMoved();
    void aboutStaysOnScreen();
    void escapeClosesAbout();
    void mainWindowReopensAtItsLastSizeAndPlace();
    void mainWindowBroughtBackOnScreen();
    void fileNamedAtStartOpensAsFileOpen_data();
    void fileNamedAtStartOpensAsFileOpen();

private:
    std::optional<KorvaneStateGuard> m_state;
};

namespace {
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QPoint offCentre(const QWidget *about, const QWidget *main)
{
    return about->frameGeometry().center() - main->frameGeometry().center();
}
} // namespace

void TestWindowManners::initTestCase()
{
    // A desktop-sized screen, larger than the main window and About together.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
}

void TestWindowManners::init()
{
    m_state.emplace();
    QSettings().clear();
}

void TestWindowManners::cleanup() { m_state.reset(); }

void TestWindowManners::aboutFollowsTheMainWindowUntilMoved()
{
    App app;
    app.Event_Open();
    Window1 &w = app.window();
    QPointer<About> about = app.about();
    QVERIFY(QTest::qWaitForWindowExposed(about));

    // The window manager places the main window after both are shown.
    w.move(200, 150);
    QTRY_VERIFY2(offCentre(about, &w).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off by %1,%2")
                                .arg(offCentre(about, &w).x()).arg(offCentre(about, &w).y())));

    // Once the user has put it somewhere else it stays there.
    const QPoint chosen = about->pos() + QPoint(-120, 150);
    about->move(chosen);
    w.move(w.pos() + QPoint(-60, -30));
    QTest::qWait(20);
    QCOMPARE(about->pos(), chosen);
}

void TestWindowManners::aboutStaysOnScreen()
{
    App app;
    Window1 &w = app.window();
    const QRect room = w.screen()->availableGeometry();
    // Main window hanging over the bottom right corner of the screen.
    w.move(room.bottomRight() - QPoint(300, 200));
    app.Event_Open();
    QPointer<About> about = app.about();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY2(room.contains(about->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(about->x()).arg(about->y()).arg(about->width()).arg(about->height())));
    // As close to centred as the screen allows: against its right and bottom edges.
    QCOMPARE(about->frameGeometry().right(), room.right());
    QCOMPARE(about->frameGeometry().bottom(), room.bottom());
}

void TestWindowManners::escapeClosesAbout()
{
    App app;
    app.Event_Open();
    QPointer<About> about = app.about();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));
    // While the description has the focus, as after a click into it.
    about->TextArea1->setFocus();
    QTest::keyClick(about->TextArea1, Qt::Key_Escape);
    flushDeletes();
    QVERIFY(about.isNull());
    QCOMPARE(app.about(), nullptr);
    QVERIFY(app.window().isVisible());
}

void TestWindowManners::mainWindowReopensAtItsLastSizeAndPlace()
{
    QRect left;
    {
        App app;
        app.Event_Open();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        app.window().setGeometry(130, 110, 900, 700);
        QTRY_COMPARE(app.window().geometry(), QRect(130, 110, 900, 700));
        left = app.window().geometry();
    }
    App again;
    again.Event_Open();
    QVERIFY(QTest::qWaitForWindowExposed(&again.window()));
    QCOMPARE(again.window().geometry(), left);

    // Without saved settings, the design size.
    QSettings().clear();
    App fresh;
    QCOMPARE(fresh.window().centralWidget()->size(), Window1::designSize);
}

void TestWindowManners::mainWindowBroughtBackOnScreen()
{
    // Left on a screen that is gone, or dragged far off the desktop.
    {
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        const QRect room = app.window().screen()->availableGeometry();
        app.window().move(room.right() + 2000, room.bottom() + 2000);
        QTRY_COMPARE(app.window().x(), room.right() + 2000);
    }
    App again;
    QVERIFY(QTest::qWaitForWindowExposed(&again.window()));
    const QRect room = again.window().screen()->availableGeometry();
    QVERIFY2(room.intersects(again.window().frameGeometry()),
             qPrintable(QStringLiteral("at %1,%2").arg(again.window().x()).arg(again.window().y())));
}

void TestWindowManners::fileNamedAtStartOpensAsFileOpen_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("zone");  // typed into the zone prompt, if it comes
    QTest::addColumn<QStringList>("firstRow");
    QTest::addRow("geographic list")
        << QByteArray("Longitude\tLatitude\n9\t0\n") << QString()
        << QStringList{"9", "0", "32", "500000", "0"};
    QTest::addRow("UTM list asks for the zone")
        << QByteArray("Eastings\tNorthings\n500000\t0\n") << QStringLiteral("32")
        << QStringList{"9", "0", "32", "500000", "0"};
}

void TestWindowManners::fileNamedAtStartOpensAsFileOpen()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, zone);
    QFETCH(QStringList, firstRow);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Named relative to the folder the program was started in.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    ScriptedUiServices ui;
    App app;
    app.Event_Open();
    Window1 &w = app.window();
    QStringList asked;
    whenModal<SelectDatumDialog>([&](SelectDatumDialog *d) {
        asked << QStringLiteral("datum");
        QTest::keyClick(d->PopupMenu1, Qt::Key_Down);  // "GRS 80"
        QTest::keyClick(d, Qt::Key_Return);
        if (!zone.isEmpty()) {
            whenModal<UTMZoneDialog>([&](UTMZoneDialog *z) {
                asked << QStringLiteral("zone");
                QTest::keyClicks(z->TextField1, zone);
                QTest::keyClick(z->TextField1, Qt::Key_Return);
            });
        }
    });
    const bool opened = app.Event_OpenDocument(QStringLiteral("list.txt"));
    QDir::setCurrent(before);

    QVERIFY(opened);
    QCOMPARE(asked, zone.isEmpty() ? QStringList{"datum"} : (QStringList{"datum", "zone"}));
    QCOMPARE(ui.openDialogs, QStringList());  // no open dialog on the way
    // The next file dialog starts beside it.
    QCOMPARE(QSettings().value(QStringLiteral("dialogs/folder")).toString(),
             QDir(dir.path()).absolutePath());
    QCOMPARE(ui.messages, QStringList());
    QCOMPARE(w.windowTitle(), QStringLiteral("list.txt[*]"));
    QCOMPARE(w.PopupMenu1->currentText(), QStringLiteral("GRS 80"));
    QCOMPARE(w.Listbox1->rowCount(), 1);
    QCOMPARE(Korvane::npts, 1);
    QCOMPARE(w.Listbox1->cell(0, 0).trimmed(), QStringLiteral("1"));
    for (int c = 1; c < 6; ++c) {
        const double got = w.Listbox1->cell(0, c).toDouble();
        QVERIFY2(qAbs(got - firstRow[c - 1].toDouble()) < 1e-6, qPrintable(w.Listbox1->cell(0, c)));
    }
    QVERIFY(w.Listbox1->cellCheck(0, 0));
    // About, shown at start, is still there.
    QVERIFY(app.about() && app.about()->isVisible());
}

QTEST_MAIN(TestWindowManners)
#include "tst_window_manners.moc"
