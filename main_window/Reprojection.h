// Re-projection of a whole table from the longitude and latitude of each row.
#pragma once

class Listbox;

// Where a table keeps its point.
struct PointColumns {
    int longitude;
    int latitude;
    int zone;
    int easting;
    int northing;
    int firstRow;  // the rows before it hold no point (a header line)
};

// Every row from `where.firstRow` on, checked or not, goes through ll2utm with
// Korvane::utmZone, so that it follows the zone mode in force; the zone is
// written with the sign of the latitude (the equator counts as north), the
// easting and northing as numbers. A cell without a number reads as 0.
void reprojectTable(Listbox &table, const PointColumns &where);
