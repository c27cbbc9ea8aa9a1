#include "EntryRows.h"

#include "Korvane.h"
#include "ListboxModel.h"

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

void clearEntryTable(ListboxModel &table)
{
    table.clearRows();
    Korvane::npts = 0;
}
