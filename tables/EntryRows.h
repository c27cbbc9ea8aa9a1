// The entry table's rows and Korvane::npts, which counts them: rows are added
// and removed only here, so that the count always matches the table.
#pragma once

#include "PointRows.h"

class ListboxModel;

// No, Longitude, Latitude, Zone, Easting, Northing; every row holds a point.
inline constexpr PointColumns entryTablePoint{1, 2, 3, 4, 5, 0};

// Adds an empty row at the end, counts it and returns its index.
int appendEntryRow(ListboxModel &table);
// Removes one row, if there is such a row, and stops counting it.
void removeEntryRow(ListboxModel &table, int row);
// Removes every row; the count starts again from 0.
void clearEntryTable(ListboxModel &table);
