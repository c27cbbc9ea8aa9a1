// Start-up, MenuBar1 and the routing of menu commands, driven as a user would.
#include "App.h"
#include "Korvane.h"
#include "Window1.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "KorvaneStateGuard.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QUrl>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <optional>

// Stands in for the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can check that nothing was opened or that exactly one
    // address was.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds its handler by method name: windowIconAndUserGuide registers this
    // slot as the string "open", so the two must stay in step.
    void open(const QUrl &url) { opened << url; }
};

// Each test builds an App of its own, drives it through menu items, keys or clicks and then
// compares window state, Korvane globals or recorded calls. Some tests call Event_Open and some do
// not: About is there after Event_Open, while an App that was just constructed has none until its
// menu item is chosen.
class TestApp : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so the guard is in place before an App is
    // constructed.
    void init() { m_state.emplace(); }
    // The App is a local of the test function and is already destroyed when the guard goes.
    // Resetting the guard inside a test would turn that order round.
    void cleanup() { m_state.reset(); }
    void startUpState();
    void menuBarMatchesTheTable();
    void toolkitAndAboutItemsAreEnabled();
    void shortcutsReachTheirItemsHandlers_data();
    void shortcutsReachTheirItemsHandlers();
    void modalDialogHoldsBackMenuCommands();
    void editCommandsActOnTheCellBeingEdited();
    void exitQuitsTheApplication();
    void projectionMessagesGoToTheMessageBox();
    void windowIconAndUserGuide();

private:
    std::optional<KorvaneStateGuard> m_state;
};

namespace {
void activate(QWidget &window)
{
    // Shortcuts need an active window with a focus widget, so tests that press keys wait here
    // first. A failed wait marks the test as failed but returns from this helper alone.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}
} // namespace

void TestApp::startUpState()
{
    // Wrong values on purpose: with the globals left as they are, the comparisons below could pass
    // although start-up had set nothing.
    Korvane::a = Korvane::b = 1;
    Korvane::FixedUTMZone = true;

    App app;
    app.Event_Open();
    Window1 &w = app.window();

    // The axes of WGS 84 in metres, in step with the popup entry checked further down.
    QCOMPARE(Korvane::a, 6378137.0);
    QCOMPARE(Korvane::b, 6356752.31425);
    QCOMPARE(Korvane::FixedUTMZone, false);
    MenuBar *bar = app.menuBar1();
    QCOMPARE(w.menuBar(), bar);
    QCOMPARE(w.menuBar1(), bar);
    QVERIFY(bar->isChecked(QStringLiteral("UTMZoneVariable")));
    QVERIFY(!bar->isChecked(QStringLiteral("UTMZoneFixed")));
    QVERIFY(!bar->isChecked(QStringLiteral("WindowDataTable")));
    QVERIFY(!bar->isChecked(QStringLiteral("WindowUTMZones")));

    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Untitled[*]"));
    QCOMPARE(w.TabPanel1->currentIndex(), 0);
    QCOMPARE(w.Listbox1->rowCount(), 0);
    QCOMPARE(w.PopupMenu1->currentText(), QStringLiteral("WGS 84"));
    QVERIFY(w.RadioButton1->isChecked());

    // About floats in front of the main window and blocks nothing.
    About *about = app.about();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->parentWidget(), &w);
    // A tool window stays above its parent without being modal, so the clicks that follow can
    // change the main window while About is open.
    QCOMPARE(about->windowType(), Qt::Tool);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(w.RadioButton2, Qt::LeftButton);
    QVERIFY(w.RadioButton2->isChecked());
    QVERIFY(!w.RadioButton1->isChecked());
    // A tab has no widget of its own; the click goes to the tab bar, at the middle of the
    // rectangle of index 2, the third tab.
    QTest::mouseClick(w.TabPanel1->tabBar(), Qt::LeftButton, {},
                      w.TabPanel1->tabBar()->tabRect(2).center());
    QCOMPARE(w.TabPanel1->currentIndex(), 2);
    QVERIFY(about->isVisible());
}

