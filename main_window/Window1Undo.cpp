// Undo and redo of every change of the tables, which table holds unsaved work,
// the title that says so, and the question before unsaved work is replaced.
#include "Window1.h"

#include "Listbox.h"
#include "ListboxModel.h"
#include "MenuBar.h"
#include "RecoveryCopy.h"
#include "TableSteps.h"
#include "UiServices.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

namespace {
// Steps kept; each may hold a copy of some columns of a large table.
constexpr int kUndoLimit = 100;
} // namespace

// One step on the undo stack. The change is made before the step is pushed,
// so the first redo, which QUndoStack runs on push, does nothing.
class TableStep final : public QUndoCommand {
public:
    // A null change is allowed: such a step carries window state alone, and undo and redo then
    // skip the table and just apply the state. Both states are taken by value, so later edits of
    // the window do not reach them.
    TableStep(Window1 &window, Window1::TableId table, const QString &text,
              Window1::WindowState before, Window1::WindowState after,
              std::unique_ptr<TableChange> change)
        : QUndoCommand(text),
          m_window(window),
          m_table(table),
          m_before(std::move(before)),
          m_after(std::move(after)),
          m_change(std::move(change))
    {
    }

    Window1::TableId table() const { return m_table; }
    // The step keeps ownership. The result is null for a step that changed no rows, so callers
    // must test it.
    const TableChange *change() const { return m_change.get(); }

    void undo() override
    {
        // Noted for the indexChanged handler, which QUndoStack triggers after this returns; it
        // passes the table on to tableChanged.
        m_window.m_stepTable = m_table;
        if (m_change)
            m_change->undo(*m_window.tableModel(m_table));
        // The first argument is the state to reach, the second the state being left; redo passes
        // them the other way round.
        m_window.applyState(m_before, m_after);
    }
    void redo() override
    {
        // m_stepTable stays None on this path, because pushStep itself calls tableChanged once the
        // push is over.
        if (m_pushed) {
            m_pushed = false;
            return;
        }
        m_window.m_stepTable = m_table;
        if (m_change)
            m_change->redo(*m_window.tableModel(m_table));
        m_window.applyState(m_after, m_before);
    }

private:
    Window1 &m_window;
    Window1::TableId m_table;
    Window1::WindowState m_before;
    Window1::WindowState m_after;
    std::unique_ptr<TableChange> m_change;
    bool m_pushed = true;
};

namespace {
const TableStep *stepAt(const QUndoStack *stack, int index)
{
    // The cast is unchecked, so whatever goes on this stack must be a TableStep. The index must
    // lie from 0 to count() - 1, since command() gives null outside that range and the callers use
    // the result directly.
    return static_cast<const TableStep *>(stack->command(index));
}

bool sameState(const Korvane::State &x, const Korvane::State &y) { return x == y; }
} // namespace

