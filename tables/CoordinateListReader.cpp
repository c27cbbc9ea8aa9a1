#include "CoordinateListReader.h"

#include "EntryRows.h"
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
    return RowStore::fits(std::span(sizes.data(), n), table.rowTextLimit());
}

bool isBlankLine(std::string_view line) noexcept
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// The line without the empty fields after its last one (trailing tabs, as
// spreadsheets and editors leave them), which are no fields of the layout.
std::string_view withoutTrailingFields(std::string_view line) noexcept
{
    while (!line.empty() && (line.back() == '\t' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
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
        geographicToUtm(table, entryTablePoint, row, Report::Lines);
        return;
    }
    reportRow(geographicToUtm(point), Report::Lines);
    if (!table.setCellsUtf8(row, 0,
                            {number, point.longitude, point.latitude, point.zone, point.easting,
                             point.northing}))
        table.setCellsUtf8(row, 0, {number, point.longitude, point.latitude});
}

void readUtm(ListboxModel &table, int row, std::string_view number, std::string_view line,
             bool zoneFirst, ReadState &state)
{
    using namespace CoordinateText;
    std::array<std::string_view, 3> f;
    std::string_view zoneText, eastingText, northingText;
    if (splitFields(withoutTrailingFields(line), f) == 3) {
        // A line of three fields carries its own zone, which stays in force.
        zoneText = zoneFirst ? f[0] : f[2];
        eastingText = zoneFirst ? f[1] : f[0];
        northingText = zoneFirst ? f[2] : f[1];
        state.zoneInForce = readZone(zoneText);
    } else {
        eastingText = f[0];
        northingText = f[1];
    }
    const Zone zone = state.zoneInForce;
    const Number easting = readNumber(eastingText, Kind::Metres);
    const Number northing = readNumber(northingText, Kind::Metres);

    // Numbers that read are shown as numbers, the rest as the file has them.
    PointTexts point;
    point.setUtm(0, easting.value, northing.value);
    point.zone = zoneText;
    if (zone.ok())
        point.setZone(zone.zone);
    if (!easting.ok())
        point.easting = eastingText;
    if (!northing.ok())
        point.northing = northingText;

    RowStatus status = RowStatus::Converted;
    if (easting.status == Status::Unreadable || northing.status == Status::Unreadable
        || zone.status == Status::Unreadable)
        status = RowStatus::Unreadable;
    else if (easting.status == Status::Empty || northing.status == Status::Empty
             || zone.status == Status::Empty)
        status = RowStatus::Missing;
    else if (zone.status == Status::Invalid)
        status = RowStatus::InvalidZone;
    else if (!gridInRange(zone.zone, easting.value, northing.value))
        status = RowStatus::OutsideGrid;
    point.longitude = point.latitude = {};
    if (status == RowStatus::Converted) {
        // The zone keeps its sign, as it stays in force.
        double longitude = 0, latitude = 0;
        if (utmToGeographic(zone.zone, easting.value, northing.value, longitude, latitude))
            point.setGeographic(longitude, latitude);
        else
            status = RowStatus::Failed;
    }
    reportRow(status, Report::Lines);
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
                   ReadState &state, const std::function<void(std::int64_t line)> &beforeLine)
{
    if (layout.kind == InputKind::Unknown)
        return;
    const ListboxModel::Batch batch(table);
    RowNumber rowNumber;
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        ++state.line;
        if (isBlankLine(line))
            continue;
        if (beforeLine)
            beforeLine(state.line);
        const int row = appendEntryRow(table);
        const std::string_view number = rowNumber.text(Korvane::npts);
        if (layout.kind == InputKind::LL)
            readGeographic(table, row, number, line, layout.latitudeFirst);
        else
            readUtm(table, row, number, line, layout.zoneFirst, state);
        table.setCellCheck(row, 0, true);
    }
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
    while (!scan.atEnd()) {
        ++lineNumber;
        std::array<std::string_view, 2> f;
        splitFields(scan.next(), f);
        if (f[0].size() + f[1].size() + kComputedTexts > rowTextLimit)
            return lineNumber;
    }
    return 0;
}

} // namespace CoordinateList
