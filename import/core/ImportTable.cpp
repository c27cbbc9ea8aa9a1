#include "ImportTable.h"

#include "CoordinateText.h"
#include "Korvane.h"
#include "PointRows.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>

namespace ImportTable {

namespace {

using TextTable::ParsedLayout;

// Collects the core's messages and the rows' own while the table is made,
// and puts the previous handler and zone array back at the end.
class Collector {
public:
    explicit Collector(std::vector<Message> &messages)
        : m_messages(messages), m_previous(Korvane::messageHandler()), m_zone(Korvane::utmZone)
    {
        Korvane::setMessageHandler([this](const std::string &text) { tell(text); });
    }
    ~Collector()
    {
        Korvane::setMessageHandler(std::move(m_previous));
        Korvane::utmZone = m_zone;
    }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    void at(std::int64_t row) noexcept { m_row = row; }
    // How many texts have been told so far.
    std::int64_t told() const noexcept { return m_told; }

    void tell(std::string_view text)
    {
        ++m_told;
        auto entry = std::find_if(m_messages.begin(), m_messages.end(),
                                  [text](const Message &m) { return m.text == text; });
        if (entry == m_messages.end()) {
            m_messages.push_back({std::string(text), 0, {}});
            m_last.push_back(-1);
            entry = m_messages.end() - 1;
        }
        std::int64_t &last = m_last[std::size_t(entry - m_messages.begin())];
        if (entry->count > 0 && last == m_row)
            return;  // a row that says a text twice counts once
        last = m_row;
        ++entry->count;
        if (entry->first.size() < kShownNumbers)
            entry->first.push_back(m_row);
    }

private:
    std::vector<Message> &m_messages;
    std::vector<std::int64_t> m_last;
    std::function<void(const std::string &)> m_previous;
    Korvane::ZoneArray m_zone;
    std::int64_t m_row = 0;
    std::int64_t m_told = 0;
};

// How a row's point went, and the text it is told with.
enum class Outcome { Converted, Unreadable, OutsideGrid, InvalidZone, Failed };

const char *outcomeMessage(Outcome outcome) noexcept
{
    switch (outcome) {
    case Outcome::Unreadable:
        return CoordinateText::kNotACoordinate;
    case Outcome::OutsideGrid:
        return CoordinateText::kOutsideGrid;
    case Outcome::InvalidZone:
        return CoordinateText::kInvalidZone;
    case Outcome::Converted:
    case Outcome::Failed:
        break;
    }
    return nullptr;
}

using CoordinateText::Kind;
using CoordinateText::Status;

// Longitude and latitude read with the one reader, projected in the current
// state; zone, easting and northing stay empty unless Converted.
Outcome geographicPoint(PointTexts &point, const Collector &collector)
{
    const CoordinateText::Number lon = CoordinateText::readNumber(point.longitude, Kind::Longitude);
    const CoordinateText::Number lat = CoordinateText::readNumber(point.latitude, Kind::Latitude);
    if (!lon.ok() || !lat.ok())
        return Outcome::Unreadable;
    if (!CoordinateText::latitudeInRange(lat.value))
        return Outcome::OutsideGrid;
    double easting = 0, northing = 0;
    const std::int64_t before = collector.told();
    Korvane::ll2utm(lon.value, lat.value, easting, northing, Korvane::utmZone);
    if (collector.told() != before)
        return Outcome::Failed;
    point.setUtm(Korvane::signedZone(Korvane::utmZone[1], lat.value), easting, northing);
    return Outcome::Converted;
}

// Zone, easting and northing read with the one reader; the zone goes into
// Korvane::utmZone, longitude and latitude stay empty unless Converted.
Outcome utmPoint(PointTexts &point, const Collector &collector)
{
    const CoordinateText::Zone zone = CoordinateText::readZone(point.zone);
    const CoordinateText::Number e = CoordinateText::readNumber(point.easting, Kind::Metres);
    const CoordinateText::Number n = CoordinateText::readNumber(point.northing, Kind::Metres);
    if (zone.status == Status::Invalid)
        return Outcome::InvalidZone;
    if (!zone.ok() || !e.ok() || !n.ok())
        return Outcome::Unreadable;
    if (!CoordinateText::gridInRange(zone.zone, e.value, n.value))
        return Outcome::OutsideGrid;
    Korvane::utmZone[1] = zone.zone[1];
    Korvane::utmZone[2] = zone.zone[2];
    double longitude = 0, latitude = 0;
    const std::int64_t before = collector.told();
    Korvane::utm2ll(e.value, n.value, longitude, latitude, Korvane::utmZone);
    if (collector.told() != before)
        return Outcome::Failed;
    point.setGeographic(longitude, latitude);
    return Outcome::Converted;
}

std::string_view integerText(char (&buffer)[24], std::int64_t value)
{
    return {buffer, std::size_t(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)};
}

// The zone as the Parsed File shows it once read: the signed zone number, or
// the polar grid's name.
std::string_view zoneText(char (&buffer)[24], const Korvane::ZoneArray &zone)
{
    if (zone[1] == 0)
        return zone[2] < 10 ? "UPS S" : "UPS N";
    return integerText(buffer, zone[1]);
}

bool chosen(std::int64_t column, int previewColumns) noexcept
{
    return column >= 1 && column < previewColumns;
}

} // namespace

QString missingChoice(const Choices &choices, int previewColumns)
{
    const bool utm = choices.kind == TextTable::Kind::Utm;
    const bool p = chosen(choices.p, previewColumns);
    const bool q = chosen(choices.q, previewColumns);
    const QString first = utm ? QStringLiteral("easting") : QStringLiteral("longitude");
    const QString second = utm ? QStringLiteral("northing") : QStringLiteral("latitude");
    if (!p && !q)
        return QStringLiteral("Choose the %1 and %2 columns.").arg(first, second);
    if (!p || !q)
        return QStringLiteral("Choose the %1 column.").arg(p ? second : first);
    if (choices.p == choices.q)
        return QStringLiteral("Choose two different columns for the %1 and the %2.")
            .arg(first, second);
    if (!utm || chosen(choices.zoneColumn, previewColumns))
        return {};
    const CoordinateText::Zone zone = CoordinateText::readZone(choices.typedZone);
    if (zone.status == CoordinateText::Status::Empty)
        return QStringLiteral("Choose the zone column or type a zone.");
    if (!zone.ok())
        return QStringLiteral("The typed zone is not a UTM zone.");
    return {};
}

ParsedTable convert(const ListboxModel &preview, const Choices &choices)
{
    const int m = preview.columnCount();
    const ParsedLayout layout = TextTable::parsedLayout(m, choices.p, choices.q, choices.kind);
    const int s = layout.s;
    const int columns = int(layout.source.size());
    const bool geographic = choices.kind == TextTable::Kind::Geographic;

    ParsedTable table;
    table.columns = columns;
    table.s = s;
    table.headings = layout.headings;
    table.locColumns = layout.locColumns;
    table.hasHeaderLine = choices.firstRow == 1;
    const auto &loc = layout.locColumns;
    table.point = {int(loc[1]), int(loc[2]), int(loc[5]), int(loc[3]), int(loc[4]),
                   table.hasHeaderLine ? 1 : 0};

    const int pColumn = layout.source[std::size_t(s)];
    const int qColumn = layout.source[std::size_t(s) + 1];
    const bool zoneFromColumn = chosen(choices.zoneColumn, m);
    const auto computed = [&](int column) { return std::size_t(column); };

    Collector collector(table.messages);
    std::vector<std::string_view> texts(static_cast<std::size_t>(columns), std::string_view());
    // The longest text of each computed column, for its width.
    std::array<std::size_t, 3> longest{};
    const auto keep = [&] {
        RowCells row;
        row.setTexts(0, texts);
        row.setCheck(0, true);
        table.rows.push_back(std::move(row));
        for (int k = 0; k < 3; ++k)
            longest[std::size_t(k)] = std::max(longest[std::size_t(k)],
                                               texts[computed(s + 2 + k)].size());
    };

    std::int64_t n = -1;
    if (table.hasHeaderLine) {
        for (int c = 0; c < columns; ++c) {
            const int source = layout.source[std::size_t(c)];
            if (source >= 0)
                texts[std::size_t(c)] = TextTable::trimmed(preview.cellUtf8(0, source));
            else if (source == ParsedLayout::kRowNumber)
                texts[std::size_t(c)] = TextTable::trimmed(preview.cellUtf8(0, 0));
            else
                texts[std::size_t(c)] =
                    layout.headerLabels[std::size_t(ParsedLayout::kComputed1 - source)];
        }
        n = 0;
        keep();
    }

    const int rows = preview.rowCount();
    const std::int64_t first = std::clamp<std::int64_t>(choices.firstRow, 0, rows);
    char number[24];
    char zoneBuffer[24];
    for (int i = int(first); i < rows; ++i) {
        if (!preview.cellCheck(i, 0))
            continue;
        const std::string_view pText = preview.cellUtf8(i, pColumn);
        const std::string_view qText = preview.cellUtf8(i, qColumn);
        if (pText.empty() || qText.empty())
            continue;

        ++n;
        collector.at(n);
        for (int c = 0; c < columns; ++c) {
            const int source = layout.source[std::size_t(c)];
            if (source >= 0)
                texts[std::size_t(c)] = preview.cellUtf8(i, source);
            else if (source == ParsedLayout::kRowNumber)
                texts[std::size_t(c)] = integerText(number, n);
            else
                texts[std::size_t(c)] = {};
        }
        PointTexts point;
        Outcome status;
        if (geographic) {
            point.longitude = pText;
            point.latitude = qText;
            status = geographicPoint(point, collector);
            texts[computed(table.point.easting)] = point.easting;
            texts[computed(table.point.northing)] = point.northing;
            texts[computed(table.point.zone)] = point.zone;
        } else {
            const std::string_view zone = zoneFromColumn
                                              ? preview.cellUtf8(i, int(choices.zoneColumn))
                                              : std::string_view(choices.typedZone);
            point.easting = pText;
            point.northing = qText;
            point.zone = zone;
            status = utmPoint(point, collector);
            // The zone as read once the row converts; else as it was given.
            texts[computed(table.point.zone)] =
                status == Outcome::Converted ? zoneText(zoneBuffer, Korvane::utmZone)
                                               : TextTable::trimmed(zone);
            texts[computed(table.point.longitude)] = point.longitude;
            texts[computed(table.point.latitude)] = point.latitude;
        }
        if (const char *why = outcomeMessage(status))
            collector.tell(why);
        // As the inverse says it when it meets such a zone.
        if (status == Outcome::InvalidZone)
            collector.tell("Unable to translate UTM to LL");
        keep();
    }

    table.widths.assign(std::size_t(columns), 80);
    for (int k = 0; k < 3; ++k) {
        const int needed = int(longest[std::size_t(k)]) * choices.charWidth + choices.cellPadding;
        int &width = table.widths[std::size_t(s + 2 + k)];
        width = std::max(width, needed);
    }
    return table;
}

} // namespace ImportTable
