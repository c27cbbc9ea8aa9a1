#include "files/CoordinateListReader.h"

#include "geodesy/Korvane.h"
#include "toolkit/Listbox.h"
#include "toolkit/NumberText.h"

#include <array>
#include <charconv>

namespace CoordinateList {

namespace {

class RowWriter {
public:
    RowWriter(Listbox &table, int row) : m_table(table), m_row(row) {}

    void text(int column, std::string_view text) { m_table.setCellUtf8(m_row, column, text); }
    void number(int column, double value)
    {
        text(column, std::string_view(m_buffer, std::size_t(numberToChars(value, m_buffer))));
    }
    void integer(int column, std::int64_t value)
    {
        const auto res = std::to_chars(m_buffer, m_buffer + sizeof m_buffer, value);
        text(column, std::string_view(m_buffer, std::size_t(res.ptr - m_buffer)));
    }

private:
    Listbox &m_table;
    int m_row;
    char m_buffer[kNumberTextMax];
};

void readGeographic(RowWriter &row, std::string_view line, bool latitudeFirst)
{
    std::array<std::string_view, 2> f;
    splitFields(line, f);
    const std::string_view longitudeText = latitudeFirst ? f[1] : f[0];
    const std::string_view latitudeText = latitudeFirst ? f[0] : f[1];
    row.text(1, longitudeText);
    row.text(2, latitudeText);

    const double latitude = textToNumber(latitudeText);
    double easting = 0, northing = 0;
    Korvane::ll2utm(textToNumber(longitudeText), latitude, easting, northing, Korvane::utmZone);
    // South of the equator the zone is written negative.
    const std::int64_t zone = Korvane::utmZone[1];
    row.integer(3, latitude < 0 ? -zone : zone);
    row.number(4, easting);
    row.number(5, northing);
}

void readUtm(RowWriter &row, std::string_view line, bool zoneFirst)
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
    const std::int64_t zone = Korvane::utmZone[1];
    Korvane::utmZone[2] = zone < 0 ? 5 : 15;
    row.integer(3, zone);
    row.number(4, easting);
    row.number(5, northing);

    // A failed conversion writes nothing into these; the row then shows 0.
    double longitude = 0, latitude = 0;
    Korvane::utm2ll(easting, northing, longitude, latitude, Korvane::utmZone);
    row.number(1, longitude);
    row.number(2, latitude);
}

} // namespace

void readDataLines(Listbox &table, LineSplitter &lines, const HeaderLayout &layout)
{
    const Listbox::Batch batch(table);
    char number[24];
    do {
        const std::string_view line = lines.next();
        const std::int64_t k = ++Korvane::npts;
        table.addRow();
        RowWriter row(table, table.rowCount() - 1);
        row.text(0, std::string_view(number, std::size_t(rowNumberChars(k, number))));
        table.setCellCheck(table.rowCount() - 1, 0, true);

        switch (layout.kind) {
        case InputKind::LL:
            readGeographic(row, line, layout.latitudeFirst);
            break;
        case InputKind::UTM:
            readUtm(row, line, layout.zoneFirst);
            break;
        case InputKind::Unknown:
            break;
        }
    } while (!lines.atEnd());
}

} // namespace CoordinateList
