/*
 * Drives Listbox, a QTableView with cell hooks, and the ListboxModel and RowSelection classes
 * through real key, mouse and clipboard events, then compares cells, editors, signals and painted
 * pixels with what they should be. Most tests build a shown table with entryTable(), install a
 * hook such as cellTextChange that notes its calls in a local list, act on the editor or viewport,
 * and read the list back. Two random tests keep a second copy of the state, a plain table or Qt's
 * own selection model, and look for the first difference. Editors are closed through the event
 * loop, so checks that one is gone wait for it or flush deferred deletes first.
 */
#include "ModalHelper.h"
#include "Listbox.h"
#include "NumberText.h"
#include "RowSelection.h"
#include "UiServices.h"
#include "KorvaneStateGuard.h"

#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <optional>

using Type = Listbox::ColumnType;
using Seen = std::tuple<int, int, QString>;  // row, column, cell text when the hook ran

namespace {

// The entry table's set-up: a check box column with row numbers, five editable
// columns.
std::unique_ptr<Listbox> entryTable(int rows)
{
    // The widths add up to 60 + 5 * 80 = 460, less than the 560 the list is resized to, so the
    // tests can click in columns up to the last without scrolling sideways.
    auto box = std::make_unique<Listbox>();
    box->setColumnCount(6);
    box->setColumnWidths(QStringLiteral("60,80,80,80,80,80"));
    box->setColumnType(0, Type::CheckBox);
    for (int c = 1; c < 6; ++c)
        box->setColumnType(c, Type::Editable);
    for (int r = 0; r < rows; ++r) {
        box->addRow();
        // Row 0 shows "1", row 1 shows "2". After rows are removed, these numbers tell which of
        // the first rows are left.
        box->setCell(r, 0, integerToText(r + 1));
    }
    box->resize(560, 240);
    box->show();
    return box;
}

// Gives null both when no editor is open and when the editor is not a line edit, so a test checks
// the result before typing into it.
QLineEdit *editorOf(const Listbox &box) { return qobject_cast<QLineEdit *>(box.cellEditor()); }

QPoint cellCentre(const Listbox &box, int row, int column)
{
    // The point is in viewport coordinates. Mouse events go to box.viewport(), not to the list
    // itself, whose origin may lie elsewhere because of the header.
    return box.visualRect(box.model()->index(row, column)).center();
}

// Through the window, so that Qt sees press, release, press, double click.
void doubleClick(Listbox &box, QPoint inViewport)
{
    // The event goes to the native window, so the point is mapped from the viewport to the
    // top-level widget first.
    QTest::mouseDClick(box.window()->windowHandle(), Qt::LeftButton, {},
                       box.viewport()->mapTo(box.window(), inViewport));
}

// Keeps the longest text the list hands to the style for one of its cells.
class CellTextRecorder final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Item views draw a cell's text, check box and selection through this one element. Other
        // elements pass through uncounted.
        if (element == CE_ItemViewItem) {
            const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            ++cellsDrawn;
            longest = std::max(longest, item->text.size());
            // Short cells would swamp the list, so only texts over 100 characters leave a trace.
            // "7777...…" is kept as "777…", enough to see how it starts and whether it was cut.
            if (item->text.size() > 100)
                longTexts << item->text.left(3) + item->text.right(1);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // drawControl() is const in QStyle, so the counters it updates have to be mutable.
    mutable int cellsDrawn = 0;
    mutable qsizetype longest = 0;
    mutable QStringList longTexts;  // first three and last character
};

}  // namespace

// Each private slot is a test of its own that builds its own list or model, so the tests can run
// alone or in another order. A slot whose name ends in _data fills the table of cases for the slot
// named without it.
class TestListbox : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each row of its data, so no
    // two cases run under the same guard.
    void init() { m_state.emplace(); }
    void cleanup() { m_state.reset(); }
    void typingRaisesTextHookPerKeystroke();
    void userOpensEditorByDoubleClickOrTyping();
    void editCellOpensEditorWithTextSelected();
    void keyHookSeesKeysFirst_data();
    void keyHookSeesKeysFirst();
    void keyHookMovesEditingLikeTheEntryTable();
    void messageBoxFromTextHookKeepsEditor();
    void backgroundHookPaintsUnderContentAndSelection();
    void checkBoxToggledByClickingIt();
    void columnWidths_data();
    void columnWidths();
    void rowsRemovedAndCleared();
    void batchAnnouncesOnceAtEnd();
    void cellsMatchReferenceAfterRandomEdits();
    void rowsTakenInOneSweep();
    void selection();
    void selectionAgreesWithQtsOwn();
    void selectingByMouseAndKeysAsInQtsView();
    void hugeCellsDrawnAndEditedInPart();
    void breaksEnteringEditorBecomeSpaces_data();
    void breaksEnteringEditorBecomeSpaces();

private:
    // Optional, so that the guard can be made and destroyed around each case while the test object
    // itself lives for the whole run.
    std::optional<KorvaneStateGuard> m_state;
};

void TestListbox::typingRaisesTextHookPerKeystroke()
{
    auto box = entryTable(2);
    QList<Seen> seen;
    // The hook reads the cell while it runs. A recorded text therefore proves that the cell was
    // written before the hook was called, not after.
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };

    box->setCell(0, 1, QStringLiteral("7"));
    box->editCell(0, 1);
    QLineEdit *editor = editorOf(*box);
    QVERIFY(editor);
    // The editor opens with "7" selected, so the first key replaces it: the cell goes "-", "-7",
    // "-70" and never "7-".
    QTest::keyClicks(editor, "-70");
    QCOMPARE(seen, (QList<Seen>{{0, 1, "-"}, {0, 1, "-7"}, {0, 1, "-70"}}));

    // Writing the cell on every keystroke must not move the caret.
    QTest::keyClick(editor, Qt::Key_Left);
    // The caret goes from 3 to 1, between "-" and "70". The "5" then lands there and leaves the
    // caret at 2. Had the cell's new text been set back into the editor, the caret would have
    // jumped to the end.
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClicks(editor, "5");
    QCOMPARE(editor->text(), QStringLiteral("-570"));
    QCOMPARE(editor->cursorPosition(), 2);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(seen.last(), (Seen{0, 1, "-70"}));
    // Three keys, the "5" and the Backspace make five. The two Left keys change no text and raise
    // nothing.
    QCOMPARE(seen.size(), 5);

    // Code never raises it, not even for the cell being edited.
    seen.clear();
    box->setCell(0, 2, QStringLiteral("-33"));
    box->setCellUtf8(1, 1, "12");
    box->setCell(0, 1, QStringLiteral("-71"));
    QVERIFY(seen.isEmpty());
    // A write from code to the cell being edited shows in the open editor as well. Otherwise
    // Return would put the old "-70" back over it.
    QCOMPARE(editor->text(), QStringLiteral("-71"));

    // Committing the editor (Return) writes no second notification either.
    QTest::keyClick(editor, Qt::Key_Return);
    // The macro runs the event loop until the editor is gone, so a hook call made while closing
    // would already be in the list when it is checked next.
    QTRY_VERIFY(!box->cellEditor());
    QVERIFY(seen.isEmpty());
    QCOMPARE(box->cell(0, 1), QStringLiteral("-71"));
}

