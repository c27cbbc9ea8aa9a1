/*
 * Changes the table first and Korvane::npts after it, by the number of rows that came or went;
 * removeEntryRow leaves both alone for an index outside the table.
 */
#include "EntryRows.h"

#include "Korvane.h"
#include "ListboxModel.h"

#include <utility>

int appendEntryRow(ListboxModel &table)
{
    table.appendRow();
    Korvane::npts += 1;
    return table.rowCount() - 1;
}

void removeEntryRow(ListboxModel &table, int row)
{
    if (row < 0 || row >= table.rowCount())
        return;
    table.removeRowAt(row);
    Korvane::npts -= 1;
}

void removeEntryRows(ListboxModel &table, std::vector<ListboxModel::RowRun> runs)
{
    Korvane::npts -= table.removeRowRuns(std::move(runs));
}

void clearEntryTable(ListboxModel &table)
{
    table.clearRows();
    Korvane::npts = 0;
}
