// The menu bar's own rules: items found by name, enabled by binding a handler,
// check marks set only by the program.
#include "MenuBar.h"
#include "KorvaneStateGuard.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <optional>

// Builds small menus by hand and checks how MenuBar ties names, handlers and check marks together.
// An item gets its handler by name through bind(), before or after it is added, and the handler's
// answer comes back from invoke(). Check marks move through setChecked(), not by choosing an item.
// Each test makes its own bar, so no name or handler carries over, and a guard is set up and
// released around it.
class TestMenuBar : public QObject {
    Q_OBJECT
private slots:
    void init() { m_state.emplace(); }
    void cleanup() { m_state.reset(); }
    void itemWaitsForItsHandler();
    void choosingCheckedItemKeepsTheHandlersMark();
    void unknownNamesAreHarmless();

private:
    std::optional<KorvaneStateGuard> m_state;
};

void TestMenuBar::itemWaitsForItsHandler()
{
    MenuBar bar;
    QMenu *menu = bar.addNamedMenu(QStringLiteral("ZoneMenu"), QStringLiteral("&Zone"));
    QAction *item = bar.addItem(menu, QStringLiteral("ZoneFixed"), QStringLiteral("Fixed"));
    // A standard item names its command and needs no handler, so it is enabled from the start.
    QAction *quit = bar.addStandardItem(menu, QStringLiteral("Quit"), QStringLiteral("E&xit"),
                                        MenuBar::StandardCommand::Quit);
    QCOMPARE(bar.menu(QStringLiteral("ZoneMenu")), menu);
    QCOMPARE(bar.item(QStringLiteral("ZoneFixed")), item);
    QVERIFY(!item->isEnabled());
    QVERIFY(quit->isEnabled());
    // No handler yet, so the answer is false; once one is bound, invoke() passes on what it
    // returns.
    QCOMPARE(bar.invoke(QStringLiteral("ZoneFixed")), false);

    int calls = 0;
    bool answer = false;
    bar.bind(QStringLiteral("ZoneFixed"), [&] { ++calls; return answer; });
    QVERIFY(item->isEnabled());
    QCOMPARE(bar.invoke(QStringLiteral("ZoneFixed")), false);
    answer = true;
    QCOMPARE(bar.invoke(QStringLiteral("ZoneFixed")), true);
    item->trigger();
    // Two invoke() calls and one trigger(); the call made before binding does not count.
    QCOMPARE(calls, 3);

    // A handler bound before its item exists enables the item when it is made.
    bar.bind(QStringLiteral("Later"), [] { return true; });
    QVERIFY(bar.addItem(menu, QStringLiteral("Later"), QStringLiteral("Later"))->isEnabled());
}

void TestMenuBar::choosingCheckedItemKeepsTheHandlersMark()
{
    MenuBar bar;
    QMenu *menu = bar.addNamedMenu(QStringLiteral("ZoneMenu"), QStringLiteral("Zone"));
    QAction *fixed = bar.addItem(menu, QStringLiteral("Fixed"), QStringLiteral("Fixed"));
    QAction *variable = bar.addItem(menu, QStringLiteral("Variable"), QStringLiteral("Variable"));
    // A cancelled command leaves the marks as they were; a done one moves them.
    bool done = false;
    bar.bind(QStringLiteral("Fixed"), [&] {
        if (done) {
            bar.setChecked(QStringLiteral("Fixed"), true);
            bar.setChecked(QStringLiteral("Variable"), false);
        }
        return done;
    });
    bar.bind(QStringLiteral("Variable"), [] { return true; });
    bar.setChecked(QStringLiteral("Fixed"), false);
    bar.setChecked(QStringLiteral("Variable"), true);

    // The handler answers false and sets no marks. Qt flips a checkable action by itself when it
    // is triggered, so the bar has to undo that for Fixed to stay unmarked.
    fixed->trigger();
    QVERIFY(!bar.isChecked(QStringLiteral("Fixed")));
    // Variable is marked already and its handler touches no marks, so Qt's own flip must not clear
    // it.
    variable->trigger();
    QVERIFY(bar.isChecked(QStringLiteral("Variable")));

    done = true;
    fixed->trigger();
    QVERIFY(bar.isChecked(QStringLiteral("Fixed")));
    QVERIFY(!bar.isChecked(QStringLiteral("Variable")));
    QVERIFY(fixed->isChecked());
}

void TestMenuBar::unknownNamesAreHarmless()
{
    MenuBar bar;
    // A mark for a missing item is dropped, not kept for later as a handler is.
    bar.setChecked(QStringLiteral("Nothing"), true);
    QVERIFY(!bar.isChecked(QStringLiteral("Nothing")));
    QCOMPARE(bar.item(QStringLiteral("Nothing")), nullptr);
    QCOMPARE(bar.menu(QStringLiteral("Nothing")), nullptr);
}

QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