void TestListbox::userOpensEditorByDoubleClickOrTyping()
{
    auto box = entryTable(2);
    // Mouse events sent through the native window need one that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QList<Seen> seen;
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };

    doubleClick(*box, cellCentre(*box, 1, 3));
    QLineEdit *editor = editorOf(*box);
    QVERIFY(editor);
    QTest::keyClicks(editor, "4");
    QCOMPARE(seen, (QList<Seen>{{1, 3, "4"}}));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!box->cellEditor());

    // A key typed on a current cell opens its editor and is its first character.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, cellCentre(*box, 1, 4));
    // A single click only makes the cell current. The key that follows is sent to the list, not to
    // an editor, so it is the list that has to open one and pass the key on.
    QVERIFY(!box->cellEditor());
    QTest::keyClick(box.get(), Qt::Key_8);
    QVERIFY(editorOf(*box));
    QCOMPARE(seen.last(), (Seen{1, 4, "8"}));

    // The check box column holds the program's row numbers: no editor.
    QTest::keyClick(editorOf(*box), Qt::Key_Return);
    QTRY_VERIFY(!box->cellEditor());
    // Four pixels in from the cell's top right corner, away from the check box at its left, so
    // that the double click tests editing and not toggling.
    doubleClick(*box, box->visualRect(box->model()->index(0, 0)).topRight() + QPoint(-4, 4));
    QVERIFY(!box->cellEditor());
    QCOMPARE(box->cell(0, 0), QStringLiteral("1"));
}

void TestListbox::editCellOpensEditorWithTextSelected()
{
    auto box = entryTable(2);
    box->activateWindow();
    // Only a widget in the active window can have focus, which is checked below.
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    box->setCell(1, 2, QStringLiteral("-33.5"));
    QVERIFY(!box->cellEditor());

    box->editCell(1, 2);
    QLineEdit *editor = editorOf(*box);
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), QStringLiteral("-33.5"));
    QVERIFY(editor->hasFocus());

    // Moving on from an open editor: the old one closes, the new one opens.
    QPointer<QLineEdit> first = editor;
    box->setCell(0, 4, QStringLiteral("345678.1"));
    box->editCell(0, 4);
    // Views release an editor with deleteLater(). Sending the deferred deletes here makes it
    // happen now, without returning to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(editorOf(*box));
    QCOMPARE(editorOf(*box)->selectedText(), QStringLiteral("345678.1"));

    // Cells that cannot be edited, or do not exist, open nothing and leave the
    // open editor alone.
    box->editCell(0, 0);
    box->editCell(5, 1);
    box->editCell(0, 9);
    QVERIFY(editorOf(*box));
    // The current cell has not moved either: a refused call leaves no half-done change behind.
    QCOMPARE(box->currentIndex(), box->model()->index(0, 4));
}

void TestListbox::keyHookSeesKeysFirst_data()
{
    // The key and the modifiers travel as plain ints and are cast back in the test, so the enums
    // need no registration as column types.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("editedColumn");  // -1: editor closed
    QTest::addColumn<QString>("cellText");

    const int none = Qt::NoModifier;
    // The rows come in pairs. When the hook says it handled the key, the list does nothing more
    // with it and the editor stays on column 2. When it does not, the key does its usual work.
    QTest::addRow("Tab handled") << int(Qt::Key_Tab) << none << true << 2 << "34";
    QTest::addRow("Tab default: leaves") << int(Qt::Key_Tab) << none << false << -1 << "34";
    // Shift+Tab reaches a widget as Key_Backtab, not as Key_Tab with a modifier, and a hook has to
    // look for it under that name.
    QTest::addRow("Shift+Tab handled") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << true
                                       << 2 << "34";
    QTest::addRow("Shift+Tab default: leaves") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                               << false << -1 << "34";
    QTest::addRow("Return handled") << int(Qt::Key_Return) << none << true << 2 << "34";
    QTest::addRow("Return default") << int(Qt::Key_Return) << none << false << -1 << "34";
    QTest::addRow("Enter default") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << -1
                                   << "34";
    QTest::addRow("letter handled") << int(Qt::Key_A) << none << true << 2 << "34";
    // The editor opens with "34" selected, so a letter that is let through replaces it: "a", not
    // "34a". Handled, the letter never reaches the text.
    QTest::addRow("letter default") << int(Qt::Key_A) << none << false << 2 << "a";
}

void TestListbox::keyHookSeesKeysFirst()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, handled);
    QFETCH(int, editedColumn);
    QFETCH(QString, cellText);

    auto box = entryTable(2);
    box->setCell(0, 1, QStringLiteral("12"));
    box->setCell(0, 2, QStringLiteral("34"));
    QList<std::tuple<int, int, int>> keys;
    box->cellKeyDown = [&](int row, int column, QKeyEvent *event) {
        keys << std::tuple{row, column, event->key()};
        // Only the key under test is claimed. The "9" typed at the end has to get through even in
        // the handled cases.
        return handled && event->key() == key;
    };
    QList<Seen> seen;
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };

    box->editCell(0, 2);
    QTest::keyClick(editorOf(*box), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Looks for the key among those seen instead of comparing the whole list, because QTest sends
    // a press of Shift itself when a click carries that modifier.
    QVERIFY(keys.contains(std::tuple{0, 2, key}));
    QCOMPARE(box->cell(0, 2), cellText);
    // With the editor closed there is nothing left to type into, so these cases end here.
    if (editedColumn < 0) {
        QTRY_VERIFY(!box->cellEditor());
        return;
    }
    // A close that was only queued gets its chance to happen now. Without this, an editor about to
    // vanish would still count as open.
    QCoreApplication::processEvents();
    // Typing shows which cell the editor is on now.
    QVERIFY(editorOf(*box));
    // In the "letter default" case the letter has already raised the hook once. Cleared, the list
    // holds the "9" alone.
    seen.clear();
    QTest::keyClicks(editorOf(*box), "9");
    QCOMPARE(seen.size(), 1);
    QCOMPARE(std::get<0>(seen[0]), 0);
    QCOMPARE(std::get<1>(seen[0]), editedColumn);
}

void TestListbox::keyHookMovesEditingLikeTheEntryTable()
{
    auto box = entryTable(2);
    box->setCell(1, 1, QStringLiteral("-70"));
    box->cellKeyDown = [&](int row, int column, QKeyEvent *event) {
        // Tab in column 2 goes on to column 1 of the next row if there is one: from cell (0, 2) to
        // cell (1, 1). In the last row the hook returns false and leaves the key to the list.
        if (event->key() == Qt::Key_Tab && column == 2 && row + 1 < box->rowCount()) {
            // This closes the editor whose key press is still being handled. The old editor must
            // outlive the call, and the list must not act on the key again once the hook has
            // returned true.
            box->editCell(row + 1, 1);
            return true;
        }
        if (event->key() == Qt::Key_Return) {
            box->addRow();
            // After addRow() the row count is both the new row's number and its index plus one:
            // with two rows before, row 2 is added and shows "3".
            box->setCell(box->rowCount() - 1, 0, integerToText(box->rowCount()));
            box->editCell(box->rowCount() - 1, 1);
            return true;
        }
        return false;
    };
    QList<Seen> seen;
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };

    box->editCell(0, 2);
    QPointer<QWidget> first = box->cellEditor();
    QTest::keyClick(editorOf(*box), Qt::Key_Tab);
    // Deletes the editor left by the Tab, if the move released it as it should.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(editorOf(*box)->selectedText(), QStringLiteral("-70"));
    // The "-70" was selected on opening, so "5" replaces it.
    QTest::keyClicks(editorOf(*box), "5");
    QCOMPARE(seen.last(), (Seen{1, 1, "5"}));

    QTest::keyClick(editorOf(*box), Qt::Key_Return);
    QCOMPARE(box->rowCount(), 3);
    QCOMPARE(box->cell(2, 0), QStringLiteral("3"));
    QTest::keyClicks(editorOf(*box), "1");
    QCOMPARE(seen.last(), (Seen{2, 1, "1"}));
    // The Return was handled by the hook, not by the editor, and the text typed before it still
    // stays in the cell, since each keystroke had been written already.
    QCOMPARE(box->cell(1, 1), QStringLiteral("5"));
}