void TestApp::menuBarMatchesTheTable()
{
    // menu name | menu caption | item name | caption | shortcut ("-" separator)
    const QStringList expected{
        "FileMenu|&File|FileNew|New|Ctrl+N",
        "FileMenu|&File|FileOpen|Open|Ctrl+O",
        "FileMenu|&File|FileImportDataTable|Import Data Table|Ctrl+Shift+O",
        "FileMenu|&File|UntitledSeparator0|-|",
        "FileMenu|&File|FileSaveTable|Save Table|Ctrl+S",
        "FileMenu|&File|FileSaveUTM|Save UTM|Ctrl+Shift+S",
        "FileMenu|&File|FileSaveLongLatitude|Save Long-Latitude|",
        "FileMenu|&File|UntitledSeparator|-|",
        "FileMenu|&File|FileQuit|E&xit|",
        "EditMenu|&Edit|EditUndo|&Undo|Ctrl+Z",
        "EditMenu|&Edit|EditRedo|&Redo|Ctrl+Shift+Z",
        "EditMenu|&Edit|UntitledMenu1|-|",
        "EditMenu|&Edit|EditCut|Cu&t|Ctrl+X",
        "EditMenu|&Edit|EditCopy|&Copy|Ctrl+C",
        "EditMenu|&Edit|EditPaste|&Paste|Ctrl+V",
        "EditMenu|&Edit|EditClear|&Delete|",
        "EditMenu|&Edit|UntitledMenu0|-|",
        "EditMenu|&Edit|EditSelectAll|Select &All|Ctrl+A",
        "UTMZoneMenu|UTM Zone|UTMZoneFixed|Fixed|",
        "UTMZoneMenu|UTM Zone|UTMZoneVariable|Variable|",
        "WindowMenu|Window|WindowDataTable|Data Table|",
        "WindowMenu|Window|WindowUTMZones|UTM Zones Map|",
        "WindowMenu|Window|WindowAbout|About|",
        "HelpMenu|&Help|HelpUserGuide|User Guide|F1",
    };

    App app;
    MenuBar *bar = app.menuBar1();
    QStringList actual;
    // Walks the bar in display order and makes one row of each item, so a single comparison of the
    // two lists finds a missing, added, renamed or moved one.
    for (QAction *menuAction : bar->actions()) {
        QMenu *menu = menuAction->menu();
        QVERIFY(menu);
        QVERIFY(menuAction->isVisible());
        QCOMPARE(bar->menu(menu->objectName()), menu);
        for (QAction *item : menu->actions()) {
            QVERIFY(item->isVisible());
            QCOMPARE(bar->item(item->objectName()), item);
            // FileNew gives "FileMenu|&File|FileNew|New|Ctrl+N". A separator has no shortcut, so
            // its row ends in a bare bar. PortableText keeps the key names the same on each
            // platform and in each language.
            actual << QStringList{menu->objectName(), menu->title(), item->objectName(),
                                  item->isSeparator() ? QStringLiteral("-") : item->text(),
                                  item->shortcut().toString(QKeySequence::PortableText)}
                          .join(QLatin1Char('|'));
        }
    }
    QCOMPARE(actual, expected);
    // Redo answers to the key most programs use for it as well.
    QCOMPARE(bar->item(QStringLiteral("EditRedo"))->shortcuts(),
             (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                  QKeySequence(QStringLiteral("Ctrl+Y"))}));
}

void TestApp::toolkitAndAboutItemsAreEnabled()
{
    App app;
    for (const char *name : {"FileQuit", "EditUndo", "EditCut", "EditCopy", "EditPaste",
                             "EditClear", "EditSelectAll", "WindowAbout"}) {
        QAction *item = app.menuBar1()->item(QString::fromLatin1(name));
        QVERIFY2(item && item->isEnabled(), name);
    }
    // Event_Open was not called, so there is no About window yet; choosing the item has to create
    // and show it.
    QCOMPARE(app.about(), nullptr);
    app.menuBar1()->item(QStringLiteral("WindowAbout"))->trigger();
    QVERIFY(app.about() && app.about()->isVisible());
}

void TestApp::shortcutsReachTheirItemsHandlers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("item");
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::addRow("Ctrl+N new") << int(Qt::Key_N) << ctrl << "FileNew";
    QTest::addRow("Ctrl+O open") << int(Qt::Key_O) << ctrl << "FileOpen";
    QTest::addRow("Ctrl+Shift+O import") << int(Qt::Key_O) << ctrlShift << "FileImportDataTable";
    QTest::addRow("Ctrl+S save table") << int(Qt::Key_S) << ctrl << "FileSaveTable";
    QTest::addRow("Ctrl+Shift+S save UTM") << int(Qt::Key_S) << ctrlShift << "FileSaveUTM";
}

void TestApp::shortcutsReachTheirItemsHandlers()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, item);

    App app;
    Window1 &w = app.window();
    // Stand-ins for the file commands record which item the key reached.
    QStringList reached;
    // FileSaveLongLatitude has no shortcut but is recorded as well, which would show a key that
    // reached it by mistake.
    for (const char *name : {"FileNew", "FileOpen", "FileImportDataTable", "FileSaveTable",
                             "FileSaveUTM", "FileSaveLongLatitude"}) {
        const QString itemName = QString::fromLatin1(name);
        // The name is captured by value, because the loop's string is gone by the time the key is
        // pressed.
        app.menuBar1()->bind(itemName, [&reached, itemName] {
            reached << itemName;
            return true;
        });
    }
    activate(w);
    // Focus on a button, as a text field might use the key itself instead of leaving it to the
    // menu.
    w.PushButton1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QCOMPARE(reached, QStringList{item});
}

