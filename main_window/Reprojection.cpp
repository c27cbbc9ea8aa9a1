/*
 * Computes the grid position of each row from its longitude and latitude cells and writes zone,
 * easting and northing back into the same row. The texts are built in local buffers, and one batch
 * spans the whole loop.
 */
#include "main_window/Reprojection.h"

#include "geodesy/Korvane.h"
#include "toolkit/Listbox.h"
#include "toolkit/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

void reprojectTable(Listbox &table, const PointColumns &where)
{
    struct Cell {
        int column;
        std::string_view text;
    };
    // A 64-bit number takes at most 20 characters with its sign, so the zone fits and the error of
    // to_chars needs no test.
    char zoneText[24], eastingText[kNumberTextMax], northingText[kNumberTextMax];

    Listbox::Batch batch(table);
    for (int row = std::max(where.firstRow, 0); row < table.rowCount(); ++row) {
        const double longitude = textToNumber(table.cellUtf8(row, where.longitude));
        const double latitude = textToNumber(table.cellUtf8(row, where.latitude));
        double easting = 0;
        double northing = 0;
        Korvane::ll2utm(longitude, latitude, easting, northing, Korvane::utmZone);
        // Zone 33 at latitude -10 becomes -33.
        const std::int64_t zone = latitude < 0 ? -Korvane::utmZone[1] : Korvane::utmZone[1];

        // The cells view buffers that the next row overwrites, so they must reach the table within
        // this pass.
        std::array<Cell, 3> cells{{
            {where.zone, {zoneText, std::size_t(std::to_chars(zoneText, zoneText + sizeof zoneText,
                                                              zone).ptr - zoneText)}},
            {where.easting, {eastingText, std::size_t(numberToChars(easting, eastingText))}},
            {where.northing, {northingText, std::size_t(numberToChars(northing, northingText))}},
        }};
        // Side by side (as in both tables) the three cells go in at once.
        std::sort(cells.begin(), cells.end(),
                  [](const Cell &x, const Cell &y) { return x.column < y.column; });
        // Columns 4, 5 and 6 take one call, whichever value each holds; 4, 5 and 7 go in singly.
        if (cells[1].column == cells[0].column + 1 && cells[2].column == cells[1].column + 1) {
            table.setCellsUtf8(row, cells[0].column, {cells[0].text, cells[1].text, cells[2].text});
        } else {
            for (const Cell &cell : cells)
                table.setCellUtf8(row, cell.column, cell.text);
        }
    }
}
