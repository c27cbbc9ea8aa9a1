// The entry table: live two-way conversion of typed points, adding and
// deleting rows, and the datum popup that recalculates every row.
#include "Window1.h"

#include "EntryRows.h"
#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "NumberText.h"
#include "PassMessages.h"
#include "PointRows.h"
#include "TableSteps.h"
#include "WorkProgress.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {
enum Column { ColNo = 0, ColLongitude, ColLatitude, ColZone, ColEasting, ColNorthing };
} // namespace

void Window1::connectEntryTable()
{
    Listbox1->cellTextChange = [this](int row, int column) { Listbox1_CellTextChange(row, column); };
    Listbox1->cellKeyDown = [this](int row, int column, QKeyEvent *key) {
        return Listbox1_CellKeyDown(row, column, key);
    };
    Listbox1->cellBackgroundPaint = [this](QPainter &g, int row, int column, const QRect &rect) {
        return Listbox1_CellBackgroundPaint(g, row, column, rect);
    };
    Listbox1->paste = [this](const QString &text) { Listbox1_Paste(text); };
    // Cells that do not read are shown so, with the reason as their tooltip.
    ListboxModel &model = Listbox1->tableModel();
    model.cellProblem = [&model](int row, int column) {
        return pointCellProblem(model, entryTablePoint, row, column);
    };
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    // The datum prompt moves the popup with its signals blocked: it has set
    // the axes itself, and the table must not be recalculated then.
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });
}

int Window1::firstInputColumn() const
{
    return RadioButton1->isChecked() ? ColLongitude : ColZone;
}

int Window1::lastInputColumn() const
{
    return RadioButton1->isChecked() ? ColLatitude : Listbox1->columnCount() - 1;
}

void Window1::Listbox1_CellTextChange(int row, int column)
{
    switch (column) {
    case ColLongitude:
    case ColLatitude: {
        // Typed a key at a time, a point passes through others on its way (a
        // lone "-" is 0): one of them may lie beyond a fixed zone's reach.
        // Its empty cells say so; a message box at a key would not help.
        const auto previous = Korvane::messageHandler();
        Korvane::setMessageHandler(nullptr);
        geographicToUtm(Listbox1->tableModel(), entryTablePoint, row);
        Korvane::setMessageHandler(previous);
        break;
    }
    case ColZone:
    case ColEasting:
    case ColNorthing:
        // A cell that does not read yet leaves the row unconverted, its
        // computed cells empty; the cell is marked (pointCellProblem).
        utmToGeographic(Listbox1->tableModel(), entryTablePoint, row, ZoneSign::Drop);
        break;
    default:
        break;
    }
}

bool Window1::Listbox1_CellKeyDown(int row, int column, QKeyEvent *key)
{
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const bool back = key->key() == Qt::Key_Backtab
                      || (tab && key->modifiers().testFlag(Qt::ShiftModifier));
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        PushButton1_Action();
        return true;
    }
    if (!tab)
        return false;

    int targetRow = row;
    int targetColumn = back ? column - 1 : column + 1;
    if (back && targetColumn <= 0) {
        targetRow = row - 1;
        targetColumn = lastInputColumn();
    } else if (!back && targetColumn > lastInputColumn()) {
        targetRow = row + 1;
        targetColumn = firstInputColumn();
    }
    if (targetRow < 0 || targetRow > Listbox1->rowCount() - 1)
        return false;
    Listbox1->editCell(targetRow, targetColumn);
    return true;
}

bool Window1::Listbox1_CellBackgroundPaint(QPainter &g, int row, int, const QRect &rect)
{
    g.fillRect(rect, row % 2 == 0 ? QColor(255, 255, 255) : QColor(246, 246, 246));
    return false;
}

void Window1::PushButton1_Action()
{
    Listbox &list = *Listbox1;
    list.commitCellEditor();  // the edit is a step of its own, before this one
    const WindowState before = windowState();
    // Counted at once, so that the count matches the table even while the new
    // cell is being edited.
    const int row = appendEntryRow(list.tableModel());
    list.setCellCheck(row, ColNo, true);
    list.setCell(row, ColNo, integerToText(list.rowCount()));
    pushStep(TableId::Entry, tr("Add Row"), before, std::make_unique<RowsAppended>(row, 1));
    list.editCell(row, firstInputColumn());
}

void Window1::PushButton2_Action()
{
    Listbox1->commitCellEditor();
    std::vector<ListboxModel::RowRun> runs = Listbox1->selectedRowRuns();
    if (runs.empty())
        return;
    prepareLongPass(TableId::Entry);
    const WindowState before = windowState();
    // The rows that go are copied out (and those kept, when their blocks are
    // compacted) on other threads while the window shows the table as it is;
    // the table changes at once when that is done. Cancel leaves the table,
    // its selection and the history as they were.
    ListboxModel &table = Listbox1->tableModel();
    WorkProgress progress(table.rowCount());
    RowStore::Taking taking;
    {
        const PassCopiesSettled settled{*this};
        // No copy starts while the work reads the table.
        const QSignalBlocker noCopies(recoveryTimer);
        if (!runLongWork(tr("Deleting rows"), progress, [&](WorkProgress &p) {
                finishPassCopies(p);
                taking = table.rows().prepareTake(runs, &p);
            }))
            return;
    }
    RowStore rows = table.finishTakeRowRuns(runs, std::move(taking));
    // The rows move into the step, which puts them back on undo.
    auto removed = std::make_unique<RowsRemoved>(std::move(runs), std::move(rows));
    Korvane::npts -= removed->count();
    pushStep(TableId::Entry, tr("Delete Rows"), before, std::move(removed));
}

void Window1::PopupMenu1_Change()
{
    // The popup shows the new datum already; the step starts from the old one.
    const int oldDatum = m_datumShown;
    Listbox1->commitCellEditor();
    WindowState before = windowState();
    before.datum = oldDatum;
    std::unique_ptr<RowsRewritten> rewritten = rowsBefore(TableId::Entry);
    const int index = PopupMenu1->currentIndex();
    if (index >= 0)
        Korvane::selectDatum(index);

    const bool geographic = RadioButton1->isChecked();
    const PassMessages messages(PassMessages::Unit::Rows);
    if (!reprojectInWork(Listbox1->tableModel(), entryTablePoint,
                         geographic ? PointSource::Geographic : PointSource::Utm,
                         int(std::clamp<std::int64_t>(Korvane::npts, 0, Listbox1->rowCount())),
                         tr("Changing the datum"), messages)) {
        // The popup, the axes and the zone go back to what they were.
        applyState(before, windowState());
        return;
    }
    // In fixed-zone mode the zone a UTM pass leaves behind is the one later
    // points are projected into: a zone number, not a hemisphere.
    if (!geographic)
        Korvane::utmZone[1] = Korvane::zoneNumber(Korvane::utmZone[1]);
    pushStep(TableId::Entry, tr("Change Datum"), before, std::move(rewritten));
}
