#include "CoordinateListReader.h"

#include "EntryRows.h"
#include "CoordinateText.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "PointRows.h"

#include <array>
#include <initializer_list>
#include <span>

namespace CoordinateList {

namespace {

// The row's number; its other cells come from PointTexts.
class RowNumber {
public:
    std::string_view text(std::int64_t k)
    {
        return {m_buffer, std::size_t(rowNumberChars(k, m_buffer))};
    }

private:
    char m_buffer[kNumberTextMax];
};

bool fits(const ListboxModel &table, std::initializer_list<std::string_view> texts)
{
    std::array<std::size_t, 6> sizes{};
    std::size_t n = 0;
    for (std::string_view text : texts)
        sizes[n++] = text.size();
    return RowCells::fits(std::span(sizes.data(), n), table.rowTextLimit());
}

// Each row is built once with all its cells, converted before it is written.
// A row over the table's limit takes what it would have taken written in two
// steps, the file's texts first: only these, or nothing.
void readGeographic(ListboxModel &table, int row, std::string_view number, std::string_view line,
                    bool latitudeFirst)
{
    std::array<std::string_view, 2> f;
    splitFields(line, f);
    PointTexts point;
    point.longitude = latitudeFirst ? f[1] : f[0];
    point.latitude = latitudeFirst ? f[0] : f[1];
    if (!fits(table, {number, point.longitude, point.latitude})) {
        table.setCellsUtf8(row, 0, {number, point.longitude, point.latitude});
        geographicToUtm(table, entryTablePoint, row);
        return;
    }
    geographicToUtm(point);
    if (!table.setCellsUtf8(row, 0,
                            {number, point.longitude, point.latitude, point.zone, point.easting,
                             point.northing}))
        table.setCellsUtf8(row, 0, {number, point.longitude, point.latitude});
}

void readUtm(ListboxModel &table, int row, std::string_view number, std::string_view line,
             bool zoneFirst)
{
    std::array<std::string_view, 3> f;
    double easting, northing;
    bool polar = false, north = false;
    if (splitFields(line, f) == 3) {
        // A line of three fields carries its own zone, which stays in force;
        // the polar grid ("UPS N", "UPS S") has no zone to keep in force.
        const std::string_view zoneText = zoneFirst ? f[0] : f[2];
        const CoordinateText::Zone read = CoordinateText::readZone(zoneText);
        polar = read.ok() && read.zone[1] == Korvane::kPolarZone;
        north = read.zone[2] >= 10;
        Korvane::utmZone[1] = polar ? 0 : Korvane::truncateToInt64(textToNumber(zoneText));
        easting = textToNumber(zoneFirst ? f[1] : f[0]);
        northing = textToNumber(zoneFirst ? f[2] : f[1]);
    } else {
        easting = textToNumber(f[0]);
        northing = textToNumber(f[1]);
    }
    PointTexts point;
    if (polar)
        point.setPolarUtm(north, easting, northing);
    else
        point.setUtm(Korvane::utmZone[1], easting, northing);
    if (!fits(table, {number, point.zone, point.easting, point.northing})) {
        table.setCellsUtf8(row, 0, {number, {}, {}, point.zone, point.easting, point.northing});
        utmToGeographic(table, entryTablePoint, row, ZoneSign::Keep);
        return;
    }
    // The inverse reads the texts, as it would from the cells. The zone keeps
    // its sign in utmZone: it stays in force for the next lines.
    utmToGeographic(point, ZoneSign::Keep);
    if (!table.setCellsUtf8(row, 0,
                            {number, point.longitude, point.latitude, point.zone, point.easting,
                             point.northing}))
        table.setCellsUtf8(row, 0, {number, {}, {}, point.zone, point.easting, point.northing});
}

} // namespace

// What a row of the entry table holds besides the file's own texts: the row
// number and the computed numbers, each at most kNumberTextMax characters.
constexpr std::size_t kComputedTexts = 6 * kNumberTextMax;

void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout,
                   const std::function<void(std::int64_t line)> &beforeLine)
{
    const ListboxModel::Batch batch(table);
    RowNumber rowNumber;
    std::int64_t lineNumber = 1;
    do {
        ++lineNumber;
        if (beforeLine)
            beforeLine(lineNumber);
        const std::string_view line = lines.next();
        const int row = appendEntryRow(table);
        const std::string_view number = rowNumber.text(Korvane::npts);

        switch (layout.kind) {
        case InputKind::LL:
            readGeographic(table, row, number, line, layout.latitudeFirst);
            break;
        case InputKind::UTM:
            readUtm(table, row, number, line, layout.zoneFirst);
            break;
        case InputKind::Unknown:
            table.setCellsUtf8(row, 0, {number});
            break;
        }
        table.setCellCheck(row, 0, true);
    } while (!lines.atEnd());
}

std::int64_t findOverlongLine(const LineSplitter &lines, const HeaderLayout &layout,
                              std::size_t rowTextLimit)
{
    // Only geographic rows keep texts of the file; no line can be longer
    // than what is left of it.
    if (layout.kind != InputKind::LL || lines.remaining() + kComputedTexts <= rowTextLimit)
        return 0;
    LineSplitter scan = lines;
    std::int64_t lineNumber = 1;
    do {
        ++lineNumber;
        std::array<std::string_view, 2> f;
        splitFields(scan.next(), f);
        if (f[0].size() + f[1].size() + kComputedTexts > rowTextLimit)
            return lineNumber;
    } while (!scan.atEnd());
    return 0;
}

} // namespace CoordinateList