void TestListbox::messageBoxFromTextHookKeepsEditor()
{
    auto box = entryTable(1);
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));

    bool complain = false;
    int raised = 0;
    QStringList shown;
    QtUiServices dialogs;
    box->cellTextChange = [&](int, int) {
        // Counted before the early return, so the total covers quiet calls too: "1", "2", "-" and
        // the "5" at the end make four.
        ++raised;
        if (!complain)
            return;
        // Cleared before the dialogs open. They run while this hook is still on the stack, and a
        // further call during that time must not open more of them.
        complain = false;
        // Two boxes in a row, as a failed conversion shows them.
        answerMessageBoxes(shown, 2);
        dialogs.message(QStringLiteral("Invalid grid zone format"));
        dialogs.message(QStringLiteral("Unable to translate UTM to LL"));
    };

    box->editCell(0, 3);
    QPointer<QLineEdit> editor = editorOf(*box);
    QVERIFY(editor);
    QTest::keyClicks(editor, "12");
    // Puts the caret between "1" and "2", so the text shows where later keys land: "-" makes "1-2"
    // and "5" makes "1-52". An editor that was reopened or had its text selected again would give
    // something else.
    QTest::keyClick(editor, Qt::Key_Left);
    complain = true;
    QTest::keyClicks(editor, "-");
    QCOMPARE(shown, (QStringList{"Invalid grid zone format", "Unable to translate UTM to LL"}));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor);
    // The same editor as before the dialogs, not a new one for the same cell: a message box takes
    // the focus, and losing it must not close the editor.
    QCOMPARE(box->cellEditor(), editor.data());
    QCOMPARE(editor->text(), QStringLiteral("1-2"));
    QCOMPARE(editor->cursorPosition(), 2);
    // Focus comes back with the window's activation, which may take a few turns of the event loop.
    QTRY_VERIFY(editor->hasFocus());

    QTest::keyClicks(editor, "5");
    QCOMPARE(raised, 4);
    QCOMPARE(box->cell(0, 3), QStringLiteral("1-52"));
}

void TestListbox::backgroundHookPaintsUnderContentAndSelection()
{
    auto box = entryTable(3);
    const QColor even(10, 200, 30);
    const QColor odd(200, 10, 30);
    QRect paintedRect;
    box->cellBackgroundPaint = [&](QPainter &painter, int row, int column, const QRect &rect) {
        // Rows 0 and 2 get one colour and row 1 the other, so a single pixel tells which row's
        // fill it shows.
        painter.fillRect(rect, row % 2 == 0 ? even : odd);
        if (row == 0 && column == 3)
            paintedRect = rect;
        // With false the list still draws the cell's text and selection after the fill, as the
        // checks below see.
        return false;
    };
    box->setCell(2, 3, QStringLiteral("WWWWWWWW"));
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    auto model = box->model();
    QImage image = box->viewport()->grab().toImage();
    QCOMPARE(paintedRect, box->visualRect(model->index(0, 3)));
    // Cells in rows 0 and 1 of column 3 are empty, so their centre shows the bare fill.
    QCOMPARE(image.pixelColor(cellCentre(*box, 0, 3)), even);
    QCOMPARE(image.pixelColor(cellCentre(*box, 1, 3)), odd);
    // The check box column too, beside its number.
    const QRect numberCell = box->visualRect(model->index(1, 0));
    // Near the right edge the pixel is clear of the check box and the one-digit number, both of
    // which sit at the left.
    QCOMPARE(image.pixelColor(numberCell.right() - 4, numberCell.center().y()), odd);
    // Text is drawn over the background: the cell is no longer one colour.
    const QRect textCell = box->visualRect(model->index(2, 3));
    bool textDrawn = false;
    // Walks along the middle of the cell, two pixels in from each side, and stops at the first
    // pixel that is not the fill. Searching a whole line avoids relying on where the font puts its
    // strokes.
    for (int x = textCell.left() + 2; x < textCell.right() - 2 && !textDrawn; ++x)
        textDrawn = image.pixelColor(x, textCell.center().y()) != even;
    QVERIFY(textDrawn);

    // The selection is drawn over the background.
    box->setSelected(1, true);
    image = box->viewport()->grab().toImage();
    QVERIFY(image.pixelColor(cellCentre(*box, 1, 3)) != odd);
    // Row 0 is not selected and keeps its fill, so the change in row 1 comes from the selection
    // and not from the second painting as such.
    QCOMPARE(image.pixelColor(cellCentre(*box, 0, 3)), even);
}

