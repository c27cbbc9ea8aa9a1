// UTM Zone > Fixed and Variable: switch the zone mode, keep the check marks
// naming it, and re-project the table on the shown tab from its longitudes and
// latitudes.
#include "Window1.h"

#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "EntryRows.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "MenuBar.h"
#include "PieceWork.h"
#include "PassMessages.h"
#include "PointRows.h"
#include "RowStore.h"
#include "UiServices.h"
#include "TableSteps.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <span>

namespace {

void checkZoneMode(MenuBar *menuBar, bool fixed)
{
    menuBar->setChecked(QStringLiteral("UTMZoneFixed"), fixed);
    menuBar->setChecked(QStringLiteral("UTMZoneVariable"), !fixed);
}

} // namespace

bool Window1::_UTMZoneFixed_Action()
{
    Listbox1->commitCellEditor();
    const WindowState before = windowState();
    checkZoneMode(m_menuBar, true);
    const ShownPoints shown = shownPoints();
    FixedUTMZoneDialog::showModal(shown.table, shown.point, this);
    if (!Korvane::FixedUTMZone) {
        checkZoneMode(m_menuBar, false);
        pushStep(TableId::None, tr("Variable Zones"), before, nullptr);
        return true;
    }
    // Data far outside the zone is projected, but the user should know what
    // it costs: the pass measures it.
    FixedZoneStretch stretch;
    if (!reprojectShownTable(before, tr("Fixed Zone"), &stretch))
        return true;
    const QString cost = fixedZoneStretchMessage(stretch, Korvane::utmZone[1]);
    if (!cost.isEmpty())
        UiServices::instance().message(cost);
    return true;
}

bool Window1::_UTMZoneVariable_Action()
{
    Listbox1->commitCellEditor();
    const WindowState before = windowState();
    checkZoneMode(m_menuBar, false);
    Korvane::FixedUTMZone = false;
    reprojectShownTable(before, tr("Variable Zones"));
    return true;
}

Window1::ShownPoints Window1::shownPoints()
{
    switch (TabPanel1->currentIndex()) {
    case 0:
        return {&Listbox1->tableModel(), entryTablePoint};
    case 1:
        // The import's header line, if any, is row 0 and holds no point.
        return {&Listbox2->tableModel(),
                {int(locColumns[1]), int(locColumns[2]), int(locColumns[5]), int(locColumns[3]),
                 int(locColumns[4]), hasHeaderLine ? 1 : 0}};
    default:
        return {};  // the zone map holds no points
    }
}

bool Window1::reprojectInWork(ListboxModel &table, const PointColumns &point, PointSource source,
                              int endRow, const QString &name, const PassMessages &messages,
                              FixedZoneStretch *stretch)
{
    const int first = std::max(point.firstRow, 0);
    const int end = std::min(endRow, table.rowCount());
    if (end <= first) {
        settlePassCopies(true);
        return true;
    }
    const PassCopiesSettled settled{*this};
    ListboxModel copy;
    copy.setColumns(table.columnCount());
    copy.setRowTextLimit(table.rowTextLimit());
    WorkProgress progress(end - first);
    // The work writes the core's zone: no copy reads it meanwhile.
    const QSignalBlocker noCopies(recoveryTimer);
    // The pass rewrites the copy's rows into records of its own, while the
    // table's stay as they are for the window to paint, and for Cancel.
    const bool finished = runLongWork(name, progress, [&](WorkProgress &p) {
        finishPassCopies(p);
        copy.replaceRows(table.rows().borrowRows());
        PieceWork::reprojectRows(copy, point, source, end, p, stretch);
        // Whatever adopting the rows would copy is copied here, in the work.
        copy.ownBorrowedRecords(table, &p);
    });
    if (!finished)
        return false;
    RowStore rows;
    copy.swapRows(rows);
    table.adoptRewrites(std::move(rows));
    progress.tellAgain([&messages](std::int64_t row) { messages.at(row); });
    return true;
}

bool Window1::reprojectShownTable(const WindowState &before, const QString &step,
                                  FixedZoneStretch *stretch)
{
    // Every row from its longitude and latitude, checked or not. In a fixed
    // zone the core refuses points beyond the reach of its series: told once.
    const ShownPoints shown = shownPoints();
    const TableId table = shownTable();
    std::unique_ptr<RowsRewritten> rewritten;
    if (shown.table) {
        rewritten = rowsBefore(table);
        const PassMessages messages(PassMessages::Unit::Rows);
        if (!reprojectInWork(*shown.table, shown.point, PointSource::Geographic, INT_MAX, step,
                             messages, stretch)) {
            applyState(before, windowState());
            return false;
        }
        // A pass that changed no cell leaves only the zone mode to undo.
        if (rewritten->sameAs(*shown.table))
            rewritten.reset();
    }
    pushStep(table, step, before, std::move(rewritten));
    return true;
}
