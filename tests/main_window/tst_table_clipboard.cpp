// Copy and paste between the tables and spreadsheets or text editors, through
// the Edit menu, its keys and the platform's clipboard, as a user does it.
#include "App.h"
#include "Korvane.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "NumberText.h"
#include "Window1.h"

#include "ScriptedUiServices.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Typing a bad zone reports these texts bare, while a paste appends the affected rows to them, so
// both checks build on the same wording.
const QString invalidZone = QStringLiteral("Invalid grid zone format");
const QString unableToTranslate = QStringLiteral("Unable to translate UTM to LL");

// The clipboard belongs to the application and outlives each test's window, so init() has to empty
// it.
QClipboard &clipboard() { return *QGuiApplication::clipboard(); }

// Takes the text of all columns, the row number in column 0 included. Callers drop that number or
// replace it before comparing rows. The state of a check box is not part of the result and needs
// cellCheck().
QStringList row(const Listbox &list, int r)
{
    QStringList cells;
    for (int c = 0; c < list.columnCount(); ++c)
        cells << list.cell(r, c);
    return cells;
}

} // namespace

// Each test drives a newly opened window with mouse clicks, keys and menu items, then compares
// table cells, the clipboard, the global point count Korvane::npts and the messages collected in
// m_ui. Where a paste should act like typing, the test types the rows first and uses them as the
// expected result, so computed cells need no literal values. Keys depend on focus: typeRow() hands
// it back to Listbox1, and press() checks it before sending.
class TestTableClipboard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each data row of a
    // data-driven one, so no row meets a table filled by another.
    void init();
    void cleanup();

    void copyPutsSelectedRowsInTableOrder();
    void parsedFileTableCopiesAllRowsAfterSelectAll();
    void pastedLinesBecomeTypedRows_data();
    void pastedLinesBecomeTypedRows();
    void copiedRowsPasteBackAsTheSamePoints();
    void pastedBadZonesAreReportedOnceAtTheEnd();
    void linesWithoutNumbersAreSkippedAndCounted();
    void pasteWhileEditingGoesIntoTheEditor();
    void parsedFileTableTakesNoPaste();

private:
    // Adds a row with the button, types each text into the next input
    // column and closes the editor, leaving the focus on the table.
    void typeRow(const QStringList &texts);
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);
    void choose(const char *item);

    // Declared before m_app so that it also outlives it when the members are destroyed, the order
    // that cleanup() follows explicitly.
    std::unique_ptr<ScriptedUiServices> m_ui;
    std::unique_ptr<App> m_app;
    // Not owned: it points at the window that m_app hands out and must not be used once cleanup()
    // has destroyed m_app.
    Window1 *w = nullptr;
};

void TestTableClipboard::init()
{
    m_ui = std::make_unique<ScriptedUiServices>();
    // This count is global and not tied to one App, and the tests compare it with absolute
    // numbers, so it starts from zero here.
    Korvane::npts = 0;
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    // about() can return null. An open box is closed first, because the main window has to become
    // the active one below.
    if (About *about = m_app->about())
        about->close();
    w = &m_app->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the focus checks in
    // typeRow() and press() would fail.
    QVERIFY(QTest::qWaitForWindowActive(w));
    clipboard().clear();
}

void TestTableClipboard::cleanup()
{
    m_app.reset();
    m_ui.reset();
}

// The button adds the row and opens an editor in its first input column. An empty text types
// nothing, but Tab still moves through its column, so {"-120", ""} leaves the second input blank.
void TestTableClipboard::typeRow(const QStringList &texts)
{
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
        QVERIFY(editor);
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Tab);
        // Tab moves the editing to the next column, so the editor is fetched again instead of
        // typing into the one found before the key.
        editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
        QTest::keyClicks(editor, texts[i]);
    }
    // Escape ends the editing but does not take back the last text: the copy test still finds -33
    // in its row afterwards.
    QTest::keyClick(w->Listbox1->cellEditor(), Qt::Key_Escape);
    QCOMPARE(w->Listbox1->cellEditor(), nullptr);
    QCOMPARE(QApplication::focusWidget(), w->Listbox1);
}

// A key as the user presses it: it goes to the focused widget, and from there
// to the menu item whose shortcut it is.
void TestTableClipboard::press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // keyClick() delivers to whatever widget it is given, focused or not, so this comparison is
    // what ties the key to the real focus.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, key, modifiers);
}

// Triggers the menu item's action without a key press. The Edit items act on whatever has the
// focus: EditPaste adds rows when the table has it and changes the cell's text when an editor has
// it.
void TestTableClipboard::choose(const char *item)
{
    m_app->menuBar1()->item(QString::fromLatin1(item))->trigger();
}