void TestListbox::checkBoxToggledByClickingIt()
{
    auto box = entryTable(2);
    box->setCellCheck(1, 0, true);
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    // Asks the style where it puts the check box, using an option filled in like the cell's own. A
    // fixed offset would miss under a style with other margins or sizes.
    auto indicator = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(box->viewport());
        option.rect = box->visualRect(box->model()->index(row, 0));
        // Both features are needed: the style lays out the check box and the text together, and
        // without the first there is no rectangle for the box at all.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = box->cell(row, 0);
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        return box->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, box.get());
    };

    // Row 0 starts unchecked and row 1 checked, so the clicks cover both directions, and the third
    // one takes row 0 back to where it was.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator(0).center());
    QVERIFY(box->cellCheck(0, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator(1).center());
    QVERIFY(!box->cellCheck(1, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator(0).center());
    QVERIFY(!box->cellCheck(0, 0));

    // A click beside the box selects the row and leaves the check alone.
    const QRect cell = box->visualRect(box->model()->index(1, 0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
    QVERIFY(!box->cellCheck(1, 0));
    QVERIFY(box->isSelected(1));
    // The same column holds the row numbers, and toggling the check must not touch them.
    QCOMPARE(box->cell(0, 0), QStringLiteral("1"));
    QCOMPARE(box->cell(1, 0), QStringLiteral("2"));
}

void TestListbox::columnWidths_data()
{
    QTest::addColumn<int>("columnsBefore");
    QTest::addColumn<QString>("widths");
    QTest::addColumn<int>("columnsAfter");
    QTest::addColumn<QList<int>>("expected");  // 0: the default width

    QTest::addRow("one each") << 3 << "60,80,80" << 3 << QList<int>{60, 80, 80};
    QTest::addRow("more widths than columns") << 3 << "60,80,80,90,100" << 3
                                              << QList<int>{60, 80, 80};
    QTest::addRow("fewer widths than columns") << 4 << "60,70" << 4 << QList<int>{60, 70, 0, 0};
    QTest::addRow("blanks around") << 3 << " 50, 40 ,30" << 3 << QList<int>{50, 40, 30};
    // An empty entry keeps its place: column 1 gets the default width, and 70 goes to column 2
    // instead of moving up.
    QTest::addRow("empty entry") << 3 << "60,,70" << 3 << QList<int>{60, 0, 70};
    // Widths given before their columns exist are remembered: 80 and 90 wait until columns 1 and 2
    // arrive, and column 3, which has none, gets the default.
    QTest::addRow("columns added later") << 1 << "60,80,90" << 4 << QList<int>{60, 80, 90, 0};
}

void TestListbox::columnWidths()
{
    QFETCH(int, columnsBefore);
    QFETCH(QString, widths);
    QFETCH(int, columnsAfter);
    QFETCH(QList<int>, expected);

    Listbox box;
    // Read from the header instead of written down, as it depends on the style and the font.
    const int defaultWidth = box.horizontalHeader()->defaultSectionSize();
    box.setColumnCount(columnsBefore);
    box.setColumnWidths(widths);
    // Only in the case with columns added later does this change the count. Elsewhere it sets the
    // same number again, which must leave the widths as they are.
    box.setColumnCount(columnsAfter);
    QCOMPARE(box.columnCount(), columnsAfter);
    QCOMPARE(box.horizontalHeader()->count(), columnsAfter);
    QList<int> actual;
    for (int c = 0; c < columnsAfter; ++c)
        actual << box.columnWidth(c);
    // QFETCH makes a local copy, so the zeros can be replaced here without touching the data
    // table.
    for (int &w : expected)
        w = w == 0 ? defaultWidth : w;
    QCOMPARE(actual, expected);
}

void TestListbox::rowsRemovedAndCleared()
{
    auto box = entryTable(5);
    // Checks rows 0, 2 and 4, numbered 1, 3 and 5: just the rows that are to stay. A check left
    // behind at its old index would show up below.
    for (int r = 0; r < 5; r += 2)
        box->setCellCheck(r, 0, true);
    box->setCell(4, 5, QStringLiteral("6344567.98765"));
    box->setHeading(0, QStringLiteral("No"));

    // Rows 2 and 4 of five, counted from 1, removed from the last.
    box->removeRow(3);
    box->removeRow(1);
    // Row 7 and row -1 do not exist. Both calls are ignored, and the count stays 3.
    box->removeRow(7);
    box->removeRow(-1);
    QCOMPARE(box->rowCount(), 3);
    QCOMPARE(box->verticalHeader()->count(), 3);
    QCOMPARE((QStringList{box->cell(0, 0), box->cell(1, 0), box->cell(2, 0)}),
             (QStringList{"1", "3", "5"}));
    QVERIFY(box->cellCheck(0, 0) && box->cellCheck(1, 0) && box->cellCheck(2, 0));
    // The text was set in row 4 and has moved up by two with its row.
    QCOMPARE(box->cell(2, 5), QStringLiteral("6344567.98765"));

    box->setSelected(1, true);
    box->deleteAllRows();
    QCOMPARE(box->rowCount(), 0);
    QCOMPARE(box->verticalHeader()->count(), 0);
    // Clearing takes the rows only. Columns, headings and widths are the table's own set-up and
    // stay.
    QCOMPARE(box->columnCount(), 6);
    QCOMPARE(box->heading(0), QStringLiteral("No"));
    QCOMPARE(box->columnWidth(0), 60);
    box->addRow();
    // The number in column 0 comes from entryTable(), not from addRow(), so a fresh row reads
    // empty. Text or a check seen here would be left over from the old row 0.
    QCOMPARE(box->cell(0, 0), QString());
    QVERIFY(!box->cellCheck(0, 0));
    QVERIFY(!box->isSelected(0));

    // Cells of dropped columns do not come back with the column.
    box->setCell(0, 5, QStringLiteral("x"));
    box->setColumnCount(5);
    // Column 5 is outside the table now and reads as empty. The text must be dropped at this
    // point, or it would show up again when the sixth column returns.
    QCOMPARE(box->cell(0, 5), QString());
    box->setColumnCount(6);
    QCOMPARE(box->cell(0, 5), QString());
}

void TestListbox::batchAnnouncesOnceAtEnd()
{
    auto box = entryTable(0);
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QAbstractItemModel *model = box->model();
    // The spies watch the model, so they count what the view is told, not how often the list's own
    // methods were called.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // One by one, each change is announced and the view follows.
    for (int r = 0; r < 3; ++r)
        box->addRow();
    box->setCell(2, 1, QStringLiteral("-70"));
    QCOMPARE(inserted.size(), 3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(box->verticalHeader()->count(), 3);

    inserted.clear();
    changed.clear();
    {
        // Batches nest. The inner one ends first and must announce nothing, since the outer one is
        // still open.
        Listbox::Batch batch(*box);
        {
            Listbox::Batch inner(*box);
            box->deleteAllRows();
            box->addRow();
            // A message box inside a batch lets the view repaint while it still
            // counts the old rows.
            QVERIFY(!box->viewport()->grab().isNull());
            box->removeRow(0);
            for (int r = 0; r < 1000; ++r) {
                box->addRow();
                box->setCell(r, 0, integerToText(r + 1));
                box->setCellCheck(r, 0, true);
            }
        }
        // Still inside the outer batch. This takes the row numbered 1, so row 998, the last of the
        // 999 left, shows "1000".
        box->removeRow(0);
        box->setHeading(1, QStringLiteral("Longitude"));
        QCOMPARE(reset.size(), 0);
    }
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(changed.size(), 0);
    // Over two thousand changes to rows, cells and a heading end in a single reset. Announcing
    // each would make the view lay itself out again each time.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(box->rowCount(), 999);
    QCOMPARE(box->verticalHeader()->count(), 999);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Longitude"));
    QCOMPARE(model->index(998, 0).data().toString(), QStringLiteral("1000"));
    QCOMPARE(model->index(998, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

    box->scrollToBottom();
    const QImage image = box->viewport()->grab().toImage();
    QVERIFY(!image.isNull());
    // The row near the lower edge lies past 900 only if the view has taken over the new count and
    // scrolled by it.
    QVERIFY(box->rowAt(box->viewport()->height() - 2) > 900);

    // Cells alone: one block of changes, the selection and current cell kept.
    box->setMultipleSelection(true);
    box->setSelected(500, true);
    box->setCurrentIndex(model->index(500, 2));
    reset.clear();
    {
        Listbox::Batch batch(*box);
        box->setCell(700, 4, QStringLiteral("1"));
        box->setCell(300, 2, QStringLiteral("2"));
        // The row was checked in the first batch, so this is a real change and not a write of the
        // same value.
        box->setCellCheck(800, 0, false);
    }
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 1);
    // The block is the smallest rectangle around the three cells (700, 4), (300, 2) and (800, 0):
    // rows 300 to 800 and columns 0 to 4.
    QCOMPARE(changed[0][0].toModelIndex(), model->index(300, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model->index(800, 4));
    QVERIFY(box->isSelected(500));
    QCOMPARE(box->currentIndex(), model->index(500, 2));
}

void TestListbox::cellsMatchReferenceAfterRandomEdits()
{
    // Compares the packed rows with a plain table under random edits: texts
    // growing, shrinking, emptied, non-ASCII, checks, rows and columns coming
    // and going.
    Listbox box;
    int columns = 7;
    box.setColumnCount(columns);
    // The reference: texts[r][c] and checks[r][c] hold what cell (r, c) should read. Each action
    // below has to change the box and these two alike.
    QList<QStringList> texts;
    QList<QList<bool>> checks;
    auto addRow = [&] {
        box.addRow();
        texts << QStringList(columns);
        checks << QList<bool>(columns, false);
    };
    for (int r = 0; r < 12; ++r)
        addRow();

    // A fixed seed repeats the same edits in each run, so a failure can be looked into.
    std::mt19937 random(7);
    // In UTF-8, é takes two bytes and € three. Texts of equal length in characters thus differ in
    // bytes, which shows up any mix-up of the two.
    const QString alphabet = QStringLiteral("0123456789.-eé€ ");
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Out of 100 actions, 60 write text, 25 set checks, 5 move runs of rows, 2 remove a row, 5 add
    // one and 3 change the column count.
    for (int step = 0; step < 4000; ++step) {
        const int action = pick(100);
        const int row = pick(texts.size());
        const int column = pick(columns);
        if (action < 60) {
            QString text;
            // A quarter of the texts are empty on purpose, and the others have up to 19
            // characters, so that cells often shrink to nothing and grow again.
            for (int k = pick(4) == 0 ? 0 : pick(20); k > 0; --k)
                text += alphabet[pick(alphabet.size())];
            // The three ways of writing a cell take a third each: from 0 to 59, the remainders 0,
            // 1 and 2 come up equally often.
            if (action % 3 == 0) {
                box.setCell(row, column, text);
            } else if (action % 3 == 1) {
                // Two cells in one go, the second one past the end when column is the last.
                const QString second = text.mid(text.size() / 2);
                // The string views passed below point into these arrays, which therefore need
                // names and have to live through the call.
                const QByteArray utf8 = text.toUtf8(), utf8Second = second.toUtf8();
                box.setCellsUtf8(row, column,
                                 {std::string_view(utf8.constData(), utf8.size()),
                                  std::string_view(utf8Second.constData(), utf8Second.size())});
                // In the last column the second text has no cell, and the list drops it instead of
                // wrapping to the next row. The reference has to skip it as well.
                if (column + 1 < columns)
                    texts[row][column + 1] = second;
            } else {
                const QByteArray utf8 = text.toUtf8();
                box.setCellUtf8(row, column, std::string_view(utf8.constData(), utf8.size()));
            }
            texts[row][column] = text;
        } else if (action < 85) {
            const bool on = pick(2);
            box.setCellCheck(row, column, on);
            checks[row][column] = on;
        } else if (action < 90) {
            // Runs of rows taken out, as a deletion does, and put back half
            // of the time, as its undo does.
            std::vector<ListboxModel::RowRun> runs;
            // From one run up to three times the model's limit for announcing runs one by one, so
            // that both ways of announcing them get used.
            for (int k = 1 + pick(3 * int(ListboxModel::kRunsAnnouncedOneByOne)); k > 0; --k)
                runs.push_back({pick(texts.size()), 1 + pick(3)});
            ListboxModel &model = box.tableModel();
            // The runs go in unsorted, and may overlap or reach past the last row. The checks
            // below read them as sorted, separate and within the table, so the call has to leave
            // them that way.
            RowStore taken = model.takeRowRuns(runs);
            std::size_t next = 0;
            for (auto run = runs.rbegin(); run != runs.rend(); ++run)
                next += std::size_t(run->count);
            QCOMPARE(taken.size(), next);
            next = 0;
            for (const auto &run : runs) {
                // The taken rows are numbered from 0 across the runs: for {2, 2} and {7, 1}, rows
                // 2, 3 and 7 are taken rows 0, 1 and 2.
                for (int r = run.first; r < run.first + run.count; ++r, ++next)
                    for (int c = 0; c < columns; ++c)
                        QCOMPARE(QString::fromUtf8(taken.text(next, c).data(),
                                                   qsizetype(taken.text(next, c).size())),
                                 texts[r][c]);
            }
            if (pick(2)) {
                // Putting the rows back where they came from undoes the removal, so the reference
                // is left as it was.
                model.insertRowRuns(runs, std::move(taken));
            } else {
                // From the last run to the first, so that the indices of the runs still to be
                // removed stay right.
                for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
                    texts.remove(run->first, run->count);
                    checks.remove(run->first, run->count);
                }
                // The reference must never be empty: pick(0) would divide by zero in the next
                // step. Removing a single row below keeps one row for the same reason.
                if (texts.isEmpty())
                    addRow();
            }
        } else if (action < 92) {
            if (texts.size() > 1) {
                box.removeRow(row);
                texts.removeAt(row);
                checks.removeAt(row);
            }
        } else if (action < 97) {
            addRow();
        } else {
            const int newColumns = 1 + pick(9);
            box.setColumnCount(newColumns);
            for (int r = 0; r < texts.size(); ++r) {
                texts[r].resize(newColumns);
                checks[r].resize(newColumns);
                // Only columns past the old count are cleared. Those that were there before keep
                // their contents.
                for (int c = columns; c < newColumns; ++c) {
                    texts[r][c].clear();
                    checks[r][c] = false;
                }
            }
            columns = newColumns;
        }
        // Comparing the whole table is slow, so it is done at every 200th step and after the last
        // one, step 3999.
        if (step % 200 != 0 && step != 3999)
            continue;
        QCOMPARE(box.rowCount(), texts.size());
        QCOMPARE(box.columnCount(), columns);
        for (int r = 0; r < texts.size(); ++r) {
            for (int c = 0; c < columns; ++c) {
                QCOMPARE(box.cell(r, c), texts[r][c]);
                // Read both ways, since cell() converts the text and cellUtf8() hands out bytes:
                // an error in only one of them would go unnoticed otherwise.
                const std::string_view utf8 = box.cellUtf8(r, c);
                QCOMPARE(QByteArray(utf8.data(), utf8.size()), texts[r][c].toUtf8());
                QCOMPARE(box.cellCheck(r, c), checks[r][c]);
            }
        }
    }
    // Outside the table everything reads as empty and writes are ignored.
    box.setCell(-1, 0, QStringLiteral("x"));
    box.setCell(0, columns, QStringLiteral("x"));
    box.setCellCheck(texts.size(), 0, true);
    QCOMPARE(box.cell(texts.size(), 0), QString());
    QCOMPARE(box.cell(0, columns), QString());
    QVERIFY(!box.cellCheck(0, -1));
    // None of the writes outside the table has added a row to make room.
    QCOMPARE(box.rowCount(), texts.size());
}

// Taking rows out of a large table in one sweep: the rows taken and those
// left are whole. The rows taken share the table's blocks while they live (an
// undo step holds them); once they are gone, the next edit lets go of what
// only they used.
void TestListbox::rowsTakenInOneSweep()
{
    ListboxModel model;
    model.setColumns(3);
    // Each text names its row and column and has its own length: row 7, column 1 is "7", then 47
    // times "b", then "é". A row read at the wrong offset cannot match.
    const auto rowText = [](int row, int column) {
        return std::to_string(row) + std::string(40 + row % 50, char('a' + column)) + "é";
    };
    constexpr int kRows = 6000;
    for (int row = 0; row < kRows; ++row) {
        model.appendRow();
        const std::string a = rowText(row, 0), b = rowText(row, 1), c = rowText(row, 2);
        model.setCellsUtf8(row, 0, {a, b, c});
        // One check per row, moving through the three columns, so a row taken for its neighbour
        // shows in the checks as well.
        model.setCellCheck(row, row % 3, true);
    }
    // Every row, two rows of three, and one of five, of the rows as built.
    const std::function<bool(int)> patterns[] = {
        [](int) { return true; }, [](int row) { return row % 3 != 0; },
        [](int row) { return row % 5 == 0; }};
    for (const auto &goes : patterns) {
        ListboxModel copy;
        copy.setColumns(3);
        // Each pattern starts from its own copy of all 6000 rows, and the model built above stays
        // untouched for the next one.
        copy.replaceRows(model.rows().copy(std::vector<ListboxModel::RowRun>{{0, kRows}}));
        std::vector<ListboxModel::RowRun> runs;
        // Neighbouring rows go in as separate runs of one. For the first pattern that makes 6000
        // runs that touch each other.
        for (int row = 0; row < kRows; ++row)
            if (goes(row))
                runs.push_back({row, 1});
        // The yardstick for the limit at the end of the loop. With two rows of three gone, 2000 of
        // 6000 stay, so the store may hold a third of this plus an eighth. With all gone, only the
        // eighth is left.
        const std::size_t before = copy.rows().bytes();
        RowStore taken = copy.takeRowRuns(runs);
        int next = 0, kept = 0;
        for (int row = 0; row < kRows; ++row) {
            const bool went = goes(row);
            const RowStore &store = went ? taken : copy.rows();
            // Both stores number their rows from 0 without gaps, so each has its own counter. In
            // the second pattern row 0 stays, 1 and 2 go, and row 3 is then the second row kept.
            const std::size_t at = std::size_t(went ? next++ : kept++);
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(store.text(at, column), std::string_view(rowText(row, column)));
                QCOMPARE(store.check(at, column), column == row % 3);
            }
        }
        QCOMPARE(int(taken.size()), next);
        QCOMPARE(copy.rowCount(), kept);
        // Clears the taken rows first and edits after, because it is the edit that gives up blocks
        // nobody shares any more. When no row is kept there is no cell to edit.
        taken.clear();
        if (kept > 0)
            QVERIFY(copy.setCellUtf8(kept - 1, 0, rowText(kRows - 1, 0)));
        // When over half the table went, what stays holds no more than its
        // own rows and a little.
        if (next > kRows / 2)
            QVERIFY(copy.rows().bytes() <= before * std::size_t(kept) / kRows + before / 8);
    }
}

void TestListbox::selection()
{
    auto box = entryTable(4);
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto selectedRows = [&] {
        QList<int> rows;
        for (int r = 0; r < box->rowCount(); ++r)
            if (box->isSelected(r))
                rows << r;
        return rows;
    };

    box->setSelected(0, true);
    // The list starts with single selection, where selecting row 2 from code drops row 0, as a
    // click would.
    box->setSelected(2, true);
    QCOMPARE(selectedRows(), QList<int>{2});
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*box, 3, 2));
    // Ctrl does not add to the selection in this mode: row 3 replaces row 2.
    QCOMPARE(selectedRows(), QList<int>{3});

    box->setMultipleSelection(true);
    // A plain click starts afresh and drops row 3, which was still selected. The Ctrl click then
    // adds it again.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, cellCentre(*box, 1, 2));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*box, 3, 4));
    QCOMPARE(selectedRows(), (QList<int>{1, 3}));
    box->setSelected(0, true);
    box->setSelected(3, false);
    QCOMPARE(selectedRows(), (QList<int>{0, 1}));
    // Row 9 of four is simply not selected; asking about it is allowed.
    QVERIFY(!box->isSelected(9));
}

// The list keeps its selection as runs of rows, not as Qt's ranges: whatever
// the view or code selects, and whatever rows come and go, it must hold the
// rows Qt's own selection model holds, given the same commands.
void TestListbox::selectionAgreesWithQtsOwn()
{
    ListboxModel model;
    model.setColumns(3);
    for (int r = 0; r < 120; ++r)
        model.appendRow();
    // Both selection models watch the same table, so rows that are added or removed reach each of
    // them through the same signals.
    RowSelection ours(&model);
    QItemSelectionModel qts(&model);
    std::mt19937 random(20270104);
    // The lower limit of 1 lets this be called for an empty table, where it gives 0.
    const auto pick = [&](int below) { return int(random() % unsigned(std::max(below, 1))); };
    using Flag = QItemSelectionModel::SelectionFlag;
    const QItemSelectionModel::SelectionFlags commands[] = {
        Flag::Select, Flag::Deselect, Flag::Toggle, Flag::ClearAndSelect,
        Flag::Select | Flag::Current, Flag::Deselect | Flag::Current,
        Flag::Toggle | Flag::Current, Flag::ClearAndSelect | Flag::Current};
    // The view repaints the rows it is told of: every row that changed.
    std::vector<bool> told;
    connect(&ours, &QItemSelectionModel::selectionChanged, this,
            [&](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QItemSelection *ranges : {&selected, &deselected})
                    for (const QItemSelectionRange &range : *ranges)
                        for (int r = range.top(); r <= range.bottom(); ++r)
                            told[std::size_t(r)] = true;
            });
    for (int step = 0; step < 3000; ++step) {
        const int rows = model.rowCount();
        const int what = pick(20);
        std::vector<bool> was(static_cast<std::size_t>(rows));
        // Kept from before the step, to find the rows whose state the step has changed.
        for (int r = 0; r < rows; ++r)
            was[std::size_t(r)] = ours.isRowSelected(r);
        told.assign(std::size_t(rows), false);
        if (what < 13 && rows > 0) {
            QItemSelection ranges;
            for (int k = 1 + pick(3); k > 0; --k) {  // any order, overlaps allowed
                const int top = pick(rows), bottom = std::min(rows - 1, top + pick(12));
                // The range may start in any column, but the Rows flag widens it to whole rows,
                // which is all the list can hold.
                ranges.append(QItemSelectionRange(model.index(top, pick(3)),
                                                  model.index(bottom, 2)));
            }
            const auto command = commands[pick(8)] | Flag::Rows;
            ours.select(ranges, command);
            qts.select(ranges, command);
        } else if (what == 13 && rows > 0) {
            // Many runs at once, as a selection of every other row is.
            QItemSelection ranges;
            for (int r = pick(2); r < rows; r += 2)
                ranges.append(QItemSelectionRange(model.index(r, 0), model.index(r, 2)));
            const auto command = commands[pick(8)] | Flag::Rows;
            ours.select(ranges, command);
            qts.select(ranges, command);
        } else if (what == 14) {
            ours.clearSelection();
            qts.clearSelection();
        } else if (what == 15) {
            // Below 150 rows up to 16 are added at once, above that one or two, which keeps the
            // table from growing without end as steps add and remove rows.
            for (int k = pick(rows < 150 ? 16 : 2); k >= 0; --k)
                model.appendRow();
        } else if (what == 16) {
            model.removeRowAt(pick(rows));
        } else if (what == 17) {
            // The two runs may overlap, come in the wrong order or reach past the last row.
            std::vector<ListboxModel::RowRun> runs{{pick(rows), 1 + pick(4)},
                                                   {pick(rows), 1 + pick(4)}};
            model.removeRowRuns(runs);
        } else if (rows > 10) {
            // Rows out and back in, as undo moves them: announced run by run.
            std::vector<ListboxModel::RowRun> runs{{pick(rows), 1 + pick(3)}};
            RowStore taken = model.takeRowRuns(runs);
            // With more than ten rows before and at most three taken, rows 0 to 5 still exist.
            // Toggling them while the others are out makes the rows come back into a selection
            // that has changed, perhaps into the middle of a selected run.
            const QItemSelection top(model.index(0, 0), model.index(pick(6), 2));
            ours.select(top, Flag::Toggle | Flag::Rows);
            qts.select(top, Flag::Toggle | Flag::Rows);
            model.insertRowRuns(runs, std::move(taken));
        }
        // Qt's selection as the longest possible runs: rows 2, 3, 4 and 7 give {2, 3} and {7, 1}.
        // The list's own runs must match exactly, so they have to be sorted, and runs that touch
        // have to be joined.
        std::vector<ListboxModel::RowRun> expected;
        for (int r = 0; r < model.rowCount(); ++r) {
            if (!qts.isRowSelected(r, QModelIndex()))
                continue;
            if (!expected.empty() && expected.back().first + expected.back().count == r)
                ++expected.back().count;
            else
                expected.push_back({r, 1});
        }
        const std::vector<ListboxModel::RowRun> &runs = ours.selectedRuns();
        const bool same = std::equal(runs.begin(), runs.end(), expected.begin(), expected.end(),
                                     [](const auto &x, const auto &y) {
                                         return x.first == y.first && x.count == y.count;
                                     });
        if (!same)
            QFAIL(qPrintable(QStringLiteral("differs from Qt after step %1").arg(step)));
        // The first, middle and last row. For an empty table these are 0, 0 and -1, and both
        // models must agree on rows that do not exist too.
        for (int r : {0, model.rowCount() / 2, model.rowCount() - 1})
            QCOMPARE(ours.isRowSelected(r), qts.isRowSelected(r, QModelIndex()));
        // Only for steps that select and leave the rows in place, since otherwise the same index
        // may mean another row. Being told of an unchanged row is harmless; a changed row nobody
        // was told of would stay painted wrongly.
        if (what < 15 && model.rowCount() == rows)
            for (int r = 0; r < rows; ++r)
                if (was[std::size_t(r)] != ours.isRowSelected(r) && !told[std::size_t(r)])
                    QFAIL(qPrintable(QStringLiteral("row %1 changed untold").arg(r)));
    }
    // A new table starts with nothing selected.
    ours.select(QItemSelection(model.index(0, 0), model.index(5, 2)), Flag::Select);
    model.clearRows();
    QVERIFY(!ours.hasSelectedRows());
}

// What the user does with the mouse and the keys selects in the list what
// it selects in a plain QTableView with Qt's own selection model, and the
// list draws it.
void TestListbox::selectingByMouseAndKeysAsInQtsView()
{
    auto box = entryTable(200);
    // A table of its own for the second view, with the same number of rows, so that nothing done
    // to one view can reach the other through the model.
    ListboxModel plainModel;
    plainModel.setColumns(6);
    for (int r = 0; r < 200; ++r)
        plainModel.appendRow();
    QTableView plain;
    plain.setModel(&plainModel);
    // These settings bring the plain view into line with the list: whole rows selected, no editors
    // opened by the keys, the same row height and size. Page Down and clicks by position then mean
    // the same row in both.
    plain.setSelectionBehavior(QAbstractItemView::SelectRows);
    plain.setEditTriggers(QAbstractItemView::NoEditTriggers);
    plain.verticalHeader()->hide();
    plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    plain.verticalHeader()->setDefaultSectionSize(box->verticalHeader()->defaultSectionSize());
    plain.resize(box->size());
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));

    using Act = std::function<void(QTableView &)>;
    const auto at = [](QTableView &view, int row) {
        return view.visualRect(view.model()->index(row, 2)).center();
    };
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {},
                           Qt::MouseButton button = Qt::LeftButton) {
        // Captures by value, because the action runs long after this call has returned and its
        // parameters are gone.
        return Act([=](QTableView &view) {
            QTest::mouseClick(view.viewport(), button, modifiers, at(view, row));
        });
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return Act([=](QTableView &view) { QTest::keyClick(&view, k, modifiers); });
    };
    const auto drag = [&](int from, int to, Qt::KeyboardModifiers modifiers = {}) {
        return Act([=](QTableView &view) {
            QTest::mousePress(view.viewport(), Qt::LeftButton, modifiers, at(view, from));
            // Moves through each row on the way, as a hand would, since a view extends its
            // selection with each move it sees. The loop stops short of the last row, which the
            // move after it reaches.
            for (int row = from; row != to; row += to > from ? 1 : -1)
                QTest::mouseMove(view.viewport(), at(view, row));
            QTest::mouseMove(view.viewport(), at(view, to));
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, modifiers, at(view, to));
        });
    };
    const auto everyOther = [](int from) {
        return Act([=](QTableView &view) {
            QItemSelection ranges;
            for (int row = from; row < view.model()->rowCount(); row += 2)
                ranges.append(QItemSelectionRange(view.model()->index(row, 0),
                                                  view.model()->index(row, 5)));
            // Goes straight to the selection model, without the view, with one range per row: 100
            // separate runs for the list to hold.
            view.selectionModel()->select(ranges, QItemSelectionModel::Toggle);
        });
    };
    const Act clearSelection = [](QTableView &view) { view.clearSelection(); };
    struct Step {
        const char *name;
        Act act;
    };
    // The steps build on each other: each starts from the selection, current row and scroll
    // position the one before has left, so their order matters.
    const Step single[] = {
        {"click", click(2)},
        {"Ctrl+click another row", click(5, Qt::ControlModifier)},
        {"Ctrl+click the selected row", click(5, Qt::ControlModifier)},
        {"Down", key(Qt::Key_Down)},
        {"Ctrl+Space", key(Qt::Key_Space, Qt::ControlModifier)},
        {"clearSelection", clearSelection},
    };
    const Step extended[] = {
        {"click", click(1)},
        {"Ctrl+click", click(3, Qt::ControlModifier)},
        {"Ctrl+click", click(6, Qt::ControlModifier)},
        {"Ctrl+click a selected row", click(3, Qt::ControlModifier)},
        {"Shift+click", click(9, Qt::ShiftModifier)},
        {"Shift+Down", key(Qt::Key_Down, Qt::ShiftModifier)},
        {"Shift+Up", key(Qt::Key_Up, Qt::ShiftModifier)},
        {"right click on a selected row", click(7, {}, Qt::RightButton)},
        {"click on a selected row", click(7)},
        {"Ctrl+Down", key(Qt::Key_Down, Qt::ControlModifier)},
        {"Ctrl+Space", key(Qt::Key_Space, Qt::ControlModifier)},
        {"Ctrl+Space again", key(Qt::Key_Space, Qt::ControlModifier)},
        {"drag", drag(12, 16)},
        {"Ctrl+drag over selected rows", drag(14, 19, Qt::ControlModifier)},
        {"Ctrl+drag back", drag(20, 11, Qt::ControlModifier)},
        {"Shift+drag", drag(4, 2, Qt::ShiftModifier)},
        {"every other row toggled", everyOther(1)},
        {"the others toggled", everyOther(0)},
        {"click after many runs", click(5)},
        {"clearSelection", clearSelection},
        {"Ctrl+A", key(Qt::Key_A, Qt::ControlModifier)},
        {"Ctrl+click in all", click(8, Qt::ControlModifier)},
        {"Page Down", key(Qt::Key_PageDown, Qt::ShiftModifier)},
        {"End", key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier)},
    };
    // The cast to Listbox is valid only for the list itself, which is why the caller says which
    // view it passes.
    const auto selectedIn = [](QTableView &view, bool ours) {
        QList<int> rows;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            if (ours ? static_cast<Listbox &>(view).isSelected(r)
                     : view.selectionModel()->isRowSelected(r, QModelIndex()))
                rows << r;
        return rows;
    };
    // Single selection comes first. Both views are then cleared and scrolled back, so that the
    // second round starts level.
    for (const bool multiple : {false, true}) {
        box->setMultipleSelection(multiple);
        plain.setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
        for (QTableView *view : {static_cast<QTableView *>(box.get()), &plain}) {
            view->clearSelection();
            view->scrollToTop();
            view->setFocus();
        }
        for (const Step &step : multiple ? std::span<const Step>(extended)
                                         : std::span<const Step>(single)) {
            step.act(*box);
            step.act(plain);
            const QList<int> rows = selectedIn(plain, false);
            if (selectedIn(*box, true) != rows)
                QFAIL(qPrintable(QStringLiteral("%1: %2 selected, Qt's view %3")
                                     .arg(QLatin1String(step.name))
                                     .arg(QDebug::toString(selectedIn(*box, true)))
                                     .arg(QDebug::toString(rows))));
            // Drawn as selected: every row in sight, in the colour that says so.
            const QImage image = box->viewport()->grab().toImage();
            const QColor base = box->palette().color(QPalette::Base);
            // Ends at the first row that does not fit into the viewport completely, whose pixel
            // might not be on the image.
            for (int r = box->rowAt(0); r >= 0; ++r) {
                const QRect cell = box->visualRect(box->model()->index(r, 5));
                if (cell.bottom() >= box->viewport()->height())
                    break;
                // Column 5 is empty and the point lies near its right edge, so it shows the row's
                // background and no text.
                const QColor seen = image.pixelColor(cell.right() - 3, cell.center().y());
                // Fails both ways: for a selected row drawn plain and for a plain row drawn as
                // selected.
                if ((seen != base) != rows.contains(r))
                    QFAIL(qPrintable(QStringLiteral("%1: row %2 drawn %3")
                                         .arg(QLatin1String(step.name))
                                         .arg(r)
                                         .arg(seen.name())));
            }
        }
    }
}

