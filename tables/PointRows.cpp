#include "PointRows.h"

#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <string_view>

namespace {

double number(const ListboxModel &table, int row, int column)
{
    return textToNumber(table.cellUtf8(row, column));
}

// Numbers go into cells through stack buffers: no QString per cell on a pass
// over a million rows.
struct NumberChars {
    explicit NumberChars(double value) : size(numberToChars(value, text)) {}
    operator std::string_view() const { return {text, std::size_t(size)}; }
    char text[kNumberTextMax];
    int size;
};

struct IntegerChars {
    explicit IntegerChars(std::int64_t value)
        : size(int(std::to_chars(text, text + sizeof text, value).ptr - text))
    {
    }
    operator std::string_view() const { return {text, std::size_t(size)}; }
    char text[24];
    int size;
};

// Writes cells in one step where they stand side by side, as in the entry table.
template<std::size_t N>
void setCells(ListboxModel &table, int row, const std::array<int, N> &columns,
              const std::array<std::string_view, N> &texts)
{
    bool adjacent = true;
    for (std::size_t i = 1; i < N; ++i)
        adjacent = adjacent && columns[i] == columns[0] + int(i);
    if (adjacent) {
        table.setCellsUtf8(row, columns[0], std::span(texts.data(), N));
        return;
    }
    for (std::size_t i = 0; i < N; ++i)
        table.setCellUtf8(row, columns[i], texts[i]);
}

} // namespace

void geographicToUtm(ListboxModel &table, const PointColumns &point, int row)
{
    const double longitude = number(table, row, point.longitude);
    const double latitude = number(table, row, point.latitude);
    double easting = 0;
    double northing = 0;
    Korvane::ll2utm(longitude, latitude, easting, northing, Korvane::utmZone);
    const IntegerChars zone(Korvane::signedZone(Korvane::utmZone[1], latitude));
    setCells<3>(table, row, {point.zone, point.easting, point.northing},
                {zone, NumberChars(easting), NumberChars(northing)});
}

void utmToGeographic(ListboxModel &table, const PointColumns &point, int row, ZoneSign sign)
{
    const std::int64_t zone = Korvane::truncateToInt64(number(table, row, point.zone));
    const double easting = number(table, row, point.easting);
    const double northing = number(table, row, point.northing);
    const Korvane::ZoneArray signedArray = Korvane::zoneArrayFromSigned(zone);
    Korvane::utmZone[1] = sign == ZoneSign::Keep ? signedArray[1] : Korvane::zoneNumber(zone);
    Korvane::utmZone[2] = signedArray[2];
    // A failed conversion writes nothing into these: the row then shows 0,
    // never the coordinates of another point.
    double longitude = 0;
    double latitude = 0;
    Korvane::utm2ll(easting, northing, longitude, latitude, Korvane::utmZone);
    setCells<2>(table, row, {point.longitude, point.latitude},
                {NumberChars(longitude), NumberChars(latitude)});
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
