// The zone commands and the zone map at size: the datum pass, "Fixed" and
// "Variable" over a million rows of the entry table, each a change of every
// row (the datum alternates, Fixed starts from Variable and Variable from
// Fixed), on one thread and on every core in the same run, against what the
// cores give to the bare projection in that run; and a frame of the
// zone map while its scroll bars move across a 2400 x 1200 picture against a
// bare copy of the visible part of the picture.
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Window1.h"
#include "Listbox.h"
#include "NumberText.h"
#include "Parallel.h"
#include "UiServices.h"
#include "VectorState.h"
#include "WorkProgress.h"
#include "WindowScripts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 1'000'000;

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string text(double value)
{
    char buffer[kNumberTextMax];
    return std::string(buffer, numberToChars(value, buffer));
}

// A window whose entry table holds a million typed points, geographic entry.
Window1 &tableWindow()
{
    static Window1 *w = [] {
        static QuietServices quiet;
        UiServices::install(&quiet);
        auto *window = new Window1;
        Korvane::selectDatum(0);
        std::mt19937_64 random(1987);
        std::uniform_real_distribution<double> longitude(-180, 180), latitude(-80, 84);
        Listbox &list = *window->Listbox1;
        const std::size_t before = heapInUse();
        Listbox::Batch batch(list);
        for (int row = 0; row < kRows; ++row) {
            list.addRow();
            list.setCellCheck(row, 0, true);
            list.setCellUtf8(row, 0, std::to_string(row + 1));
            list.setCellUtf8(row, 1, text(longitude(random)));
            list.setCellUtf8(row, 2, text(latitude(random)));
        }
        Korvane::npts = kRows;
        window->TabPanel1->setCurrentIndex(0);
        window->_UTMZoneVariable_Action();  // every row with its UTM cells
        window->undoStack->clear();
        std::printf("entry table of %d rows: %.1f bytes per row on the heap\n", kRows,
                    double(heapInUse() - before) / kRows);
        return window;
    }();
    return *w;
}

// The one-thread run (argument 1) and the run on every core (0).
void setThreads(benchmark::State &state)
{
    Parallel::setThreads(int(state.range(0)));
    state.SetLabel(state.range(0) == 1 ? "1 thread" : std::to_string(Parallel::threads()) + " threads");
}

void rowRate(benchmark::State &state)
{
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each iteration changes the datum, so that every row is rewritten.
void BM_DatumPass(benchmark::State &state)
{
    Window1 &w = tableWindow();
    setThreads(state);
    int datum = 0;
    for (auto _ : state) {
        datum = 1 - datum;
        w.PopupMenu1->setCurrentIndex(datum);  // the pass runs on the change
        state.PauseTiming();
        w.undoStack->clear();
        state.ResumeTiming();
    }
    if (datum != 0)
        w.PopupMenu1->setCurrentIndex(0);
    w.undoStack->clear();
    Parallel::setThreads(0);
    rowRate(state);
}

// Fixed from a table in variable zones, the prompt included.
void BM_Fixed(benchmark::State &state)
{
    Window1 &w = tableWindow();
    setThreads(state);
    bool fixed = true;
    for (auto _ : state) {
        chooseFixed(w);
        state.PauseTiming();
        fixed = fixed && Korvane::FixedUTMZone;
        w._UTMZoneVariable_Action();
        w.undoStack->clear();
        state.ResumeTiming();
    }
    Parallel::setThreads(0);
    if (!fixed)
        state.SkipWithError("the zone was not fixed");
    rowRate(state);
}

// Variable from a table in a fixed zone.
void BM_Variable(benchmark::State &state)
{
    Window1 &w = tableWindow();
    setThreads(state);
    const std::size_t before = heapInUse();
    for (auto _ : state) {
        state.PauseTiming();
        chooseFixed(w);
        w.undoStack->clear();
        state.ResumeTiming();
        w._UTMZoneVariable_Action();
        state.PauseTiming();
        w.undoStack->clear();
        state.ResumeTiming();
    }
    Parallel::setThreads(0);
    rowRate(state);
    // What the passes leave allocated, once their undo steps are gone.
    state.counters["heap_bytes_per_row"] = (double(heapInUse()) - double(before)) / kRows;
}

// What the cores themselves give: the bare projection of the table's points,
// in memory written beforehand, split into pieces as a pass splits its rows,
// on one thread and on every core. Two cores of a shared machine seldom run
// twice as fast as one; a pass can scale no better than this.
void BM_BareProjection(benchmark::State &state)
{
    static const std::vector<std::array<double, 2>> points = [] {
        std::mt19937_64 random(1987);
        std::uniform_real_distribution<double> longitude(-180, 180), latitude(-80, 84);
        std::vector<std::array<double, 2>> all(kRows);
        for (auto &p : all)
            p = {longitude(random), latitude(random)};
        return all;
    }();
    std::vector<std::array<double, 2>> out(kRows, {0, 0});
    Korvane::selectDatum(0);  // as the table's passes run
    setThreads(state);
    const std::size_t pieces = Parallel::threads() > 1 ? Parallel::piecesFor(kRows, 1024) : 1;
    for (auto _ : state) {
        Parallel::forEach(pieces, [&](std::size_t i) {
            Korvane::ZoneArray zone{};
            // Runs of points prepared together, as a pass takes them.
            constexpr std::size_t kRun = 64;
            double longitude[kRun], latitude[kRun];
            Korvane::PreparedPoint prepared[kRun];
            const std::size_t end = kRows * (i + 1) / pieces;
            for (std::size_t at = kRows * i / pieces; at < end; at += kRun) {
                const std::size_t run = std::min(kRun, end - at);
                for (std::size_t j = 0; j < run; ++j) {
                    longitude[j] = points[at + j][0];
                    latitude[j] = points[at + j][1];
                }
                Korvane::prepareProjections(longitude, latitude, run, zone, prepared);
                for (std::size_t j = 0; j < run; ++j) {
                    cleanVectorState();  // as the program's conversions do
                    Korvane::ll2utm(longitude[j], latitude[j], out[at + j][0], out[at + j][1],
                                    zone, nullptr, prepared[j]);
                }
            }
        });
        benchmark::DoNotOptimize(out.data());
    }
    Parallel::setThreads(0);
    rowRate(state);
}

// The map: a 2400 x 1200 picture of fine detail (no flat areas to favour a
// codec or a blit), shown on the zone map tab at the design size.
struct Map {
    QTemporaryDir dir;
    Window1 window;
    QImage picture;

    Map()
    {
        picture = QImage(2400, 1200, QImage::Format_RGB32);
        std::mt19937 random(5);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = random() | 0xff000000u;
        }
        const QString file = dir.filePath(QStringLiteral("UTMzones.png"));
        picture.save(file);
        window.UTMzonesFile = file;
        window.show();
        window.TabPanel1->setCurrentIndex(2);
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()
                 && window.Canvas1->isVisible())
               && waited.elapsed() < 5000)
            QApplication::processEvents();
        window.Canvas1->repaint();  // reads the picture, which the window keeps
        // The map lives to the end of the process, which no destructor sees.
        dir.remove();
    }
};