void TestApp::modalDialogHoldsBackMenuCommands()
{
    App app;
    Window1 &w = app.window();
    int opened = 0;
    app.menuBar1()->bind(QStringLiteral("FileOpen"), [&opened] { return ++opened > 0; });
    activate(w);

    QDialog dialog(&w);
    bool pressed = false;
    // Arranged before exec(), which does not return until the dialog is closed; this callback is
    // what closes it.
    whenModal<QDialog>([&pressed](QDialog *modal) {
        QTest::keyClick(modal, Qt::Key_O, Qt::ControlModifier);
        pressed = true;
        modal->accept();
    });
    dialog.exec();
    // Without this check, a count of 0 could also mean that the key was never sent.
    QVERIFY(pressed);
    QCOMPARE(opened, 0);

    // Once the dialog is gone the same key reaches the command.
    activate(w);
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(opened, 1);
}

void TestApp::editCommandsActOnTheCellBeingEdited()
{
    App app;
    Window1 &w = app.window();
    MenuBar *bar = app.menuBar1();
    auto choose = [bar](const char *name) { bar->item(QString::fromLatin1(name))->trigger(); };
    activate(w);
    w.Listbox1->addRow();
    w.Listbox1->editCell(0, 1);
    auto *editor = qobject_cast<QLineEdit *>(w.Listbox1->cellEditor());
    QVERIFY(editor);
    // The menu commands are given no target, so the test first makes sure that the cell editor has
    // the focus.
    QCOMPARE(QApplication::focusWidget(), editor);
    QTest::keyClicks(editor, QStringLiteral("-70.5"));

    choose("EditSelectAll");
    QCOMPARE(editor->selectedText(), QStringLiteral("-70.5"));
    choose("EditCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("-70.5"));
    // The text is still selected from EditSelectAll, so all of it is deleted, and the undo below
    // has something to bring back.
    choose("EditClear");
    QCOMPARE(editor->text(), QString());
    QCOMPARE(w.Listbox1->cell(0, 1), QString());  // a user edit: the cell follows
    choose("EditUndo");
    QCOMPARE(editor->text(), QStringLiteral("-70.5"));

    // Emptied first, so that the text found after the cut cannot be left over from the copy.
    QGuiApplication::clipboard()->clear();
    // Selects the first three characters of "-70.5": the cut takes "-70" and leaves ".5".
    editor->setSelection(0, 3);
    choose("EditCut");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("-70"));
    QCOMPARE(editor->text(), QStringLiteral(".5"));
    // Moves the cursor to the end without selecting, so the paste appends "-70" to ".5" instead of
    // replacing it.
    editor->end(false);
    choose("EditPaste");
    QCOMPARE(editor->text(), QStringLiteral(".5-70"));
    QCOMPARE(w.Listbox1->cell(0, 1), QStringLiteral(".5-70"));
}

void TestApp::exitQuitsTheApplication()
{
    App app;
    app.Event_Open();
    // A zero timer fires once exec() runs its loop; a quit before that would find no loop to end.
    QTimer::singleShot(0, &app, [&app] {
        app.menuBar1()->item(QStringLiteral("FileQuit"))->trigger();
    });
    // Should the item not quit, this ends the loop with a failure code.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
}

void TestApp::projectionMessagesGoToTheMessageBox()
{
    // Made before the App and outlives it, so messages can be checked while the App exists and
    // after its end.
    ScriptedUiServices ui;
    double longitude = 0, latitude = 0;
    const Korvane::ZoneArray badZone{0, 62, 15};
    {
        App app;
        app.Event_Open();
        Korvane::utm2ll(500000, 0, longitude, latitude, badZone);
        QVERIFY(ui.messages.contains(QStringLiteral("Invalid grid zone format")));
    }
    // Without the application the messages go nowhere.
    ui.messages.clear();
    // The same call as in the block above, so the one difference is that the App has been
    // destroyed.
    Korvane::utm2ll(500000, 0, longitude, latitude, badZone);
    QCOMPARE(ui.messages, QStringList());
}

void TestApp::windowIconAndUserGuide()
{
    App app;
    // The window manager's icon: drawn, not the empty default.
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(48, 48).isNull());
    QCOMPARE(app.window().windowIcon().cacheKey(), icon.cacheKey());

    ScriptedUiServices ui;
    UrlRecorder browser;
    // Sends file URLs opened through QDesktopServices to the recorder, so no real browser starts
    // during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    // Declared after the recorder and so run before its destruction: Qt must not keep a handler
    // whose object is gone. It also runs when a check returns early.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

    // Beside the program, as in a build tree or an installed one.
    const QString guide = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvane-guide.html"));
    // A guide left by an earlier run would make the case of the missing guide fail.
    QFile::remove(guide);
    app.menuBar1()->item(QStringLiteral("HelpUserGuide"))->trigger();
    QCOMPARE(browser.opened, QList<QUrl>());
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].startsWith(QStringLiteral("The user guide is not installed")),
             qPrintable(ui.messages[0]));

#ifndef KORVANE_GUIDE
    QSKIP("no user guide in this build: python3-markdown is missing");
#else
    QVERIFY(QFile::copy(QStringLiteral(KORVANE_GUIDE), guide));
    const auto removeCopy = qScopeGuard([guide] { QFile::remove(guide); });
    activate(app.window());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
    // Still the one message from the missing guide: opening one that is there reports nothing.
    QCOMPARE(ui.messages.size(), 1);
#endif
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
