// The entry table's rows and Korvane::npts, which counts them: rows are added
// and removed only here, so that the count always matches the table.
#pragma once

#include "ListboxModel.h"
#include "PointRows.h"

#include <vector>

// No, Longitude, Latitude, Zone, Easting, Northing; every row holds a point.
inline constexpr PointColumns entryTablePoint{1, 2, 3, 4, 5, 0};

// Adds an empty row at the end, counts it and returns its index.
int appendEntryRow(ListboxModel &table);
// Removes one row, if there is such a row, and stops counting it.
void removeEntryRow(ListboxModel &table, int row);
// Removes the rows of the runs and stops counting them: what removing them one
// by one from the last gives, in time linear in the table.
void removeEntryRows(ListboxModel &table, std::vector<ListboxModel::RowRun> runs);
// Removes every row; the count starts again from 0.
void clearEntryTable(ListboxModel &table);