void TestListbox::hugeCellsDrawnAndEditedInPart()
{
    auto box = entryTable(60);
    CellTextRecorder recorder;
    box->setStyle(&recorder);
    // Tens of megabytes in a cell at the top and one further down.
    const std::size_t size = 30'000'000;
    std::string huge(size, '7');
    // The different ending tells a cut text from a whole one: a text drawn or stored to its end
    // would finish in "D".
    huge.replace(size - 3, 3, "END");
    box->setCellUtf8(0, 1, huge);
    box->setCellUtf8(50, 2, huge);

    QVERIFY(!box->grab().isNull());
    QVERIFY(recorder.cellsDrawn > 0);
    QVERIFY2(recorder.longest <= 4097, qPrintable(QString::number(recorder.longest)));
    // One entry only: the cell in row 0 was drawn once and cut, with an ellipsis as its last
    // character. The one in row 50 is out of sight and was not drawn.
    QCOMPARE(recorder.longTexts, QStringList{QString::fromUtf8("777\u2026")});

    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    // Cleared so that the next check sees the lower cell alone. The longest length is kept, and
    // its limit holds for both paintings together.
    recorder.longTexts.clear();
    QVERIFY(!box->grab().isNull());
    QCOMPARE(recorder.longTexts, QStringList{QString::fromUtf8("777\u2026")});
    QVERIFY(recorder.longest <= 4097);

    // The cells keep every byte.
    QCOMPARE(box->cellUtf8(0, 1).size(), size);
    QVERIFY(box->cellUtf8(0, 1).ends_with("END"));
    QVERIFY(box->cellUtf8(50, 2) == huge);

    // The editor holds the start of the text; opening and closing it changes nothing.
    QList<Seen> seen;
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };
    box->editCell(50, 2);
    QLineEdit *editor = editorOf(*box);
    QVERIFY(editor);
    // 32767 is the default maximum length of a QLineEdit. The rest of the 30,000,000 characters
    // stays in the cell only.
    QCOMPARE(editor->text().size(), 32767);
    QVERIFY(editor->text().startsWith(u"7777"));
    // Return on an untouched editor must not write its text back, or the cell would be cut to
    // 32767 characters just by looking at it.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!box->cellEditor());
    QVERIFY(box->cellUtf8(50, 2) == huge);
    QVERIFY(seen.isEmpty());

    // What the user edits is what the editor shows.
    box->editCell(50, 2);
    QTest::keyClick(editorOf(*box), Qt::Key_End);
    QTest::keyClick(editorOf(*box), Qt::Key_Backspace);
    QCOMPARE(seen.size(), 1);
    // One character less than the editor held. From the first real edit on the cell takes over the
    // editor's text, and what lay beyond it is gone.
    QCOMPARE(box->cellUtf8(50, 2).size(), std::size_t{32766});
    QTest::keyClick(editorOf(*box), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editorOf(*box), "-70");
    QCOMPARE(box->cell(50, 2), QStringLiteral("-70"));
}

