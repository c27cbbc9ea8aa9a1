// Coordinate list files at a million lines: File > Open through the real
// handler into the real entry table, Save Table through the real writer, each
// against a reference measured in the same run.
//
//   floor        read, split, parse, convert and format every line, no table
//   bare write   the same texts joined by tabs and written to a file
//
// The ratios and the table's memory per row are printed at the end.
#include "GuiBenchMain.h"
#include "ListFloor.h"
#include "SampleLists.h"
#include "WindowScripts.h"
#include "MenuBar1.h"
#include "CoordinateList.h"
#include "Korvane.h"
#include "Window1.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kLines = 1'000'000;

struct Setup {
    QTemporaryDir dir;
    QString geographicPath;
    QString utmPath;
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<Window1> window;
    double bytesPerRow = 0;
    double heapPerRow = 0;
};
Setup *setup = nullptr;

QString writeList(const QString &path, bool utm) { return writeSampleList(path, kLines, utm); }

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void openList(const QString &path)
{
    setup->ui->openAnswers << path;
    if (!setup->window->_FileOpen_Action())
        qFatal("open failed");
}

// The first open of each list kind and the last (warm: the memory of the
// rows it replaced is there to be reused), in seconds.
std::map<bool, std::pair<double, double>> openFirstAndWarm;

void BM_Open(benchmark::State &state, bool utm)
{
    const QString path = utm ? setup->utmPath : setup->geographicPath;
    bool first = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        openList(path);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto &[firstTime, warm] = openFirstAndWarm[utm];
        if (std::exchange(first, false))
            firstTime = took;
        warm = took;
    }
    state.counters["rows"] = double(setup->window->Listbox1->rowCount());
    state.SetItemsProcessed(state.iterations() * kLines);
}

// What any reader must do, and nothing more (ListFloor.h): the same file
// read, decoded, split, its numbers parsed, converted and formatted; no table.
void BM_Floor(benchmark::State &state, bool utm)
{
    const QString path = utm ? setup->utmPath : setup->geographicPath;
    for (auto _ : state)
        benchmark::DoNotOptimize(listFloor(path));
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_SaveTable(benchmark::State &state)
{
    openList(setup->geographicPath);
    const QString out = setup->dir.filePath(QStringLiteral("saved.txt"));
    for (auto _ : state) {
        setup->ui->saveAnswers << out;
        setup->window->_FileSaveTable_Action();
    }
    if (!setup->ui->messages.isEmpty())
        qFatal("save reported: %s", qPrintable(setup->ui->messages.join(u'|')));
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same texts, held compactly outside any widget, joined and written;
// `atomic` writes through QSaveFile, whose commit flushes the file to disk.
void BM_BareWrite(benchmark::State &state, bool atomic)
{
    using namespace CoordinateList;
    openList(setup->geographicPath);
    const Listbox &table = *setup->window->Listbox1;
    std::string texts;
    std::vector<std::uint32_t> ends;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 1; column <= 5; ++column) {
            texts += table.cellUtf8(row, column);
            ends.push_back(std::uint32_t(texts.size()));
        }
    }
    const QString out = setup->dir.filePath(QStringLiteral("bare.txt"));
    for (auto _ : state) {
        std::unique_ptr<QFileDevice> file;
        if (atomic)
            file = std::make_unique<QSaveFile>(out);
        else
            file = std::make_unique<QFile>(out);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write");
        std::string buffer;
        appendLine(buffer, headerLine(SaveMode::All));
        std::array<std::string_view, 5> fields;
        std::uint32_t start = 0;
        for (std::size_t i = 0; i < ends.size(); i += 5) {
            for (std::size_t c = 0; c < 5; ++c) {
                fields[c] = std::string_view(texts).substr(start, ends[i + c] - start);
                start = ends[i + c];
            }
            appendLine(buffer, fields);
            if (buffer.size() >= (1u << 20)) {
                file->write(buffer.data(), qint64(buffer.size()));
                buffer.clear();
            }
        }
        file->write(buffer.data(), qint64(buffer.size()));
        if (atomic)
            static_cast<QSaveFile &>(*file).commit();
        else
            file->close();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_TableMemory(benchmark::State &state)
{
    Listbox &table = *setup->window->Listbox1;
    for (auto _ : state) {
        state.PauseTiming();
        table.deleteAllRows();
        malloc_trim(0);
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        openList(setup->geographicPath);
        state.PauseTiming();
        // What the rows' store holds (blocks of 256 KiB and more are mapped,
        // which the heap figures do not see), and the heap's growth besides.
        const std::size_t stored = table.tableModel().rows().bytes();
        setup->bytesPerRow = double(stored) / table.rowCount();
        setup->heapPerRow = double(heapInUse() - before) / table.rowCount();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = setup->bytesPerRow;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup s;
    setup = &s;
    s.geographicPath = writeList(s.dir.filePath(QStringLiteral("geographic.txt")), false);
    s.utmPath = writeList(s.dir.filePath(QStringLiteral("utm.txt")), true);
    s.ui = std::make_unique<ScriptedUiServices>();
    s.window = std::make_unique<Window1>(createMenuBar1());
    Korvane::selectDatum(0);
    DatumAnswerer answerer;
    app.installEventFilter(&answerer);

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Open/geographic", BM_Open, false)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Floor/geographic", BM_Floor, false)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Open/utm", BM_Open, true)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Floor/utm", BM_Floor, true)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("SaveTable", BM_SaveTable)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("BareWrite", BM_BareWrite, false)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("BareWrite/QSaveFile", BM_BareWrite, true)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("TableMemory", BM_TableMemory)->Unit(ms)->Iterations(1);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const char *name, const char *over, const char *reference) {
        const auto a = reporter.seconds.find(over), b = reporter.seconds.find(reference);
        if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("%-28s %.2fx  (%.0f ms / %.0f ms)\n", name, a->second / b->second,
                        a->second * 1e3, b->second * 1e3);
    };
    std::printf("\n");
    ratio("Open geographic / floor", "Open/geographic/iterations:3", "Floor/geographic/iterations:3");
    ratio("Open UTM / floor", "Open/utm/iterations:3", "Floor/utm/iterations:3");
    for (const auto &[utm, times] : openFirstAndWarm) {
        // The geographic list opens first in this process: its first open is
        // the one a user's first File > Open makes.
        const auto floor = reporter.seconds.find(utm ? "Floor/utm/iterations:3"
                                                     : "Floor/geographic/iterations:3");
        if (floor != reporter.seconds.end())
            std::printf("%-28s first %.0f ms wall (%.2fx the floor), warm %.0f ms (%.2fx)\n",
                        utm ? "Open UTM" : "Open geographic", times.first * 1e3,
                        times.first / floor->second, times.second * 1e3,
                        times.second / floor->second);
    }
    ratio("Save Table / bare write", "SaveTable/iterations:3", "BareWrite/iterations:3");
    ratio("Save Table / bare QSaveFile", "SaveTable/iterations:3", "BareWrite/QSaveFile/iterations:3");
    if (s.bytesPerRow > 0)
        std::printf("%-28s %.1f bytes per row held by its rows (records and index); the heap, "
                    "which holds the index, grew by %.1f per row (geographic list, 6 columns)\n",
                    "Entry table memory", s.bytesPerRow, s.heapPerRow);

    s.window.reset();
    benchmark::Shutdown();
    return 0;
}
