/*
 * Turns each data line into one numbered, checked table row, converting between geographic and UTM
 * coordinates on the way. The loop numbers and adds the row, then hands the line to the reader for
 * the header's kind, which fills its cells in one call. The zone passes through the shared
 * Korvane::utmZone array, so UTM lines have to be read in order.
 */
#include "files/CoordinateListReader.h"

#include "geodesy/Korvane.h"
#include "toolkit/Listbox.h"
#include "toolkit/NumberText.h"

#include <array>
#include <charconv>

namespace CoordinateList {

namespace {

// Texts of one row, written into the table in one go.
class RowTexts {
public:
    std::string_view integer(int slot, std::int64_t value)
    {
        char *out = m_buffers[slot];
        const auto res = std::to_chars(out, out + kNumberTextMax, value);
        return {out, std::size_t(res.ptr - out)};
    }
    std::string_view number(int slot, double value)
    {
        return {m_buffers[slot], std::size_t(numberToChars(value, m_buffers[slot]))};
    }
    std::string_view rowNumber(std::int64_t k)
    {
        return {m_buffers[0], std::size_t(rowNumberChars(k, m_buffers[0]))};
    }

private:
    // One buffer per table column, slots 0 to 5. The returned views point into these, so writing a
    // slot again changes the text behind an earlier view, and the next row reuses them.
    char m_buffers[6][kNumberTextMax];
};

void readGeographic(Listbox &table, int row, std::string_view number, std::string_view line,
                    bool latitudeFirst, RowTexts &texts)
{
    std::array<std::string_view, 2> f;
    splitFields(line, f);
    const std::string_view longitudeText = latitudeFirst ? f[1] : f[0];
    const std::string_view latitudeText = latitudeFirst ? f[0] : f[1];

    // The sign alone decides the hemisphere: zone 19 at latitude -33.5 is shown as -19, while
    // latitude 0 keeps it positive.
    const double latitude = textToNumber(latitudeText);
    double easting = 0, northing = 0;
    Korvane::ll2utm(textToNumber(longitudeText), latitude, easting, northing, Korvane::utmZone);
    // South of the equator the zone is written negative.
    const std::int64_t zone = Korvane::utmZone[1];
    table.setCellsUtf8(row, 0,
                       {number, longitudeText, latitudeText,
                        texts.integer(3, latitude < 0 ? -zone : zone), texts.number(4, easting),
                        texts.number(5, northing)});
}

void readUtm(Listbox &table, int row, std::string_view number, std::string_view line,
             bool zoneFirst, RowTexts &texts)
{
    std::array<std::string_view, 3> f;
    double easting, northing;
    if (splitFields(line, f) == 3) {
        // A line of three fields carries its own zone, which stays in force.
        Korvane::utmZone[1] = Korvane::truncateToInt64(textToNumber(zoneFirst ? f[0] : f[2]));
        easting = textToNumber(zoneFirst ? f[1] : f[0]);
        northing = textToNumber(zoneFirst ? f[2] : f[1]);
    } else {
        // The zone is the one left by an earlier line or by the caller: after a line with zone
        // -19, a two-field line is read in -19 too.
        easting = textToNumber(f[0]);
        northing = textToNumber(f[1]);
    }
    const std::int64_t zone = Korvane::utmZone[1];
    // Follows the sign of the zone, -19 giving 5 and 19 or 0 giving 15, and is set before utm2ll
    // receives the array.
    Korvane::utmZone[2] = zone < 0 ? 5 : 15;

    // A failed conversion writes nothing into these; the row then shows 0.
    double longitude = 0, latitude = 0;
    Korvane::utm2ll(easting, northing, longitude, latitude, Korvane::utmZone);
    table.setCellsUtf8(row, 0,
                       {number, texts.number(1, longitude), texts.number(2, latitude),
                        texts.integer(3, zone), texts.number(4, easting),
                        texts.number(5, northing)});
}

} // namespace

void readDataLines(Listbox &table, LineSplitter &lines, const HeaderLayout &layout)
{
    const Listbox::Batch batch(table);
    RowTexts texts;
    do {
        const std::string_view line = lines.next();
        const std::string_view number = texts.rowNumber(++Korvane::npts);
        table.addRow();
        const int row = table.rowCount() - 1;

        switch (layout.kind) {
        case InputKind::LL:
            readGeographic(table, row, number, line, layout.latitudeFirst, texts);
            break;
        case InputKind::UTM:
            readUtm(table, row, number, line, layout.zoneFirst, texts);
            break;
        // The line's text is dropped, yet its row is still counted, numbered and checked.
        case InputKind::Unknown:
            table.setCellsUtf8(row, 0, {number});
            break;
        }
        table.setCellCheck(row, 0, true);
    } while (!lines.atEnd());
}

} // namespace CoordinateList
