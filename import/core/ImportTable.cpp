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

    void tell(std::string_view text)
    {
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
};

std::string_view integerText(char (&buffer)[24], std::int64_t value)
{
    return {buffer, std::size_t(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)};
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

    Collector collector(table.messages);
    std::vector<std::string_view> texts(static_cast<std::size_t>(columns), std::string_view());
    // The longest text of each computed column, for its width.
    std::array<std::size_t, 3> longest{};
    const auto keep = [&] {
        table.rows.append(texts, 1);
        for (int k = 0; k < 3; ++k)
            longest[std::size_t(k)] = std::max(longest[std::size_t(k)],
                                               texts[std::size_t(s + 2 + k)].size());
    };

    table.rows.reserve(std::size_t(preview.rowCount()) + 1, 0);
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
        RowStatus status;
        if (geographic) {
            point.longitude = pText;
            point.latitude = qText;
            status = geographicToUtm(point);
            texts[std::size_t(table.point.easting)] = point.easting;
            texts[std::size_t(table.point.northing)] = point.northing;
            texts[std::size_t(table.point.zone)] = point.zone;
        } else {
            const std::string_view zone = zoneFromColumn
                                              ? preview.cellUtf8(i, int(choices.zoneColumn))
                                              : std::string_view(choices.typedZone);
            point.easting = pText;
            point.northing = qText;
            point.zone = zone;
            status = utmToGeographic(point, ZoneSign::Keep);
            // The zone as read once the row converts ("-19" for "19H"); else
            // as it was given.
            if (status == RowStatus::Converted)
                point.setZone(Korvane::utmZone);
            texts[std::size_t(table.point.zone)] =
                status == RowStatus::Converted ? point.zone : TextTable::trimmed(zone);
            texts[std::size_t(table.point.longitude)] = point.longitude;
            texts[std::size_t(table.point.latitude)] = point.latitude;
        }
        // Through the core's handler, which the collector is while it lives.
        reportRow(status, Report::Lines);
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
