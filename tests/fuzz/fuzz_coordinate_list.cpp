// Whole coordinate list files through the reader into a table and back
// through the writer. Property: every cell text (none holds a tab or a line
// break) survives Save Long-Latitude and a second open unchanged, and the
// table keeps one numbered, checked row per line.
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using namespace CoordinateList;

// File > Open without its prompts: WGS 84, variable zones, and zone 33 given
// where the list asks for one.
HeaderLayout open(ListboxModel &table, const QByteArray &bytes)
{
    clearEntryTable(table);
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    const QByteArray text = decodeToUtf8(bytes);
    LineSplitter lines(std::string_view(text.constData(), std::size_t(text.size())));
    const std::string_view header = lines.next();
    const HeaderLayout layout =
        recognizeHeader(QString::fromUtf8(header.data(), qsizetype(header.size())));
    Korvane::utmZone = {0, layout.asksZone ? 33 : 0, 15};
    readDataLines(table, lines, layout);
    return layout;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ListboxModel *first = [] {
        auto *model = new ListboxModel;
        model->setColumns(6);
        return model;
    }();
    static ListboxModel *second = [] {
        auto *model = new ListboxModel;
        model->setColumns(6);
        return model;
    }();

    const HeaderLayout layout =
        open(*first, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const int rows = first->rowCount();
    check(rows >= 1 && Korvane::npts == rows, "one counted row per line");
    for (int row = 0; row < rows; ++row) {
        check(first->cellCheck(row, 0), "every row checked");
        check(first->cellUtf8(row, 0) == rowNumberText(row + 1).toStdString(), "rows numbered");
        for (int column = 1; column < 6; ++column) {
            const std::string_view cell = first->cellUtf8(row, column);
            check(cell.find_first_of("\t\r\n") == std::string_view::npos, "no tab or line break in a cell");
            check(isValidUtf8(cell), "cells hold UTF-8");
        }
    }

    QByteArray saved;
    {
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        const WriteResult result = writeEntryTable(out, *first, SaveMode::LL);
        check(result.written && result.skipped == 0, "saved whole");
    }
    check(open(*second, saved).kind == InputKind::LL, "saved list reads as geographic");
    check(second->rowCount() == rows, "same row count after a save and open");
    // Geographic input is recomputed from the same texts in the same state,
    // so all five columns agree; otherwise the saved longitude and latitude.
    const int lastColumn = layout.kind == InputKind::LL ? 5 : 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column <= lastColumn; ++column)
            check(first->cellUtf8(row, column) == second->cellUtf8(row, column),
                  "cell text survives a save and open");
    }
    return 0;
}
