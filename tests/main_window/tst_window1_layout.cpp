// Window1's layout: design places, anchors on resize, the start-up state of its
// controls, the entry-mode group and the focus order of the "Table" tab.
#include "Window1.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "KorvaneStateGuard.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <optional>

// Runs the real Window1 under Qt Test and compares its geometry, control state and focus with
// literal design values. The tests build and show their own window on the stack and wait until it
// is exposed or active, because layouts and focus settle only once events have been processed.
// Geometry tests first bring the tab under test to the front, then read positions through
// contentRect and change the size through resizeContent. What they share is the state guard,
// renewed around every test and data row, so no test relies on what another left behind.
class TestWindow1Layout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with a newly built guard.
    void init() { m_state.emplace(); }
    // Runs after each row, failed ones included. The windows are locals of the test functions, so
    // they are already destroyed when the guard goes.
    void cleanup() { m_state.reset(); }
    void windowProperties();
    void controlsKeepTheirAnchors_data();
    void controlsKeepTheirAnchors();
    void parsedFileTableStretchesWithItsTab();
    void minimumSizeKeepsControlsApart_data();
    void minimumSizeKeepsControlsApart();
    void startUpControls();
    void entryModeButtonsAreOneGroup();
    void tabMovesFocusInDesignOrder();

private:
    // Optional so that the guard's lifetime can be one test row instead of the whole life of the
    // test object.
    std::optional<KorvaneStateGuard> m_state;
};

namespace {
// A control's rect in content-area coordinates, where the design places it.
QRect contentRect(Window1 &w, const char *name)
{
    // Found by object name at any depth, so the names in the data rows must match the object names
    // exactly.
    auto *control = w.findChild<QWidget *>(QString::fromLatin1(name));
    // An unknown name gives an empty rect, which fails the caller's comparison with the design
    // instead of crashing on a null pointer.
    if (!control)
        return {};
    return {control->mapTo(w.centralWidget(), QPoint(0, 0)), control->size()};
}

// Sizes the window so that its central widget, not its outer frame, gets the requested size.
void resizeContent(Window1 &w, QSize content)
{
    // Adding the difference leaves the height taken by the menu bar out of the sums: going from
    // 816x695 to 916x755 adds 100x60 to the window, whatever its own size is.
    w.resize(w.size() + content - w.centralWidget()->size());
    // Polls while events run, since the layout may follow the resize later. On a timeout the macro
    // marks the test failed but returns only from this helper, not from the caller.
    QTRY_COMPARE(w.centralWidget()->size(), content);
}
} // namespace

void TestWindow1Layout::windowProperties()
{
    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // windowTitle() returns the raw text including the "[*]" placeholder, which Qt replaces with a
    // modified mark or nothing when it draws the title.
    QCOMPARE(w.windowTitle(), QStringLiteral("Untitled[*]"));
    QVERIFY(!w.isWindowModified());
    QCOMPARE(w.centralWidget()->size(), QSize(816, 695));
    // The minimum is the smallest size at which the controls stay apart:
    // well below the design size (see minimumSizeKeepsControlsApart).
    QVERIFY(w.minimumWidth() < 816 && w.minimumHeight() < 695);
    QCOMPARE(w.maximumSize(), QSize(32000, 32000));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
    QVERIFY(w.menuBar1());
    // QMainWindow::menuBar() creates an empty bar if none was installed, so only the comparison
    // with menuBar1 shows that the window uses its own.
    QCOMPARE(w.menuBar(), w.menuBar1());
}