void TestTableClipboard::copyPutsSelectedRowsInTableOrder()
{
    typeRow({QStringLiteral("-70"), QStringLiteral("-33")});
    typeRow({QStringLiteral("10.5"), QStringLiteral("60")});
    typeRow({QStringLiteral("151.2"), QStringLiteral("-33.9")});
    Listbox &list = *w->Listbox1;
    // Builds the expected clipboard line: the row number is dropped, the other cells are joined by
    // tabs, and the last line ends in a line break too.
    auto line = [&list](int r) { return row(list, r).mid(1).join(QLatin1Char('\t')) + u'\n'; };

    // Rows 2 and 0, picked in that order: the clipboard has them in table order.
    list.clearSelection();
    list.setSelected(2, true);
    list.setSelected(0, true);
    press(&list, Qt::Key_C);
    QCOMPARE(clipboard().text(), line(0) + line(2));
    // The zone follows from the longitude: (-70 + 180) / 6 is 18.33, which falls in zone 19, and
    // the minus sign marks the southern hemisphere.
    QCOMPARE(line(0),
             QStringLiteral("-70\t-33\t-19\t%1\t%2\n").arg(list.cell(0, 4), list.cell(0, 5)));

    press(&list, Qt::Key_A);
    for (int r = 0; r < 3; ++r)
        QVERIFY(list.isSelected(r));
    choose("EditCopy");
    QCOMPARE(clipboard().text(), line(0) + line(1) + line(2));

    // Nothing selected: the clipboard keeps what it had.
    list.clearSelection();
    // A known text shows the difference between a copy that does nothing and one that empties the
    // clipboard.
    clipboard().setText(QStringLiteral("kept"));
    press(&list, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("kept"));
}

void TestTableClipboard::parsedFileTableCopiesAllRowsAfterSelectAll()
{
    // As an import leaves it: a check box column, then the file's fields and
    // the computed ones.
    Listbox &list = *w->Listbox2;
    list.setColumnCount(5);
    list.setColumnType(0, Listbox::ColumnType::CheckBox);
    // The field names are an ordinary first row here, so they are copied with the rest. The last
    // row has a tab inside one cell and an empty cell, which must remain as an empty field.
    const QList<QStringList> cells{{"1", "Name", "Eastings", "Northings", "UTM Zone"},
                                   {"1", "P1", "500000", "4649776.2248", "19"},
                                   {"2", "a\tb", "", "7.5", "-19"}};
    for (int r = 0; r < cells.size(); ++r) {
        list.addRow();
        list.setCellCheck(r, 0, true);
        for (int c = 0; c < 5; ++c)
            list.setCell(r, c, cells[r][c]);
    }
    // A widget on a hidden tab page cannot take the focus yet, so the page is switched before
    // setFocus().
    w->TabPanel1->setCurrentIndex(1);
    list.setFocus();

    press(&list, Qt::Key_A);
    press(&list, Qt::Key_C);
    // A tab inside a cell would split the row's fields: it is copied as a space.
    QCOMPARE(clipboard().text(), QStringLiteral("Name\tEastings\tNorthings\tUTM Zone\n"
                                                "P1\t500000\t4649776.2248\t19\n"
                                                "a b\t\t7.5\t-19\n"));

    // A click picks one row again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 2)).center());
    QVERIFY(list.isSelected(1) && !list.isSelected(0) && !list.isSelected(2));
    choose("EditCopy");
    QCOMPARE(clipboard().text(), QStringLiteral("P1\t500000\t4649776.2248\t19\n"));
}

// Each data row pairs typed cells with a pasted text that must give the same cells. The last line
// of each lacks a coordinate, and surplus fields such as "extra" or "x" must be ignored.
void TestTableClipboard::pastedLinesBecomeTypedRows_data()
{
    QTest::addColumn<bool>("utm");
    QTest::addColumn<QList<QStringList>>("typed");
    QTest::addColumn<QString>("pasted");

    const QList<QStringList> geographic{
        {"-70", "-33"}, {"10.5", "0"}, {".5e1", "-1"}, {"-120", ""}};
    QTest::addRow("geographic, tabs") << false << geographic
                                      << QStringLiteral("-70\t-33\n10.5\t0\n.5e1\t-1\n-120\n");
    QTest::addRow("geographic, commas, CR LF, blanks and quotes")
        << false << geographic
        << QStringLiteral("-70, -33\r\n\"10.5\",\"0\"\r\n .5e1 ,-1,extra\r\n-120,\r\n");
    // A lone CR ends a line here, and the last line counts although nothing ends it.
    QTest::addRow("geographic, semicolons, CR")
        << false << geographic << QStringLiteral("-70;-33\r10.5;0\r.5e1;-1;x\r-120");
    QTest::addRow("geographic, each line its own separator")
        << false << geographic << QStringLiteral("-70\t-33\n10.5,0\n.5e1;-1\n-120\n");

    const QList<QStringList> utm{{"-19", "347872.245399", "6346887.27126"},
                                 {"32", "500000", "6000000"},
                                 {"19", "500000", ""}};
    QTest::addRow("UTM, tabs") << true << utm
                               << QStringLiteral("-19\t347872.245399\t6346887.27126\n"
                                                 "32\t500000\t6000000\n19\t500000\n");
    QTest::addRow("UTM, semicolons") << true << utm
                                     << QStringLiteral("-19;347872.245399;6346887.27126;a\n"
                                                       "32;500000;6000000\n19;500000;\n");
}

