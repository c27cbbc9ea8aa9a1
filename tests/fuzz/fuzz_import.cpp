// The import's text side with any bytes: the first pass, splitting, cell
// texts and the Parsed File layout keep their promises whatever the file holds.
#include "TextTable.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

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

void checkLayout(FuzzedDataProvider &in)
{
    using TextTable::ParsedLayout;
    const int previewColumns = in.ConsumeIntegralInRange(0, TextTable::kMaxColumns);
    const auto p = in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>()
                                    : in.ConsumeIntegralInRange<std::int64_t>(-2, 62);
    const auto q = in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>()
                                    : in.ConsumeIntegralInRange<std::int64_t>(-2, 62);
    const auto kind = in.ConsumeBool() ? TextTable::Kind::Geographic : TextTable::Kind::Utm;
    const ParsedLayout layout = TextTable::parsedLayout(previewColumns, p, q, kind);

    const int m = std::max(previewColumns, 1);
    std::array<int, TextTable::kMaxColumns> seen{};
    for (int source : layout.source) {
        check(source >= ParsedLayout::kComputed3 && source < m, "layout source in range");
        if (source >= 0)
            ++seen[std::size_t(source)];
    }
    const auto inPreview = [m](std::int64_t c) { return c >= 0 && c < m ? int(c) : 0; };
    for (int j = 1; j < m; ++j) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    checkLayout(in);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::string_view text(bytes);

    const TextTable::TableShape shape = TextTable::scanTable(text);
    check(shape.nFields >= 0 && shape.nFields <= TextTable::kMaxColumns, "nFields capped");
    check(!shape.capped || shape.nFields == TextTable::kMaxColumns, "capped means full width");
    check(TextTable::firstDataRow(text) >= 0, "first data row never negative");

    std::array<std::string_view, TextTable::kMaxColumns - 1> fields;
    std::string scratch;
    std::string unquoted;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const int kept = TextTable::splitLine(line, shape.delimiter, fields, unquoted);
        check(kept >= 0 && kept <= int(fields.size()), "fields fit the preview");
        for (int i = 0; i < kept; ++i) {
            const std::string_view field = fields[std::size_t(i)];
            check(field.empty() || (field.data() >= line.data()
                                    && field.data() + field.size() <= line.data() + line.size()),
                  "a field is part of its line");
            check(TextTable::trimmed(field) == field, "fields are trimmed");
            const std::string_view cell = TextTable::cellText(field, scratch);
            check(cell.size() == field.size() && !holdsBreak(cell), "cells hold no breaks");
        }
        start = end + 1;
    }
    return 0;
}