void TestWindow1Layout::controlsKeepTheirAnchors_data()
{
    QTest::addColumn<QByteArray>("name");
    // Index of the page that holds the control; the test opens it first so that the page has been
    // laid out when it is measured.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QRect>("grown");  // content area 100 wider, 60 taller
    // Anchored on neither side of an axis, a control moves by half the change.
    QTest::addRow("TabPanel1 all edges")
        << QByteArray("TabPanel1") << 0 << QRect(20, 14, 776, 661) << QRect(20, 14, 876, 721);
    QTest::addRow("Listbox1 all edges")
        << QByteArray("Listbox1") << 0 << QRect(34, 75, 748, 551) << QRect(34, 75, 848, 611);
    // Held at the top but at neither side: x goes from 207 to 257, half of the 100 added, while y
    // stays 49.
    QTest::addRow("RadioButton1 top")
        << QByteArray("RadioButton1") << 0 << QRect(207, 49, 149, 20) << QRect(257, 49, 149, 20);
    QTest::addRow("RadioButton2 top right")
        << QByteArray("RadioButton2") << 0 << QRect(529, 49, 108, 20) << QRect(629, 49, 108, 20);
    QTest::addRow("PushButton1 left bottom")
        << QByteArray("PushButton1") << 0 << QRect(34, 644, 88, 20) << QRect(34, 704, 88, 20);
    // Held only at the bottom: x moves by half of 100, from 267 to 317, and y by the full 60, from
    // 643 to 703.
    QTest::addRow("Label1 bottom")
        << QByteArray("Label1") << 0 << QRect(267, 643, 100, 20) << QRect(317, 703, 100, 20);
    QTest::addRow("PopupMenu1 bottom")
        << QByteArray("PopupMenu1") << 0 << QRect(373, 643, 176, 20) << QRect(423, 703, 176, 20);
    QTest::addRow("PushButton2 right bottom")
        << QByteArray("PushButton2") << 0 << QRect(691, 644, 91, 20) << QRect(791, 704, 91, 20);
    QTest::addRow("Canvas1 all edges")
        << QByteArray("Canvas1") << 2 << QRect(27, 52, 763, 616) << QRect(27, 52, 863, 676);
    QTest::addRow("ScrollBarY top right bottom")
        << QByteArray("ScrollBarY") << 2 << QRect(775, 52, 16, 601) << QRect(875, 52, 16, 661);
    // Held at left and right, so the width grows from 747 to 847, but only at the bottom
    // vertically, so it moves down 60 and stays 16 high.
    QTest::addRow("ScrollBarx left right bottom")
        << QByteArray("ScrollBarx") << 2 << QRect(27, 652, 747, 16) << QRect(27, 712, 847, 16);
}

void TestWindow1Layout::controlsKeepTheirAnchors()
{
    QFETCH(QByteArray, name);
    QFETCH(int, tab);
    QFETCH(QRect, design);
    QFETCH(QRect, grown);

    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A real click on the middle of the tab, so switching pages by mouse is covered along with the
    // geometry.
    QTest::mouseClick(w.TabPanel1->tabBar(), Qt::LeftButton, {},
                      w.TabPanel1->tabBar()->tabRect(tab).center());
    QCOMPARE(w.TabPanel1->currentIndex(), tab);
    QCOMPARE(contentRect(w, name), design);

    // 100 wider and 60 taller than the design size of 816x695, the change that the "grown" column
    // assumes.
    resizeContent(w, QSize(916, 755));
    QCOMPARE(contentRect(w, name), grown);
    // Going back must restore the design rect exactly; a layout that added up rounding errors or
    // shifts between resizes would fail here.
    resizeContent(w, QSize(816, 695));
    QCOMPARE(contentRect(w, name), design);
}

void TestWindow1Layout::parsedFileTableStretchesWithItsTab()
{
    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.TabPanel1->setCurrentIndex(1);
    const QRect design = contentRect(w, "Listbox2");
    QCOMPARE(design.top(), 52);
    // Designed flush with the tab panel's outside, it ends at the page's edges.
    const QRect page{w.Listbox2->parentWidget()->mapTo(w.centralWidget(), QPoint(0, 0)),
                     w.Listbox2->parentWidget()->size()};
    // Compared with the page instead of fixed numbers; only the top, 52, is a literal.
    QCOMPARE(design.left(), page.left());
    QCOMPARE(design.right(), page.right());
    QCOMPARE(design.bottom(), page.bottom());

    resizeContent(w, QSize(916, 755));
    const QRect grown = contentRect(w, "Listbox2");
    QCOMPARE(grown.topLeft(), design.topLeft());
    // With the top left corner unmoved, the whole change of the content area must appear in the
    // table's size.
    QCOMPARE(grown.size() - design.size(), QSize(100, 60));
}

namespace {
// The controls of tab `tab` that stand apart at the design size and overlap in
// the window as it is now, as "A/B" texts; controls that vanished as "A".
QStringList overlapsOnTab(Window1 &w, int tab)
{
    QWidget *page = w.TabPanel1->widget(tab);
    // Direct children only: the inner widgets of a table or popup lie within their parent and
    // would otherwise count as overlaps.
    QList<QWidget *> controls = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QStringList found;
    for (int i = 0; i < controls.size(); ++i) {
        QWidget *a = controls[i];
        // Controls are identified by object name; unnamed children are helpers that could not be
        // reported usefully.
        if (a->objectName().isEmpty())
            continue;
        // A collapsed control has no area to intersect with, so the pair check below would miss
        // it.
        if (a->width() <= 0 || a->height() <= 0)
            found << a->objectName();
        // Starting below i visits each pair once and puts the earlier child first in the text, an
        // order that the expected "PopupMenu1/PushButton2" depends on.
        for (int j = 0; j < i; ++j) {
            QWidget *b = controls[j];
            // Designed one over the other, like the zone map's scroll bars over its canvas.
            if (b->objectName().isEmpty() || (a == w.Canvas1 || b == w.Canvas1))
                continue;
            // Both geometries are relative to the same page, so they can be compared without
            // mapping.
            if (a->geometry().intersects(b->geometry()))
                found << b->objectName() + QLatin1Char('/') + a->objectName();
        }
    }
    return found;
}
} // namespace

