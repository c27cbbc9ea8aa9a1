// Whole coordinate list files through the reader into a table and back
// through the writer. Property: every cell text (none holds a tab or a line
// break) survives Save Long-Latitude and a second open unchanged, and the
// table keeps one numbered, checked row per line that is not blank (none for
// a file that is no list).
#include "CoordinateList.h"
#include "CoordinateListFile.h"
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
HeaderLayout open(ListboxModel &table, const QByteArray &bytes, int &dataLines)
{
    clearEntryTable(table);
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    const ListText list(bytes);
    const HeaderLayout layout = list.layout();
    Korvane::utmZone = {0, 0, 15};
    ReadState state = list.startState();
    if (layout.asksZone)
        state.zoneInForce = {CoordinateText::Status::Ok, {0, 33, 15}};
    LineSplitter lines = list.dataLines();
    dataLines = 0;
    for (LineSplitter count = lines; !count.atEnd();) {
        const std::string_view line = count.next();
        dataLines += line.find_first_not_of(" \t") != std::string_view::npos;
    }
    if (list.refused() || layout.kind == InputKind::Unknown)
        dataLines = 0;
    readDataLines(table, lines, layout, state);
    return layout;
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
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

    int dataLines = 0;
    const HeaderLayout layout =
        open(*first, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), dataLines);
    const int rows = first->rowCount();
    check(rows == dataLines && Korvane::npts == rows, "one counted row per line that is not blank");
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
    int savedLines = 0;
    check(open(*second, saved, savedLines).kind == InputKind::LL, "saved list reads as geographic");
    // Rows without longitude and latitude save as blank lines, which are no
    // points; every other row comes back. Geographic input is recomputed from
    // the same texts in the same state, so all five columns agree; otherwise
    // the saved longitude and latitude.
    const int lastColumn = layout.kind == InputKind::LL ? 5 : 2;
    int back = 0;
    for (int row = 0; row < rows; ++row) {
        if (blank(first->cellUtf8(row, 1)) && blank(first->cellUtf8(row, 2)))
            continue;
        check(back < second->rowCount(), "row comes back after a save and open");
        for (int column = 1; column <= lastColumn; ++column)
            check(first->cellUtf8(row, column) == second->cellUtf8(back, column),
                  "cell text survives a save and open");
        ++back;
    }
    check(back == second->rowCount(), "no row more after a save and open");
    return 0;
}