void TestTableClipboard::pastedLinesBecomeTypedRows()
{
    QFETCH(bool, utm);
    QFETCH(QList<QStringList>, typed);
    QFETCH(QString, pasted);

    // The mode decides which columns take input: longitude and latitude, or zone, easting and
    // northing. It has to be set before the rows are typed.
    if (utm)
        QTest::mouseClick(w->RadioButton2, Qt::LeftButton);
    for (const QStringList &texts : typed)
        typeRow(texts);
    const int n = int(typed.size());
    Listbox &list = *w->Listbox1;
    QCOMPARE(list.rowCount(), n);
    list.setFocus();

    clipboard().setText(pasted);
    press(&list, Qt::Key_V);
    QCOMPARE(list.rowCount(), 2 * n);
    QCOMPARE(Korvane::npts, 2 * n);
    // Pasted row n + r must match typed row r except for its number. With n = 4, row 4 must equal
    // row 0 but show 5 instead of 1.
    for (int r = 0; r < n; ++r) {
        QStringList expected = row(list, r);
        expected[0] = QString::number(n + r + 1);
        QCOMPARE(row(list, n + r), expected);
        QVERIFY(list.cellCheck(n + r, 0));
    }
    // The last line lacks a coordinate: typed, it waits; pasted, it is named.
    QCOMPARE(m_ui->messages, QStringList{QStringLiteral("Not a coordinate (1 row: %1)").arg(2 * n)});

    // The next row added by hand counts on from the pasted ones.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(list.cell(2 * n, 0), QString::number(2 * n + 1));
    QCOMPARE(Korvane::npts, 2 * n + 1);
}

void TestTableClipboard::copiedRowsPasteBackAsTheSamePoints()
{
    typeRow({QStringLiteral("-70"), QStringLiteral("-33")});
    // Latitude 84.5 lies beyond the 84 degrees where UTM ends, so this row must survive the round
    // trip whatever its computed cells hold.
    typeRow({QStringLiteral("10.5"), QStringLiteral("84.5")});
    Listbox &list = *w->Listbox1;
    press(&list, Qt::Key_A);
    press(&list, Qt::Key_C);

    // In geographic mode the first two fields of each line are the point.
    press(&list, Qt::Key_V);
    // The paste appends two rows although both existing ones are still selected; it does not
    // replace the selection.
    QCOMPARE(list.rowCount(), 4);
    for (int r = 0; r < 2; ++r)
        QCOMPARE(row(list, r + 2).mid(1), row(list, r).mid(1));
}

void TestTableClipboard::pastedBadZonesAreReportedOnceAtTheEnd()
{
    QTest::mouseClick(w->RadioButton2, Qt::LeftButton);
    Listbox &list = *w->Listbox1;
    list.setFocus();
    Korvane::ZoneArray zone{};
    double easting = 0, northing = 0;
    Korvane::ll2utm(-70, -33, easting, northing, zone);
    const QString good =
        QStringLiteral("-19\t%1\t%2\n").arg(numberToText(easting), numberToText(northing));
    clipboard().setText(good
                        + QStringLiteral("0\t500000\t0\n"
                                         "62\t500000\t0\n"
                                         "19\t500000\t0\n"
                                         "-62\t1\t2\n"
                                         "99\t1\t2\n"
                                         "70\t1\t2\n"));
    choose("EditPaste");
    QCOMPARE(list.rowCount(), 7);
    QCOMPARE(m_ui->messages,
             (QStringList{invalidZone + QStringLiteral(" (5 rows: 2, 3, 5, ...)"),
                          unableToTranslate + QStringLiteral(" (5 rows: 2, 3, 5, ...)")}));
    // These are the same bad rows counted from 0. Their longitude and latitude, the computed
    // columns in this mode, must stay empty.
    for (int r : {1, 2, 4, 5, 6}) {
        QCOMPARE(list.cell(r, 1), QString());
        QCOMPARE(list.cell(r, 2), QString());
    }
    // The good rows between them are converted.
    QVERIFY(qAbs(list.cell(0, 1).toDouble() + 70) < 1e-6);
    QVERIFY(qAbs(list.cell(0, 2).toDouble() + 33) < 1e-6);
    // Easting 500000 is the central meridian of its zone, and for zone 19 that is 19 * 6 - 183 =
    // -69 degrees.
    QVERIFY(qAbs(list.cell(3, 1).toDouble() + 69) < 1e-6);

    // After the paste a typed bad zone shows its messages as it comes.
    m_ui->messages.clear();
    // Typed step by step and not through typeRow(), so that the messages are read while the last
    // editor is still open.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QTest::keyClicks(list.cellEditor(), QStringLiteral("0"));
    QTest::keyClick(list.cellEditor(), Qt::Key_Tab);
    QTest::keyClicks(list.cellEditor(), QStringLiteral("1"));
    QTest::keyClick(list.cellEditor(), Qt::Key_Tab);
    QTest::keyClicks(list.cellEditor(), QStringLiteral("2"));
    QCOMPARE(m_ui->messages, (QStringList{invalidZone, unableToTranslate}));
}

