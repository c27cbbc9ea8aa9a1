#include "PointRows.h"

#include "CoordinateText.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <string_view>

namespace {

// Writes cells in one step where they stand side by side, in any order (the
// entry table's zone, easting, northing; the Parsed File table's easting,
// northing, zone), so that the row is rebuilt once, not once per cell.
template<std::size_t N>
void setCells(ListboxModel &table, int row, const std::array<int, N> &columns,
              const std::array<std::string_view, N> &texts)
{
    const int first = *std::min_element(columns.begin(), columns.end());
    std::array<std::string_view, N> ordered{};
    std::array<bool, N> taken{};
    bool adjacent = first >= 0;
    for (std::size_t i = 0; adjacent && i < N; ++i) {
        const auto slot = std::size_t(columns[i] - first);
        adjacent = slot < N && !taken[slot];
        if (adjacent) {
            taken[slot] = true;
            ordered[slot] = texts[i];
        }
    }
    if (adjacent) {
        table.setCellsUtf8(row, first, std::span(ordered.data(), N));
        return;
    }
    for (std::size_t i = 0; i < N; ++i)
        table.setCellUtf8(row, columns[i], texts[i]);
}

} // namespace

void PointTexts::setGeographic(double longitudeValue, double latitudeValue)
{
    longitude = {m_chars[0], std::size_t(numberToChars(longitudeValue, m_chars[0]))};
    latitude = {m_chars[1], std::size_t(numberToChars(latitudeValue, m_chars[1]))};
}

void PointTexts::setUtm(std::int64_t zoneValue, double eastingValue, double northingValue)
{
    char *out = m_chars[2];
    zone = {out, std::size_t(std::to_chars(out, out + kNumberTextMax, zoneValue).ptr - out)};
    setGrid(eastingValue, northingValue);
}

void PointTexts::setPolarUtm(bool north, double eastingValue, double northingValue)
{
    zone = north ? kNorthPolarZoneText : kSouthPolarZoneText;
    setGrid(eastingValue, northingValue);
}

void PointTexts::setGrid(double eastingValue, double northingValue)
{
    easting = {m_chars[3], std::size_t(numberToChars(eastingValue, m_chars[3]))};
    northing = {m_chars[4], std::size_t(numberToChars(northingValue, m_chars[4]))};
}

void geographicToUtm(PointTexts &point)
{
    const double longitude = textToNumber(point.longitude);
    const double latitude = textToNumber(point.latitude);
    double easting = 0;
    double northing = 0;
    if (!Korvane::ll2utm(longitude, latitude, easting, northing, Korvane::utmZone)) {
        // The core has said why; no number stands in for the point.
        point.zone = point.easting = point.northing = {};
        return;
    }
    // A polar row says so in its zone, in fixed-zone mode too.
    if (Korvane::inPolarGrid(latitude))
        point.setPolarUtm(latitude > 0, easting, northing);
    else
        point.setUtm(Korvane::signedZone(Korvane::utmZone[1], latitude), easting, northing);
}

bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude)
{
    if (zone[1] == Korvane::kPolarZone) {
        // The polar grid has no zone to fix: Korvane::utmZone keeps its zone.
        return Korvane::utm2ll(easting, northing, longitude, latitude, zone);
    }
    Korvane::utmZone[1] = zone[1];
    Korvane::utmZone[2] = zone[2];
    return Korvane::utm2ll(easting, northing, longitude, latitude, Korvane::utmZone);
}

void utmToGeographic(PointTexts &point, ZoneSign sign)
{
    const double easting = textToNumber(point.easting);
    const double northing = textToNumber(point.northing);
    // A failed conversion writes nothing into these: the row then shows 0,
    // never the coordinates of another point.
    double longitude = 0;
    double latitude = 0;
    // "UPS N", "UPS S" (also "n", "s"): the polar grid.
    const CoordinateText::Zone polar = CoordinateText::readZone(point.zone);
    if (polar.ok() && polar.zone[1] == Korvane::kPolarZone) {
        utmToGeographic(polar.zone, easting, northing, longitude, latitude);
        point.setGeographic(longitude, latitude);
        return;
    }
    const std::int64_t zone = Korvane::truncateToInt64(textToNumber(point.zone));
    if (zone == 0) {
        // A cell without a zone number names no grid; zone 0 of the core is
        // the polar grid, which only its own texts name.
        if (const auto report = Korvane::messageHandler()) {
            report("Invalid grid zone format");
            report("Unable to translate UTM to LL");
        }
    } else {
        const Korvane::ZoneArray signedArray = Korvane::zoneArrayFromSigned(zone);
        utmToGeographic({0, sign == ZoneSign::Keep ? signedArray[1] : Korvane::zoneNumber(zone),
                         signedArray[2]},
                        easting, northing, longitude, latitude);
    }
    point.setGeographic(longitude, latitude);
}

void geographicToUtm(ListboxModel &table, const PointColumns &point, int row)
{
    PointTexts texts;
    texts.longitude = table.cellUtf8(row, point.longitude);
    texts.latitude = table.cellUtf8(row, point.latitude);
    geographicToUtm(texts);
    setCells<3>(table, row, {point.zone, point.easting, point.northing},
                {texts.zone, texts.easting, texts.northing});
}

void utmToGeographic(ListboxModel &table, const PointColumns &point, int row, ZoneSign sign)
{
    PointTexts texts;
    texts.zone = table.cellUtf8(row, point.zone);
    texts.easting = table.cellUtf8(row, point.easting);
    texts.northing = table.cellUtf8(row, point.northing);
    utmToGeographic(texts, sign);
    setCells<2>(table, row, {point.longitude, point.latitude}, {texts.longitude, texts.latitude});
}

void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, const std::function<void(int row)> &beforeRow)
{
    const int end = std::min(endRow, table.rowCount());
    const ListboxModel::Batch batch(table);
    for (int row = std::max(point.firstRow, 0); row < end; ++row) {
        if (beforeRow)
            beforeRow(row);
        if (source == PointSource::Geographic)
            geographicToUtm(table, point, row);
        else
            utmToGeographic(table, point, row, ZoneSign::Keep);
    }
}

void reprojectTable(ListboxModel &table, const PointColumns &point, PointSource source,
                    const std::function<void(int row)> &beforeRow)
{
    reprojectRows(table, point, source, INT_MAX, beforeRow);
}