// Call this after the list boxes have their own cellTextChange and paste handlers: those are
// copied here and called from the replacements, so a handler assigned later would push the undo
// recording out.
void Window1::connectUndo()
{
    undoStack = new QUndoStack(this);
    // QUndoStack accepts a limit only while it is empty, so this comes before any step is pushed.
    undoStack->setUndoLimit(kUndoLimit);
    m_menuBar->setUndoStack(undoStack);
    connect(undoStack, &QUndoStack::indexChanged, this, [this] {
        // Undo and redo reach here after the step has run.
        tableChanged(std::exchange(m_stepTable, TableId::None));
        updateTitle();
    });

    Listbox1->cellEditOpened = [this](int row, int) {
        m_editRow = row;
        // State and cells are taken before the first keystroke, because the step pushed when the
        // editor closes needs both as they were.
        m_editState = windowState();
        m_editBefore = std::make_unique<CellsChange>(Listbox1->tableModel(), row, row + 1,
                                                     std::vector<int>{1, 2, 3, 4, 5});
        m_typing = false;
    };
    Listbox1->cellEditClosed = [this](int row, int) {
        // Moving the snapshot out leaves m_editBefore null, so a second close without a new open
        // finds nothing and records no step.
        std::unique_ptr<CellsChange> before = std::move(m_editBefore);
        const bool typed = std::exchange(m_typing, false);
        if (!before || row != m_editRow || row >= Listbox1->rowCount())
            return;
        m_editRow = -1;
        // Text typed and then put back makes no step. The title still needs refreshing, since
        // typing had marked the window as modified.
        if (typed && !before->sameAs(Listbox1->tableModel()))
            pushStep(TableId::Entry, tr("Edit Cell"), m_editState, std::move(before));
        else
            updateTitle();
    };
    // What the user types is unsaved work at once, long before the editor closes.
    auto typed = Listbox1->cellTextChange;
    Listbox1->cellTextChange = [this, typed](int row, int column) {
        if (typed)
            typed(row, column);
        // Set at each keystroke, because tableChanged below runs for the first one alone and a
        // recovery copy may be written between two keystrokes.
        m_copyDue[std::size_t(TableId::Entry)] = true;
        if (!m_typing) {
            // Must be set before tableChanged, which asks hasUnsavedWork: with a clean table and
            // no typing flag it would clear the due mark again and not start the timer.
            m_typing = true;
            tableChanged(TableId::Entry);
        }
    };
    auto pasted = Listbox1->paste;
    Listbox1->paste = [this, pasted](const QString &text) {
        const WindowState before = windowState();
        const int first = Listbox1->rowCount();
        if (pasted)
            pasted(text);
        if (m_pasteCancelled)
            return;
        // Pasted rows are taken to be at the end: 10 rows before and 13 after give
        // RowsAppended(10, 3). With no row added the change is null, and pushStep records a step
        // only if the window state differs.
        const int added = Listbox1->rowCount() - first;
        pushStep(TableId::Entry, tr("Paste"), before,
                 added > 0 ? std::make_unique<RowsAppended>(first, added) : nullptr);
    };
    Listbox1->deleteSelectedRows = [this] { PushButton2_Action(); };
    Listbox1->cellCheckChange = [this](int row, int column) {
        // A check mark is not part of the window state, so the state taken now serves as the one
        // before.
        pushStep(TableId::Entry, tr("Check"), windowState(),
                 std::make_unique<CheckToggled>(row, column));
    };
    Listbox2->cellCheckChange = [this](int row, int column) {
        pushStep(TableId::Parsed, tr("Check"), windowState(),
                 std::make_unique<CheckToggled>(row, column));
    };

    recoveryTimer = new QTimer(this);
    // The timer is not started here; tableChanged starts it when a table first has unsaved work.
    recoveryTimer->setInterval(30 * 1000);
    connect(recoveryTimer, &QTimer::timeout, this, [this] { writeRecoveryCopies(); });
    updateTitle();
}

Window1::WindowState Window1::windowState() const
{
    return {Korvane::saveState(), PopupMenu1->currentIndex(), RadioButton1->isChecked(),
            m_documentName};
}

// Writes just the fields that differ between the two states and leaves the others at their present
// values. If a step took npts from 5 to 8, undoing it writes 5; a step that changed only the name
// leaves npts alone. To cancel a command, pass the current windowState() as the second argument.
void Window1::applyState(const WindowState &to, const WindowState &from)
{
    Korvane::State core = Korvane::saveState();
    const Korvane::State &t = to.core;
    const Korvane::State &f = from.core;
    // The axes and the datum go back as one group, so that the core does not hold the axes of one
    // datum beside another datum.
    if (t.a != f.a || t.b != f.b || t.datum != f.datum) {
        core.a = t.a;
        core.b = t.b;
        core.datum = t.datum;
    }
    if (t.utmZone != f.utmZone)
        core.utmZone = t.utmZone;
    if (t.FixedUTMZone != f.FixedUTMZone)
        core.FixedUTMZone = t.FixedUTMZone;
    if (t.npts != f.npts)
        core.npts = t.npts;
    if (t.DataAsEntered != f.DataAsEntered)
        core.DataAsEntered = t.DataAsEntered;
    Korvane::restoreState(core);

    if (to.datum != from.datum) {
        // The axes are back already: no recalculation.
        const QSignalBlocker quiet(PopupMenu1);
        PopupMenu1->setCurrentIndex(to.datum);
    }
    m_datumShown = PopupMenu1->currentIndex();
    // The button to be on is checked rather than the other cleared, since exclusive radio buttons
    // cannot be switched off that way.
    if (to.geographic != from.geographic)
        (to.geographic ? RadioButton1 : RadioButton2)->setChecked(true);
    if (to.name != from.name)
        m_documentName = to.name;
    // Set even when the mode is equal in both states: a cancelled zone command may have moved the
    // marks already.
    m_menuBar->setChecked(QStringLiteral("UTMZoneFixed"), Korvane::FixedUTMZone);
    m_menuBar->setChecked(QStringLiteral("UTMZoneVariable"), !Korvane::FixedUTMZone);
}