void TestWindow1Layout::minimumSizeKeepsControlsApart_data()
{
    QTest::addColumn<int>("tab");
    QTest::addRow("Table") << 0;
    QTest::addRow("Parsed File") << 1;
    QTest::addRow("Zone Map") << 2;
}

void TestWindow1Layout::minimumSizeKeepsControlsApart()
{
    QFETCH(int, tab);
    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.TabPanel1->tabBar(), Qt::LeftButton, {},
                      w.TabPanel1->tabBar()->tabRect(tab).center());
    QCOMPARE(w.TabPanel1->currentIndex(), tab);

    // As small as the user can drag it.
    w.resize(1, 1);
    // resize() is bounded by the minimum size, so asking for 1x1 ends at exactly that minimum.
    QTRY_COMPARE(w.size(), w.minimumSize());
    QCOMPARE(overlapsOnTab(w, tab), QStringList());
    for (QWidget *control : w.TabPanel1->widget(tab)->findChildren<QWidget *>(
             Qt::FindDirectChildrenOnly)) {
        // Still inside its page.
        QVERIFY2(control->parentWidget()->rect().contains(control->geometry()),
                 qPrintable(control->objectName()));
    }
    // The tables keep at least their minimum size.
    for (Listbox *table : {w.Listbox1, w.Listbox2}) {
        // Only the table on the open page is measured; on the "Zone Map" tab neither qualifies.
        if (table->parentWidget() == w.TabPanel1->currentWidget())
            QVERIFY(table->height() >= table->minimumSizeHint().height());
    }
    // A bar narrower than its hint would have to scroll or shorten its tabs.
    QVERIFY(w.TabPanel1->tabBar()->width() >= w.TabPanel1->tabBar()->sizeHint().width());

    // One pixel narrower the datum popup runs into "delete row": the minimum
    // is the smallest width that keeps them apart.
    if (tab == 0) {
        // Saved before the next line clears it, as minimumSize() would then report zero.
        const QSize least = w.minimumSize();
        // Without lifting the limit, the resizes below would be clamped back to the minimum.
        w.setMinimumSize(0, 0);
        w.resize(least - QSize(1, 0));
        QTRY_COMPARE(w.width(), least.width() - 1);
        QCOMPARE(overlapsOnTab(w, 0), QStringList{QStringLiteral("PopupMenu1/PushButton2")});
        // Width is back at its minimum and only the height is one short, so the two limits are
        // tested separately.
        w.resize(least - QSize(0, 1));
        QTRY_COMPARE(w.height(), least.height() - 1);
        QVERIFY(w.Listbox1->height() < w.Listbox1->minimumSizeHint().height());
    }
}

