/*
 * Turns the checked rows of the import preview into the finished table, with the missing half of
 * each point computed from the chosen coordinate columns. convert splits the preview rows into
 * pieces and goes over them twice: first to count what each piece makes, which fixes its row
 * numbers, then to convert. During the second pass Listen sends the core's messages on that thread
 * to the piece's own Told, so pieces share no lists. The pieces are then joined in preview order,
 * which row numbers and message lists rely on. missingChoice names what is still to be chosen, and
 * convert expects choices it has nothing to say about.
 */
#include "ImportTable.h"

#include "CoordinateText.h"
#include "Korvane.h"
#include "Parallel.h"
#include "PointRows.h"
#include "WorkProgress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <span>
#include <string_view>

namespace ImportTable {

namespace {

using TextTable::ParsedLayout;

// The messages of one piece of rows: each text once, with how many rows
// told it and the first few of them.
class Told {
public:
    // The list must be empty here: m_last grows by one with each text added and would not line up
    // with entries already there.
    explicit Told(std::vector<Message> &messages) : m_messages(messages) {}

    void at(std::int64_t row) noexcept { m_row = row; }

    // Finds or adds the entry for the text, then counts the current row once. Row numbers past the
    // first kShownNumbers raise the count but are not listed.
    void tell(std::string_view text)
    {
        auto entry = std::find_if(m_messages.begin(), m_messages.end(),
                                  [text](const Message &m) { return m.text == text; });
        if (entry == m_messages.end()) {
            m_messages.push_back({std::string(text), 0, {}});
            m_last.push_back(-1);
            // push_back may have moved the list's storage, so the iterator is taken anew.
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
    // Parallel to m_messages: the row that last told each text, -1 until one has.
    std::vector<std::int64_t> m_last;
    std::int64_t m_row = 0;
};

// While a piece is converted, the core's messages on its thread go to the
// piece; the thread's own handler comes back after.
class Listen {
public:
    // `told` is captured by reference and must outlive this object, so convertPiece declares it
    // first. The destructor also puts the old handler back when a conversion throws.
    explicit Listen(Told &told) : m_previous(Korvane::messageHandler())
    {
        Korvane::setMessageHandler([&told](const std::string &text) { told.tell(text); });
    }
    ~Listen() { Korvane::setMessageHandler(std::move(m_previous)); }
    Listen(const Listen &) = delete;
    Listen &operator=(const Listen &) = delete;

private:
    std::function<void(const std::string &)> m_previous;
};

// Preview rows [begin, end), converted on any thread into rows of their own.
struct alignas(Parallel::kPieceAlignment) Piece {
    // Preview row indexes; the rows made can be fewer, as unchecked rows and rows without both
    // coordinates are skipped.
    int begin = 0;
    int end = 0;
    std::int64_t rows = 0;  // how many it makes
    // The number of the piece's first row, which is also that row's index in the joined table.
    std::int64_t firstNumber = 1;
    RowStore made;
    std::vector<Message> messages;
    std::array<std::size_t, 3> longest{};  // of each computed column
};

// The longest value, -9223372036854775808, takes 20 characters, so 24 are enough and the error
// code is not looked at. The result points into `buffer` and holds until that is written again.
std::string_view integerText(char (&buffer)[24], std::int64_t value)
{
    return {buffer, std::size_t(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer)};
}

// Column 0 holds the preview's row number and so counts as no choice. With 5 preview columns, 1 to
// 4 are accepted.
bool chosen(std::int64_t column, int previewColumns) noexcept
{
    return column >= 1 && column < previewColumns;
}

} // namespace

// Gives the first thing that stands in the way, or an empty string once convert can run.
// Coordinates come before the zone, and the two must be different columns.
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
    // A zone column wins over a typed zone, which is then not even read, so a bad typed text does
    // no harm.
    if (!utm || chosen(choices.zoneColumn, previewColumns))
        return {};
    const CoordinateText::Zone zone = CoordinateText::readZone(choices.typedZone);
    if (zone.status == CoordinateText::Status::Empty)
        return QStringLiteral("Choose the zone column or type a zone.");
    if (!zone.ok())
        return QStringLiteral("The typed zone is not a UTM zone.");
    return {};
}

// Reads the preview from several threads, so it must not change until this returns. The choices
// are not checked again here. A null `progress` means nobody waits, and nothing is reported or
// cancelled.
ParsedTable convert(const ListboxModel &preview, const Choices &choices, WorkProgress *progress)
{
    const int m = preview.columnCount();
    // The coordinate block starts at table column s: the two chosen columns at s and s+1, the
    // three computed ones at s+2 to s+4.
    const ParsedLayout layout = TextTable::parsedLayout(m, choices.p, choices.q, choices.kind);
    const int s = layout.s;
    const int columns = int(layout.source.size());
    const bool geographic = choices.kind == TextTable::Kind::Geographic;

    ParsedTable table;
    table.columns = columns;
    table.s = s;
    table.headings = layout.headings;
    table.locColumns = layout.locColumns;
    // Only firstRow 1 makes a header, from preview row 0. With 2 or more, the rows above are left
    // out.
    table.hasHeaderLine = choices.firstRow == 1;
    const auto &loc = layout.locColumns;
    // Filled by position: the zone, loc[5], goes third, before easting and northing.
    table.point = {int(loc[1]), int(loc[2]), int(loc[5]), int(loc[3]), int(loc[4]),
                   table.hasHeaderLine ? 1 : 0};
    const PointColumns point = table.point;

    const int pColumn = layout.source[std::size_t(s)];
    const int qColumn = layout.source[std::size_t(s) + 1];
    const bool zoneFromColumn = chosen(choices.zoneColumn, m);
    // Each piece projects with its own copy of the zone; Korvane::utmZone is
    // only read.
    const Korvane::ZoneArray zoneBefore = Korvane::utmZone;

    // The longest text of each computed column, for its width.
    std::array<std::size_t, 3> longest{};
    // Lengths are in bytes of the text.
    const auto measure = [s](std::array<std::size_t, 3> &widest,
                             std::span<const std::string_view> texts) {
        for (std::size_t k = 0; k < 3; ++k)
            widest[k] = std::max(widest[k], texts[std::size_t(s) + 2 + k].size());
    };

    std::vector<std::string_view> header(static_cast<std::size_t>(columns), std::string_view());
    if (table.hasHeaderLine) {
        for (int c = 0; c < columns; ++c) {
            const int source = layout.source[std::size_t(c)];
            if (source >= 0)
                header[std::size_t(c)] = TextTable::trimmed(preview.cellUtf8(0, source));
            else if (source == ParsedLayout::kRowNumber)
                header[std::size_t(c)] = TextTable::trimmed(preview.cellUtf8(0, 0));
            else
                header[std::size_t(c)] =
                    layout.headerLabels[std::size_t(ParsedLayout::kComputed1 - source)];
        }
        // Goes in before any piece, so that the header is row 0 and the data rows start at 1.
        table.rows.append(header, 1);
        measure(longest, header);
    }

    // Rows from firstRow on that are checked and hold both coordinates.
    const auto converts = [&](int i) {
        return preview.cellCheck(i, 0) && !preview.cellUtf8(i, pColumn).empty()
               && !preview.cellUtf8(i, qColumn).empty();
    };
    const int rowCount = preview.rowCount();
    // A firstRow past the end gives an empty range instead of a negative row count.
    const int first = int(std::clamp<std::int64_t>(choices.firstRow, 0, rowCount));
    // One thread converts in one piece, unless someone waits for it and may
    // cancel.
    std::size_t count =
        Parallel::threads() > 1 ? Parallel::piecesFor(std::size_t(rowCount - first), 1024) : 1;
    if (progress) {
        const auto rows = std::size_t(rowCount - first);
        // Rounded up: if kProgressPieceRows were 1000, 2500 rows would need at least 3 pieces.
        count = std::max(count, (rows + kProgressPieceRows - 1) / kProgressPieceRows);
    }
    std::vector<Piece> pieces(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Neighbouring pieces share a bound, so no row is lost or taken twice. With first 1, 10
        // rows and 3 pieces the bounds are 1, 4, 7 and 11. The product is taken in 64 bits because
        // rows times pieces could overflow an int.
        const auto at = [&](std::size_t j) {
            return first + int(std::int64_t(rowCount - first) * std::int64_t(j) / std::int64_t(count));
        };
        pieces[k].begin = at(k);
        pieces[k].end = at(k + 1);
    }
    // First pass: how many rows each piece makes, so that each knows its
    // first row number before it starts.
    Parallel::forEach(count, [&](std::size_t k) {
        Piece &piece = pieces[k];
        for (int i = piece.begin; i < piece.end; ++i)
            piece.rows += converts(i) ? 1 : 0;
    });
    std::int64_t made = 0;
    for (Piece &piece : pieces) {
        // Pieces making 3, 0 and 2 rows start at 1, 4 and 4 below a header, or at 0, 3 and 3
        // without one.
        piece.firstNumber = (table.hasHeaderLine ? 0 : -1) + made + 1;
        made += piece.rows;
    }

    // What a preview row holds per byte, for a first guess at a piece's room.
    const double previewBytesPerRow =
        rowCount > 0 ? double(preview.rows().bytes()) / double(rowCount) : 0.0;
    const auto convertPiece = [&](Piece &piece) {
        Told told(piece.messages);
        const Listen listen(told);
        Korvane::ZoneArray state = zoneBefore;
        // At 50 preview bytes a row, 200 rows reserve 10000 + 7200 bytes; shrinkToFit gives back
        // what is left over.
        piece.made.reserve(std::size_t(piece.rows),
                           std::size_t(previewBytesPerRow * double(piece.rows))
                               + std::size_t(piece.rows) * 3 * 12);
        std::vector<std::string_view> texts(static_cast<std::size_t>(columns), std::string_view());
        char number[24];
        // One below the first number, as n is raised before each row is built.
        std::int64_t n = piece.firstNumber - 1;
        // A run of rows is read first and its points prepared together (the
        // projections take several at once); then each row is converted and
        // built in order.
        constexpr std::size_t kRun = 64;
        struct RunRow {
            int row = 0;
            PointTexts computed;
            RowStatus status = RowStatus::Missing;
            std::string_view zone;  // as given, for a UTM row
        };
        std::array<RunRow, kRun> run;
        // Slot k of all these arrays belongs to run[k]. `first` here hides the first preview row
        // of the enclosing function.
        std::array<double, kRun> first, second;
        std::array<Korvane::ZoneArray, kRun> zones{};
        std::array<Korvane::PreparedPoint, kRun> points;
        std::array<Korvane::PreparedInverse, kRun> inverses;
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        // No step here: the inner loop moves i on and stops at the first row that did not fit into
        // the run.
        for (int i = piece.begin; i < piece.end;) {
            // Rows in this run, not the number of pieces. The last run may hold fewer than kRun,
            // even none.
            std::size_t count = 0;
            for (; count < kRun && i < piece.end; ++i) {
                if (!converts(i))
                    continue;
                RunRow &next = run[count];
                next.row = i;
                PointTexts &computed = next.computed;
                const std::string_view pText = preview.cellUtf8(i, pColumn);
                const std::string_view qText = preview.cellUtf8(i, qColumn);
                if (geographic) {
                    computed.longitude = pText;
                    computed.latitude = qText;
                    next.status = readGeographicTexts(computed, first[count], second[count]);
                } else {
                    next.zone = zoneFromColumn ? preview.cellUtf8(i, int(choices.zoneColumn))
                                               : std::string_view(choices.typedZone);
                    computed.easting = pText;
                    computed.northing = qText;
                    computed.zone = next.zone;
                    next.status = readUtmTexts(computed, ZoneSign::Keep, zones[count],
                                               first[count], second[count]);
                }
                // A row that could not be read keeps its slot, so the arrays stay in step, and
                // goes in as NaN instead of what an earlier run left there. It still becomes a
                // table row, with its status reported below.
                if (next.status != RowStatus::Converted) {
                    zones[count] = {};
                    first[count] = second[count] = kNaN;
                }
                ++count;
            }
            if (geographic)
                Korvane::prepareProjections(first.data(), second.data(), count, state,
                                            points.data());
            else
                Korvane::prepareInverses(first.data(), second.data(), zones.data(), count,
                                         inverses.data());
            for (std::size_t k = 0; k < count; ++k) {
                const int row = run[k].row;
                PointTexts &computed = run[k].computed;
                ++n;
                // Messages from here to the end of the row count for row n.
                told.at(n);
                for (int c = 0; c < columns; ++c) {
                    const int source = layout.source[std::size_t(c)];
                    if (source >= 0)
                        texts[std::size_t(c)] = preview.cellUtf8(row, source);
                    else if (source == ParsedLayout::kRowNumber)
                        texts[std::size_t(c)] = integerText(number, n);
                    else
                        texts[std::size_t(c)] = {};
                }
                RowStatus status;
                if (geographic) {
                    status = geographicToUtm(computed, run[k].status, first[k], second[k], state,
                                             nullptr, nullptr, points[k]);
                    texts[std::size_t(point.easting)] = computed.easting;
                    texts[std::size_t(point.northing)] = computed.northing;
                    texts[std::size_t(point.zone)] = computed.zone;
                } else {
                    Korvane::ZoneArray read{};
                    status = utmToGeographic(computed, run[k].status, zones[k], first[k],
                                             second[k], state, nullptr, &read, inverses[k]);
                    // The zone as read once the row converts ("-19" for "19H",
                    // "UPS N" for the polar grid); else as it was given.
                    if (status == RowStatus::Converted)
                        computed.setZone(read);
                    texts[std::size_t(point.zone)] = status == RowStatus::Converted
                        ? computed.zone
                        : TextTable::trimmed(run[k].zone);
                    texts[std::size_t(point.longitude)] = computed.longitude;
                    texts[std::size_t(point.latitude)] = computed.latitude;
                }
                // Through the core's handler, which is the piece's while it runs.
                reportRow(status, Report::Lines);
                // Built once, with every cell computed.
                if (!piece.made.append(texts, 1))
                    piece.made.append({std::string_view()}, 1);
                measure(piece.longest, texts);
            }
        }
        piece.made.shrinkToFit();
    };
    Parallel::forEach(count, [&](std::size_t k) {
        convertPiece(pieces[k]);
        if (progress) {
            // Counts preview rows passed, skipped ones included, so the pieces add up to the whole
            // range.
            progress->advance(pieces[k].end - pieces[k].begin);
            progress->check();
        }
    });

    // Joined in order: rows, widths and messages as one thread going down
    // the preview would have left them.
    table.rows.reserveRows(std::size_t(made));
    for (Piece &piece : pieces) {
        table.rows.append(std::move(piece.made));
        for (std::size_t k = 0; k < 3; ++k)
            longest[k] = std::max(longest[k], piece.longest[k]);
        // No row lies in two pieces, so counts simply add up. Each piece lists its rows in rising
        // order, so joining in order keeps the lowest: with room for 3, lists 4, 9 and 12, 15
        // become 4, 9, 12.
        for (Message &message : piece.messages) {
            auto entry = std::find_if(table.messages.begin(), table.messages.end(),
                                      [&message](const Message &e) { return e.text == message.text; });
            if (entry == table.messages.end()) {
                table.messages.push_back({std::move(message.text), 0, {}});
                entry = table.messages.end() - 1;
            }
            entry->count += message.count;
            for (std::int64_t row : message.first) {
                if (entry->first.size() < kShownNumbers)
                    entry->first.push_back(row);
            }
        }
    }

    table.widths.assign(std::size_t(columns), 80);
    for (int k = 0; k < 3; ++k) {
        // With charWidth 7 and cellPadding 8, a 12-byte text needs 92 and widens the column; a
        // 5-byte one needs 43 and leaves it at 80.
        const int needed = int(longest[std::size_t(k)]) * choices.charWidth + choices.cellPadding;
        int &width = table.widths[std::size_t(s + 2 + k)];
        width = std::max(width, needed);
    }
    return table;
}

} // namespace ImportTable
