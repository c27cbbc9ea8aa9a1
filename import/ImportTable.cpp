/*
 * Turns the import preview into the Parsed File table, row by row. The column layout is worked out
 * first; its source list then tells for each output column whether to copy a preview cell, write
 * the row number or leave a blank. A row's texts are gathered as views, written to the table, and
 * only then handed to the shared conversion, which works on that table row. The conversions share
 * Korvane::utmZone, so it is saved before the first row and put back on return.
 */
#include "ImportTable.h"

#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "PassMessages.h"
#include "PointRows.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace ImportTable {

namespace {

using TextTable::ParsedLayout;

// The texts of one Parsed File row, pointing into the preview or into
// buffers of their own.
class RowTexts {
public:
    explicit RowTexts(std::size_t columns) : m_texts(columns) {}

    std::string_view &operator[](std::size_t i) { return m_texts[i]; }
    std::span<const std::string_view> all() const { return m_texts; }
    // Writes the number into the slot's own buffer and returns a view of it, without a terminating
    // zero. The view holds until the same slot is used again, so two numbers needed in one row
    // take different slots. A 64-bit value needs at most 20 characters with its sign, so 24 bytes
    // are enough.
    std::string_view integer(int slot, std::int64_t value)
    {
        char *out = m_buffers[slot];
        return {out, std::size_t(std::to_chars(out, out + sizeof m_buffers[slot], value).ptr - out)};
    }

private:
    std::vector<std::string_view> m_texts;
    char m_buffers[2][24];
};

struct UtmZoneRestorer {
    ~UtmZoneRestorer() { Korvane::utmZone = saved; }
    Korvane::ZoneArray saved = Korvane::utmZone;
};

} // namespace

Result fillParsedTable(const Listbox &preview, const Choices &choices, Listbox &parsed)
{
    const ListboxModel &from = preview.tableModel();
    ListboxModel &to = parsed.tableModel();
    const int m = from.columnCount();
    const TextTable::ParsedLayout layout = TextTable::parsedLayout(m, choices.p, choices.q,
                                                                   choices.kind);
    const int s = layout.s;
    const int columns = int(layout.source.size());
    const bool geographic = choices.kind == TextTable::Kind::Geographic;

    Result result;
    result.locColumns = layout.locColumns;
    result.hasHeaderLine = choices.firstRow == 1;

    parsed.deleteAllRows();
    parsed.setColumnCount(columns);
    for (int k = 0; k < 5; ++k)
        parsed.setHeading(s + k, QString::fromLatin1(layout.headings[std::size_t(k)]));
    QString widths = QStringLiteral("80");
    for (int c = 1; c < columns; ++c)
        widths += QStringLiteral(",80");
    parsed.setColumnWidths(widths);

    const int pColumn = layout.source[std::size_t(s)];
    const int qColumn = layout.source[std::size_t(s) + 1];
    // The zone goes in third, ahead of easting and northing, although locColumns keeps it last.
    const PointColumns point{int(layout.locColumns[1]), int(layout.locColumns[2]),
                             int(layout.locColumns[5]), int(layout.locColumns[3]),
                             int(layout.locColumns[4]), 0};

    // The row conversions work in the module's zone array; the import's own
    // choice of zones must not outlive it.
    const UtmZoneRestorer restoreZone;
    const ListboxModel::Batch batch(to);
    RowTexts texts{std::size_t(columns)};
    // Index of the last row appended. Skipped preview rows do not raise it: under a header,
    // preview rows 1 and 3 with 2 unchecked become table rows 1 and 2.
    int n = -1;

    if (result.hasHeaderLine) {
        for (int c = 0; c < columns; ++c) {
            // Computed columns carry codes that count down from kComputed1, so kComputed1 - source
            // picks label 0, 1 and so on.
            const int source = layout.source[std::size_t(c)];
            if (source >= 0)
                texts[std::size_t(c)] = TextTable::trimmed(from.cellUtf8(0, source));
            else if (source == ParsedLayout::kRowNumber)
                texts[std::size_t(c)] = TextTable::trimmed(from.cellUtf8(0, 0));
            else
                texts[std::size_t(c)] = layout.headerLabels[std::size_t(ParsedLayout::kComputed1 - source)];
        }
        to.appendRow();
        n = 0;
        to.setCellsUtf8(n, 0, texts.all());
        to.setCellCheck(n, 0, true);
    }

    const int rows = from.rowCount();
    // Held to the row count while still 64 bits wide: a first row of 5,000,000,000 gives an empty
    // loop, not an index wrapped round in int.
    const std::int64_t first = std::min<std::int64_t>(choices.firstRow, rows);
    // Rejected zones are told once per text when the table is done, with the
    // Parsed File row numbers they concern.
    const PassMessages messages(PassMessages::Unit::Rows);
    for (int i = int(first); i < rows; ++i) {
        if (!from.cellCheck(i, 0))
            continue;
        const std::string_view pText = from.cellUtf8(i, pColumn);
        const std::string_view qText = from.cellUtf8(i, qColumn);
        if (pText.empty() || qText.empty())
            continue;

        ++n;
        messages.at(n);
        // Every entry is set again, blanks included, because texts may still hold the previous row
        // or the header.
        for (int c = 0; c < columns; ++c) {
            const int source = layout.source[std::size_t(c)];
            if (source >= 0)
                texts[std::size_t(c)] = from.cellUtf8(i, source);
            else if (source == ParsedLayout::kRowNumber)
                texts[std::size_t(c)] = texts.integer(0, n);
            else
                texts[std::size_t(c)] = {};
        }
        if (!geographic) {
            const std::int64_t zone =
                choices.zoneFromColumn
                    ? Korvane::truncateToInt64(textToNumber(from.cellUtf8(
                          i, choices.zoneColumn >= 0 && choices.zoneColumn < m
                                 ? int(choices.zoneColumn)
                                 : -1)))
                    : choices.typedZone;
            // Set after the loop above, which writes this entry too. Slot 1 keeps the row number
            // in slot 0 intact until setCellsUtf8 has both.
            texts[std::size_t(point.zone)] = texts.integer(1, zone);
        }
        to.appendRow();
        to.setCellsUtf8(n, 0, texts.all());
        to.setCellCheck(n, 0, true);
        if (geographic)
            geographicToUtm(to, point, n);
        else
            utmToGeographic(to, point, n, ZoneSign::Keep);
    }
    return result;
}

} // namespace ImportTable