Map &map()
{
    static Map *m = new Map;
    return *m;
}

void BM_MapFrame(benchmark::State &state)
{
    Map &m = map();
    int step = 0;
    for (auto _ : state) {
        // Dragging both thumbs back and forth; each frame a new place.
        const int value = step % 200 < 100 ? step % 100 : 100 - step % 100;
        m.window.ScrollBarx->setValue(value);
        m.window.ScrollBarY->setValue((value * 7) % 101);
        m.window.Canvas1->repaint();
        ++step;
    }
    // Every frame must have been drawn at its place.
    if (m.window.shiftX != -(std::int64_t(m.window.ScrollBarx->value()) * 1653 / 100))
        state.SkipWithError("the canvas was not painted");
}

// The floor: copying the visible part of the picture into an image of the
// canvas's size.
void BM_BareBlit(benchmark::State &state)
{
    Map &m = map();
    QImage target(m.window.Canvas1->size(), QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        QPainter g(&target);
        g.drawImage(QPoint(-(step % 1600), -(step % 600)), m.picture);
        ++step;
    }
    benchmark::DoNotOptimize(target.bits());
}

BENCHMARK(BM_BareProjection)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DatumPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Fixed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_Variable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BareBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

// Wall and CPU time per iteration of every run, in milliseconds, for the
// ratios printed at the end: each pass on every core against the same pass
// on one thread.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_ms[run.benchmark_name()] = run.GetAdjustedCPUTime() * 1e3 / unit;
            m_wall[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 / unit;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string bareOne = named("BM_BareProjection/1/");
        const std::string bareAll = named("BM_BareProjection/0/");
        const double scaling =
            bareOne.empty() || bareAll.empty() ? 0 : m_wall[bareAll] / m_wall[bareOne];
        for (const char *pass : {"BM_BareProjection", "BM_DatumPass", "BM_Fixed", "BM_Variable"}) {
            const std::string one = named(std::string(pass) + "/1/");
            const std::string all = named(std::string(pass) + "/0/");
            if (one.empty() || all.empty())
                continue;
            std::printf("%-15s over %d rows: %6.1f ms wall (%6.1f ms CPU) on %d threads = %.2fx "
                        "the wall time on one thread (%6.1f ms wall, %6.1f ms CPU)\n",
                        pass + 3, kRows, m_wall[all], m_ms[all], Parallel::threads(),
                        m_wall[all] / m_wall[one], m_wall[one], m_ms[one]);
            if (scaling > 0 && one != bareOne)
                std::printf("%-15s floor on every core, its one-thread time x the bare "
                            "projection's ratio: %6.1f ms; the pass takes %.2fx that\n",
                            "", m_wall[one] * scaling, m_wall[all] / (m_wall[one] * scaling));
        }
        if (m_ms.count("BM_MapFrame") && m_ms.count("BM_BareBlit"))
            std::printf("Zone map frame: %.3f ms = %.1fx a bare copy of the visible part "
                        "(%.3f ms)\n",
                        m_ms["BM_MapFrame"], m_ms["BM_MapFrame"] / m_ms["BM_BareBlit"],
                        m_ms["BM_BareBlit"]);
    }

private:
    // The run whose name starts so ("BM_Fixed/1/process_time/real_time").
    std::string named(const std::string &start) const
    {
        const auto it = m_wall.lower_bound(start);
        return it != m_wall.end() && it->first.rfind(start, 0) == 0 ? it->first : std::string();
    }

    std::map<std::string, double> m_ms, m_wall;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
