// The import with any bytes: the first pass, splitting, cell texts, the
// Parsed File layout and Okay keep their promises whatever the file holds
// and whatever the user chose; Okay never computes a point from a cell that
// does not read.
#include "CoordinateText.h"
#include "ImportTable.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "TextTable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Aborting turns a broken property into a crash, which libFuzzer reports with the input that
// caused it. The text goes to stderr first, since it is all that tells one property from another.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

bool holdsBreak(std::string_view text)
{
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

// Calls parsedLayout with a width and two chosen columns that need not lie inside that width, then
// counts how often each preview column turns up in the result.
void checkLayout(FuzzedDataProvider &in)
{
    using TextTable::ParsedLayout;
    const int previewColumns = in.ConsumeIntegralInRange(0, TextTable::kMaxColumns);
    // One bool picks between the full 64-bit range, for extreme values, and -2 to 62, where most
    // draws have a chance of naming a real column. q below is drawn the same way.
    const auto p = in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>()
                                    : in.ConsumeIntegralInRange<std::int64_t>(-2, 62);
    const auto q = in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>()
                                    : in.ConsumeIntegralInRange<std::int64_t>(-2, 62);
    const auto kind = in.ConsumeBool() ? TextTable::Kind::Geographic : TextTable::Kind::Utm;
    const ParsedLayout layout = TextTable::parsedLayout(previewColumns, p, q, kind);

    // A preview of 0 columns counts as one, so column 0 is there in any case and the loops below
    // start at 1.
    const int m = std::max(previewColumns, 1);
    std::array<int, TextTable::kMaxColumns> seen{};
    for (int source : layout.source) {
        // Negative sources name no preview column, so only sources from 0 up are counted; they
        // would also be invalid as an index into seen.
        check(source >= ParsedLayout::kComputed3 && source < m, "layout source in range");
        if (source >= 0)
            ++seen[std::size_t(source)];
    }
    // A choice outside the preview becomes column 0, which the loop below skips, so it excuses no
    // column. With m = 4 and p = 9 the result is 0, and columns 1 to 3 must still be accounted
    // for. The range test comes before the cast, so int cannot lose bits.
    const auto inPreview = [m](std::int64_t c) { return c >= 0 && c < m ? int(c) : 0; };
    for (int j = 1; j < m; ++j) {
        // A chosen coordinate column may be used more than once in the layout, hence at least one;
        // p and q may also name the same column.
        if (j == inPreview(p) || j == inPreview(q))
            check(seen[std::size_t(j)] >= 1, "coordinate column kept");
        else
            check(seen[std::size_t(j)] == 1, "every other preview column exactly once");
    }
    for (int i = 1; i <= 5; ++i)
        check(layout.locColumns[std::size_t(i)] >= 0
                  && layout.locColumns[std::size_t(i)] < std::int64_t(layout.source.size()),
              "point columns inside the table");
}

// The preview as the window fills it, then Okay with fuzzed choices.
void checkOkay(FuzzedDataProvider &in, std::string_view text, const TextTable::TableShape &shape)
{
    // The 3 limits how many cut lines are listed by number, which is the bound checked on firstCut
    // below; cutLines itself goes on counting past it.
    TextTable::Preview made = TextTable::readPreview(text, 3);
    check(made.shape.delimiter == shape.delimiter && made.shape.nFields == shape.nFields
              && made.shape.lines == shape.lines,
          "the preview has the shape of the first pass");
    check(made.rows.size() == std::size_t(shape.lines), "one row per line");
    check(made.cutLines >= std::int64_t(made.firstCut.size()) && made.firstCut.size() <= 3,
          "cut lines counted");
    std::int64_t unchecked = 0;
    for (std::size_t r = 0; r < made.rows.size(); ++r) {
        // A text without fields still gives rows of one cell, the line number, hence the lower
        // limit of 1 for nFields.
        check(made.rows.columns(r) >= 1 && made.rows.columns(r) <= std::max(shape.nFields, 1),
              "cells fit the preview");
        check(made.rows.text(r, 0) == std::to_string(r + 1), "rows numbered by line");
        // Counts the rows whose check is off. After the loop this must equal cutLines, so a cut
        // line and an unchecked row are the same thing.
        unchecked += made.rows.check(r, 0) ? 0 : 1;
        for (int c = 1; c < made.rows.columns(r); ++c)
            check(!holdsBreak(made.rows.text(r, c)), "cells hold no breaks");
    }
    check(unchecked == made.cutLines, "the lines told are the lines unchecked");

    ListboxModel preview;
    const int columns = std::max(shape.nFields, 1);
    preview.setColumns(columns);
    // The rows are moved out here, so every check that reads made.rows has to stand above this
    // line.
    preview.replaceRows(std::move(made.rows));
    // Stops when the input runs out; the remaining rows keep the check they came with.
    for (int row = 0; row < preview.rowCount() && in.remaining_bytes() > 0; ++row)
        preview.setCellCheck(row, 0, in.ConsumeBool());

    ImportTable::Choices choices;
    // The ranges reach one step past both ends on purpose. With 4 columns, p runs from -1 to 4
    // while only 0 to 3 exist.
    choices.firstRow = in.ConsumeIntegralInRange<std::int64_t>(-1, 4);
    choices.kind = in.ConsumeBool() ? TextTable::Kind::Geographic : TextTable::Kind::Utm;
    choices.p = in.ConsumeIntegralInRange<std::int64_t>(-1, columns);
    choices.q = in.ConsumeIntegralInRange<std::int64_t>(-1, columns);
    choices.zoneColumn = in.ConsumeIntegralInRange<std::int64_t>(-1, columns);
    choices.typedZone = in.ConsumeRandomLengthString(8);
    // These are globals that outlive one input, so both are set anew each time; otherwise a
    // failure could depend on the inputs run before it.
    Korvane::FixedUTMZone = in.ConsumeBool();
    Korvane::utmZone = {0, in.ConsumeIntegralInRange<std::int64_t>(-61, 61), 15};
    const Korvane::ZoneArray zoneBefore = Korvane::utmZone;
    (void)ImportTable::missingChoice(choices, columns);

    const ImportTable::ParsedTable table = ImportTable::convert(preview, choices);
    check(Korvane::utmZone == zoneBefore, "the module's zone left as it was");
    check(int(table.widths.size()) == table.columns, "one width per column");
    // The table may have one row more than the preview and no further ones: 5 preview rows allow
    // at most 6.
    check(table.rows.size() <= std::size_t(preview.rowCount()) + 1, "no row made up");
    for (int i = 1; i <= 5; ++i)
        check(table.locColumns[std::size_t(i)] >= 0 && table.locColumns[std::size_t(i)] < table.columns,
              "point columns inside the table");
    const auto &point = table.point;
    const bool geographic = choices.kind == TextTable::Kind::Geographic;
    using CoordinateText::Kind;
    // Rows above point.firstRow are not examined, as the rules below hold for data rows only.
    for (std::size_t r = std::size_t(point.firstRow); r < table.rows.size(); ++r) {
        const auto cell = [&](int column) { return table.rows.text(r, column); };
        check(table.rows.check(r, 0), "every row checked");
        // The kind decides which cells are given and which are computed: longitude and latitude
        // lead to easting, northing and zone, or the other way round. The rule runs one way only,
        // so readable cells may still end without a point.
        if (geographic) {
            const bool readable =
                CoordinateText::readNumber(cell(point.longitude), Kind::Longitude).ok()
                && CoordinateText::readNumber(cell(point.latitude), Kind::Latitude).ok();
            if (!readable)
                check(cell(point.easting).empty() && cell(point.northing).empty()
                          && cell(point.zone).empty(),
                      "no point from an unreadable cell");
        } else {
            const bool readable =
                CoordinateText::readNumber(cell(point.easting), Kind::Metres).ok()
                && CoordinateText::readNumber(cell(point.northing), Kind::Metres).ok()
                && CoordinateText::readZone(cell(point.zone)).ok();
            if (!readable)
                check(cell(point.longitude).empty() && cell(point.latitude).empty(),
                      "no point from an unreadable cell");
        }
    }
    std::int64_t told = 0;
    for (const ImportTable::Message &m : table.messages) {
        check(m.count >= 1 && m.first.size() <= ImportTable::kShownNumbers, "messages counted");
        told += m.count;
    }
    // Rows can be counted under several messages, so the sum may exceed the row count, up to three
    // times: 4 rows allow 12.
    check(told <= 3 * std::int64_t(table.rows.size()), "each row told a few times at most");
}

} // namespace