void TestTableClipboard::linesWithoutNumbersAreSkippedAndCounted()
{
    Listbox &list = *w->Listbox1;
    list.setFocus();
    // Of seven lines, two become rows. The two blank ones are not counted. The header, the "n/a"
    // line and the line whose 7 stands in the third field have no number in their first two
    // fields, so three are reported as skipped. "x" with 5 has one and is kept.
    clipboard().setText(QStringLiteral("Longitude\tLatitude\tName\n"
                                       "\n"
                                       "-70\t-33\tP1\n"
                                       "  \t \n"
                                       "n/a\t-\tP2\n"
                                       "x\t5\n"
                                       "\t\t7\n"));
    press(&list, Qt::Key_V);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(row(list, 1).mid(0, 3), (QStringList{"2", "x", "5"}));
    QCOMPARE(list.cell(1, 3), QString());  // "x" is no longitude
    // The row named is the one in the table, 2, not the sixth line of the pasted text.
    QCOMPARE(m_ui->messages,
             (QStringList{QStringLiteral("Not a coordinate (1 row: 2)"),
                          QStringLiteral("3 pasted lines hold no numbers and were skipped")}));

    m_ui->messages.clear();
    // A paste of nothing but a header adds no row, leaves the count alone and uses the singular
    // wording.
    clipboard().setText(QStringLiteral("Longitude,Latitude\r\n"));
    press(&list, Qt::Key_V);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(Korvane::npts, 2);
    QCOMPARE(m_ui->messages,
             QStringList{QStringLiteral("1 pasted line holds no number and was skipped")});
}

void TestTableClipboard::pasteWhileEditingGoesIntoTheEditor()
{
    typeRow({QStringLiteral("-70"), QStringLiteral("-33")});
    Listbox &list = *w->Listbox1;
    // The editor opens with its whole text selected, so the paste below replaces -33 instead of
    // adding to it.
    list.editCell(0, 2);
    auto *editor = qobject_cast<QLineEdit *>(list.cellEditor());
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("-33"));

    // A line break cannot enter a cell.
    clipboard().setText(QStringLiteral("-34\n-35"));
    press(editor, Qt::Key_V);
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(editor->text(), QStringLiteral("-34 -35"));
    // With the editor focused this selects the text in the cell, not the table's rows, so the next
    // paste replaces all of "-34 -35".
    choose("EditSelectAll");
    clipboard().setText(QStringLiteral("-40"));
    choose("EditPaste");
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.cell(0, 2), QStringLiteral("-40"));
    // The cell and its computed zone follow the paste while the editor is still open; no key has
    // to confirm it.
    QCOMPARE(list.cell(0, 3), QStringLiteral("-19"));
    // Replaces the -40 left on the clipboard, so that finding it there again proves the copy took
    // the editor's text.
    clipboard().setText(QStringLiteral("x"));
    editor->selectAll();
    press(editor, Qt::Key_C);
    QCOMPARE(clipboard().text(), QStringLiteral("-40"));
    QCOMPARE(m_ui->messages, QStringList());
}

void TestTableClipboard::parsedFileTableTakesNoPaste()
{
    Listbox &list = *w->Listbox2;
    w->TabPanel1->setCurrentIndex(1);
    list.setFocus();
    clipboard().setText(QStringLiteral("-70\t-33\n"));
    // Key and menu item are both tried. Neither may add a row here, nor send the point to Listbox1
    // on the other page.
    press(&list, Qt::Key_V);
    choose("EditPaste");
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(w->Listbox1->rowCount(), 0);
    QCOMPARE(Korvane::npts, 0);
}

// Supplies main() with the application object that the windows and clipboard() need.
QTEST_MAIN(TestTableClipboard)
#include "tst_table_clipboard.moc"