void TestListbox::breaksEnteringEditorBecomeSpaces_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("committed");  // by an input method
    QTest::addColumn<QString>("expected");
    // One tab gives one space, and the text goes in at the caret, behind what was typed.
    QTest::newRow("tab pasted") << "-70" << "\t5" << "" << "-70 5";
    QTest::newRow("line break pasted") << "" << "1\n2" << "" << "1 2";
    // CR and LF are replaced one by one, so the pair gives two spaces and the last CR a third:
    // "4", two spaces, "5", one space.
    QTest::newRow("CR LF pasted") << "4" << "\r\n5\r" << "" << "4  5 ";
    QTest::newRow("tab from input method") << "-70" << "" << "\t5" << "-70 5";
    QTest::newRow("line break from input method") << "1" << "" << "\n2" << "1 2";
}

void TestListbox::breaksEnteringEditorBecomeSpaces()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, committed);
    QFETCH(QString, expected);
    auto box = entryTable(2);
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    QList<Seen> seen;
    box->cellTextChange = [&](int row, int column) { seen << Seen{row, column, box->cell(row, column)}; };

    box->editCell(1, 2);
    QLineEdit *editor = editorOf(*box);
    QVERIFY(editor);
    QTest::keyClicks(editor, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        // Makes sure the breaks are still in the clipboard, so that the spaces found later come
        // from the editor and not from the platform.
        QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
    // An input method delivers finished text as an event of its own, without key presses or the
    // clipboard, so it takes another way into the editor than the cases above.
    if (!committed.isEmpty()) {
        QInputMethodEvent event;
        event.setCommitString(committed);
        QCoreApplication::sendEvent(editor, &event);
    }
    QCOMPARE(box->cell(1, 2), expected);
    QCOMPARE(editor->text(), expected);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), (Seen{1, 2, expected}));
    // Looks at each notification, not just the last: a break must not get into the cell even for a
    // moment and be replaced afterwards, since the hook would have seen it.
    for (const Seen &s : seen)
        QVERIFY(!std::get<2>(s).contains(u'\t') && !std::get<2>(s).contains(u'\n')
                && !std::get<2>(s).contains(u'\r'));

    // Committing keeps it.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!box->cellEditor());
    QCOMPARE(box->cell(1, 2), expected);
}

// Makes a main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestListbox)
#include "tst_listbox.moc"