// Gives null for None; callers that dereference the result directly must pass Entry or Parsed.
ListboxModel *Window1::tableModel(TableId table)
{
    switch (table) {
    case TableId::Entry: return &Listbox1->tableModel();
    case TableId::Parsed: return &Listbox2->tableModel();
    case TableId::None: break;
    }
    return nullptr;
}

Window1::TableId Window1::shownTable() const
{
    switch (TabPanel1->currentIndex()) {
    case 0: return TableId::Entry;
    case 1: return TableId::Parsed;
    default: return TableId::None;
    }
}

// Take the state for `before` ahead of the change, and call this after it, as the state after is
// read here. If neither rows nor state changed, nothing is pushed, which also keeps the steps
// waiting for redo.
void Window1::pushStep(TableId table, const QString &text, const WindowState &before,
                       std::unique_ptr<TableChange> change)
{
    const WindowState after = windowState();
    if (!change && sameState(before.core, after.core) && before.datum == after.datum
        && before.geographic == after.geographic && before.name == after.name)
        return;
    // A step without a table change must not count as unsaved work in that table.
    if (!change)
        table = TableId::None;

    // Which tables are saved once the step is on the stack: one the step does
    // not touch stays as it is; steps that fall off the bottom take the saved
    // point of a changed table with them.
    const int index = undoStack->index();
    // Pushing discards the undone steps, leaving index + 1, and the limit then trims the oldest.
    // With a limit of 100, index 40 drops none and index 100 drops one.
    const int dropped = std::max(index + 1 - undoStack->undoLimit(), 0);
    for (const TableId t : {TableId::Entry, TableId::Parsed}) {
        int &saved = m_savedIndex[std::size_t(t)];
        // Asked before the push, while the saved point and the stack still match. The loop as a
        // whole comes first because the push emits indexChanged, whose handler reads the saved
        // points for the title.
        const bool clean = !changedSinceSave(t);
        // At index 100 with one step dropped, an untouched clean table gets 100, the new top.
        // Otherwise a saved point of 30 becomes 29 and one of 0 becomes -1, as does one among the
        // undone steps that the push removes.
        if (clean && t != table)
            saved = index + 1 - dropped;
        else if (saved > index)
            saved = -1;
        else if (saved >= 0)
            saved = saved - dropped < 0 ? -1 : saved - dropped;
    }
    undoStack->push(new TableStep(*this, table, text, before, after, std::move(change)));
    m_datumShown = PopupMenu1->currentIndex();
    if (table != TableId::None)
        tableChanged(table);
}

bool Window1::hasUnsavedWork(TableId table) const
{
    // Typed text has no step until the editor closes, so the stack alone would not show it.
    return (table == TableId::Entry && m_typing) || changedSinceSave(table);
}

bool Window1::changedSinceSave(TableId table) const
{
    if (table == TableId::None)
        return false;
    const int saved = m_savedIndex[std::size_t(table)];
    // A negative index means that no undo or redo can reach the saved contents any more.
    if (saved < 0)
        return true;
    const int index = undoStack->index();
    if (saved > undoStack->count())
        return true;  // the stack was cleared under it
    // Step i leads from index i to i + 1, so the steps between the two points are checked
    // whichever came first: saved 3 and index 5, or saved 5 and index 3, both look at steps 3 and
    // 4. Steps of the other table do not count.
    for (int i = std::min(saved, index); i < std::max(saved, index); ++i)
        if (stepAt(undoStack, i)->table() == table)
            return true;
    return false;
}

std::size_t Window1::undoHistoryBytes() const
{
    std::size_t bytes = 0;
    // count() includes undone steps, whose changes still hold memory until a push discards them.
    for (int i = 0; i < undoStack->count(); ++i)
        if (const TableChange *change = stepAt(undoStack, i)->change())
            bytes += change->bytes();
    return bytes;
}