void TestWindow1Layout::startUpControls()
{
    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.TabPanel1->count(), 3);
    QCOMPARE(w.TabPanel1->tabText(0), QStringLiteral("Table"));
    QCOMPARE(w.TabPanel1->tabText(1), QStringLiteral("Parsed File"));
    QCOMPARE(w.TabPanel1->tabText(2), QStringLiteral("Zone Map"));
    QCOMPARE(w.TabPanel1->currentIndex(), 0);

    QCOMPARE(w.Listbox1->columnCount(), 6);
    QStringList headings;
    for (int c = 0; c < 6; ++c)
        headings << w.Listbox1->heading(c);
    QCOMPARE(headings, (QStringList{"No", "Longitude", "Latitude", "Zone", "Easting", "Northing"}));
    QCOMPARE(w.Listbox1->columnType(0), Listbox::ColumnType::CheckBox);
    QCOMPARE(w.Listbox1->columnType(5), Listbox::ColumnType::Editable);
    QCOMPARE(w.Listbox1->rowCount(), 0);
    // Equal widths filling the table, which the user cannot drag.
    const QHeaderView *header = w.Listbox1->horizontalHeader();
    // The width may not divide evenly by six, so columns may differ by one pixel: 100 pixels would
    // give widths of 16 and 17.
    for (int c = 1; c < 6; ++c)
        QVERIFY(qAbs(w.Listbox1->columnWidth(c) - w.Listbox1->columnWidth(0)) <= 1);
    QVERIFY(qAbs(header->length() - w.Listbox1->viewport()->width()) <= 1);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(w.Listbox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w.Listbox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QVERIFY(w.RadioButton1->isChecked());
    QVERIFY(!w.RadioButton2->isChecked());
    QCOMPARE(w.RadioButton1->text(), QStringLiteral("entered Geographic"));
    QCOMPARE(w.RadioButton2->text(), QStringLiteral("entered UTM"));
    QCOMPARE(w.Label1->text(), QStringLiteral("entered datum:"));
    QCOMPARE(w.PushButton1->text(), QStringLiteral("add row"));
    QCOMPARE(w.PushButton2->text(), QStringLiteral("delete row"));
    QCOMPARE(w.PushButton1->toolTip(),
             QStringLiteral("Add a new row of data (or you can press Return while editing an "
                            "existing row)"));
    QCOMPARE(w.PushButton2->toolTip(),
             QStringLiteral("Delete the selected row(s) of data in the list box, above. Edit > "
                            "Undo brings them back."));
    QCOMPARE(w.PopupMenu1->toolTip(),
             QStringLiteral("The datum the data were entered in. If you made a mistake on "
                            "entry, you can choose a new datum here and the values will be "
                            "recalculated."));
    QStringList datums;
    for (int i = 0; i < w.PopupMenu1->count(); ++i)
        datums << w.PopupMenu1->itemText(i);
    // The whole list is compared, so order counts as well as spelling; index 0, checked next, is
    // therefore "WGS 84".
    QCOMPARE(datums, (QStringList{"WGS 84", "GRS 80", "CLARKE 1866", "International 1924",
                                  "Prov. S. American 1956"}));
    QCOMPARE(w.PopupMenu1->currentIndex(), 0);

    QCOMPARE(w.Listbox2->columnCount(), 6);
    QCOMPARE(w.Listbox2->heading(0), QStringLiteral("Row"));
    QCOMPARE(w.Listbox2->columnWidth(0), 60);
    QCOMPARE(w.Listbox2->columnWidth(5), 80);
    QCOMPARE(w.Listbox2->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(w.Listbox2->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    QCOMPARE(w.Canvas1->focusPolicy(), Qt::NoFocus);
    for (QScrollBar *bar : {w.ScrollBarY, w.ScrollBarx}) {
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 20);
        QVERIFY(bar->hasTracking());
    }
    QCOMPARE(w.ScrollBarY->orientation(), Qt::Vertical);
    QCOMPARE(w.ScrollBarx->orientation(), Qt::Horizontal);

    QCOMPARE(w.shiftX, 0);
    QCOMPARE(w.shiftY, 0);
    // The empty braces value-initialise the array, so this expects six zeros.
    QCOMPARE(w.locColumns, (std::array<std::int64_t, 6>{}));
    QCOMPARE(w.hasHeaderLine, false);
}

void TestWindow1Layout::entryModeButtonsAreOneGroup()
{
    Window1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.RadioButton2, Qt::LeftButton);
    QVERIFY(w.RadioButton2->isChecked());
    QVERIFY(!w.RadioButton1->isChecked());
    // Clicking the selected one again keeps it selected.
    QTest::mouseClick(w.RadioButton2, Qt::LeftButton);
    QVERIFY(w.RadioButton2->isChecked());
    // Selecting the first button must clear the second, which shows that exclusion works in both
    // directions.
    QTest::mouseClick(w.RadioButton1, Qt::LeftButton);
    QVERIFY(w.RadioButton1->isChecked());
    QVERIFY(!w.RadioButton2->isChecked());
}

void TestWindow1Layout::tabMovesFocusInDesignOrder()
{
    Window1 w;
    w.show();
    w.activateWindow();
    // Keyboard focus belongs to the active window, so being exposed is not enough here as it is in
    // the other tests.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Listbox1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), w.Listbox1);

    // Sends Tab to whichever widget has the focus now and returns the one that has it afterwards,
    // so repeated calls walk the chain.
    auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    // Listbox1 is the starting point and so is not listed. RadioButton1 stands for the pair
    // because it is the one checked at start-up.
    const QList<QWidget *> expected{w.PushButton1, w.PushButton2, w.PopupMenu1, w.RadioButton1};
    QList<QWidget *> visited;
    for (int i = 0; i < expected.size(); ++i)
        visited << tab();
    QCOMPARE(visited, expected);

    // Tab enters the radio pair at its selected button, as the toolkit does
    // with every exclusive group.
    QTest::mouseClick(w.RadioButton2, Qt::LeftButton);
    // Puts the focus just before the radio pair again, so that a single Tab shows which button is
    // entered.
    w.PopupMenu1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(tab(), w.RadioButton2);
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_MAIN(TestWindow1Layout)
#include "tst_window1_layout.moc"