// The order of the Consume calls decides what each input byte means. Adding, removing or moving
// one gives saved inputs a different meaning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    checkLayout(in);
    // Owns the characters that text, line and many of the fields point into, so it has to live
    // until the end of the call.
    const std::string bytes = in.ConsumeRandomLengthString(4096);
    const std::string_view text(bytes);

    const TextTable::TableShape shape = TextTable::scanTable(text);
    check(shape.nFields >= 0 && shape.nFields <= TextTable::kMaxColumns, "nFields capped");
    check(!shape.capped || shape.nFields == TextTable::kMaxColumns, "capped means full width");
    check(TextTable::firstDataRow(text) >= 0, "first data row never negative");

    // One less than the table's limit, because column 0 holds the line number and not a field.
    std::array<std::string_view, TextTable::kMaxColumns - 1> fields;
    std::string scratch;
    std::string unquoted;
    std::size_t start = 0;
    // The test is <= so that an empty text, or one ending in a break, still gives a last empty
    // line. CR and LF each end a line here: "a\r\nb" gives "a", "" and "b".
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const int kept = TextTable::splitLine(line, shape.delimiter, fields, unquoted);
        check(kept >= 0 && kept <= int(fields.size()), "fields fit the preview");
        for (int i = 0; i < kept; ++i) {
            const std::string_view field = fields[std::size_t(i)];
            const auto within = [&field](std::string_view whole) {
                return field.data() >= whole.data()
                    && field.data() + field.size() <= whole.data() + whole.size();
            };
            // Quotes taken out make a text of its own, never longer than the line.
            check(field.empty() || within(line) || within(unquoted), "a field is part of its line");
            check(field.size() <= line.size(), "a field no longer than its line");
            check(TextTable::trimmed(field) == field, "fields are trimmed");
            const std::string_view cell = TextTable::cellText(field, scratch);
            // Equal sizes mean that a break inside a field may be replaced by another character
            // but not dropped.
            check(cell.size() == field.size() && !holdsBreak(cell), "cells hold no breaks");
        }
        start = end + 1;
    }
    checkOkay(in, text, shape);
    return 0;
}