void Window1::tableChanged(TableId table)
{
    if (table == TableId::None)
        return;
    m_copyDue[std::size_t(table)] = true;
    // Rows may have come or gone under a copy being written: it starts again.
    if (RecoveryWriter *writer = m_writers[std::size_t(table)];
        writer && writer->busy() && !writer->committing())
        writer->abort();
    if (!hasUnsavedWork(table)) {
        // Saved or back where it was saved: nothing to recover.
        m_copyDue[std::size_t(table)] = false;
        writeRecoveryCopies();
    } else if (!recoveryTimer->isActive()) {
        // Starting a running QTimer would begin its interval anew, so steady editing could put the
        // copy off without end.
        recoveryTimer->start();
    }
    updateTitle();
}

void Window1::updateTitle()
{
    // Qt replaces [*] with the modified mark when setWindowModified is true and hides it
    // otherwise. The name is the entry table's, but unsaved work in either table sets the mark.
    setWindowTitle((m_documentName.isEmpty() ? QStringLiteral("Untitled") : m_documentName)
                   + QStringLiteral("[*]"));
    setWindowModified(hasUnsavedWork(TableId::Entry) || hasUnsavedWork(TableId::Parsed));
}

std::unique_ptr<TableChange> Window1::takeAllRows(TableId table)
{
    ListboxModel &model = *tableModel(table);
    // The shape is read before the swap, which leaves the model with the empty store. Callers take
    // windowState() before this method, or the old npts would be lost to undo.
    TableShape shape = TableReplaced::shapeOf(model);
    shape.locColumns = locColumns;
    shape.hasHeaderLine = hasHeaderLine;
    RowStore rows;
    model.swapRows(rows);
    if (table == TableId::Entry)
        Korvane::npts = 0;
    const bool parsed = table == TableId::Parsed;
    return std::make_unique<TableReplaced>(std::move(rows), std::move(shape),
                                           parsed ? &locColumns : nullptr,
                                           parsed ? &hasHeaderLine : nullptr);
}

std::unique_ptr<RowsRewritten> Window1::rowsBefore(TableId table)
{
    // The recovery copy comes first, and both come before the pass touches a row, since the result
    // must hold the rows as they were.
    prepareLongPass(table);
    return std::make_unique<RowsRewritten>(*tableModel(table));
}

void Window1::prepareLongPass(TableId table)
{
    // The pass may take a while; what came before it is safe first.
    const ListboxModel *model = tableModel(table);
    // Small tables, saved tables and tables whose copy is up to date go straight to the pass.
    if (model && model->rowCount() >= kPassRowsForCopy && hasUnsavedWork(table)
        && m_copyDue[std::size_t(table)])
        writeRecoveryCopies(true, true);
}

// True means that the caller may replace or close the table. The open editor is committed first,
// so that its text becomes a step and is included in the question and the save.
bool Window1::maySaveChanges(TableId table)
{
    if (table == TableId::Entry)
        Listbox1->commitCellEditor();
    if (!hasUnsavedWork(table))
        return true;
    const QString name = table == TableId::Entry
                             ? (m_documentName.isEmpty() ? QStringLiteral("Untitled")
                                                         : m_documentName)
                             : m_parsedName;
    switch (UiServices::instance().askSaveChanges(
        QStringLiteral("Save changes to \"%1\"?").arg(name))) {
    case UiServices::SaveChoice::Save:
        // A save that fails, or whose file prompt is cancelled, returns false and so stops the
        // caller just as Cancel does.
        return saveTable(table, QStringLiteral("all"));
    case UiServices::SaveChoice::Discard:
        return true;
    case UiServices::SaveChoice::Cancel:
        break;
    }
    return false;
}

void Window1::closeEvent(QCloseEvent *event)
{
    // Cancel at the first question skips the second. The recovery copies are dropped after both
    // answers, so work kept by a cancelled close keeps its copy.
    if (!maySaveChanges(TableId::Entry) || !maySaveChanges(TableId::Parsed)) {
        event->ignore();
        return;
    }
    // Saved or given up on purpose: no copy to offer next time.
    dropRecoveryCopies();
    event->accept();
}
