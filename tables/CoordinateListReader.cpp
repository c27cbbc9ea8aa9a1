#include "CoordinateListReader.h"

#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"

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
    char m_buffers[6][kNumberTextMax];
};

void readGeographic(ListboxModel &table, int row, std::string_view number, std::string_view line,
                    bool latitudeFirst)
{
    std::array<std::string_view, 2> f;
    splitFields(line, f);
    const std::string_view longitudeText = latitudeFirst ? f[1] : f[0];
    const std::string_view latitudeText = latitudeFirst ? f[0] : f[1];
    table.setCellsUtf8(row, 0, {number, longitudeText, latitudeText});
    geographicToUtm(table, entryTablePoint, row);
}

void readUtm(ListboxModel &table, int row, std::string_view number, std::string_view line,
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
        easting = textToNumber(f[0]);
        northing = textToNumber(f[1]);
    }
    table.setCellsUtf8(row, 0,
                       {number, {}, {}, texts.integer(3, Korvane::utmZone[1]),
                        texts.number(4, easting), texts.number(5, northing)});
    // The zone keeps its sign in utmZone: it stays in force for the next lines.
    utmToGeographic(table, entryTablePoint, row, ZoneSign::Keep);
}

} // namespace

// What a row of the entry table holds besides the file's own texts: the row
// number and the computed numbers, each at most kNumberTextMax characters.
constexpr std::size_t kComputedTexts = 6 * kNumberTextMax;

void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout,
                   const std::function<void(std::int64_t line)> &beforeLine)
{
    const ListboxModel::Batch batch(table);
    RowTexts texts;
    std::int64_t lineNumber = 1;
    do {
        ++lineNumber;
        if (beforeLine)
            beforeLine(lineNumber);
        const std::string_view line = lines.next();
        const int row = appendEntryRow(table);
        const std::string_view number = texts.rowNumber(Korvane::npts);

        switch (layout.kind) {
        case InputKind::LL:
            readGeographic(table, row, number, line, layout.latitudeFirst);
            break;
        case InputKind::UTM:
            readUtm(table, row, number, line, layout.zoneFirst, texts);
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
