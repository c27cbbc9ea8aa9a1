// The zone commands and the zone map at size: "Variable" over a million rows
// of the entry table against the datum pass over the same rows, and a frame
// of the zone map while its scroll bars move across a 2400 x 1200 picture
// against a bare copy of the visible part of the picture.
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Window1.h"
#include "Listbox.h"
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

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
        std::printf("entry table of %d rows: %.1f bytes per row on the heap\n", kRows,
                    double(heapInUse() - before) / kRows);
        return window;
    }();
    return *w;
}

void BM_DatumPass(benchmark::State &state)
{
    Window1 &w = tableWindow();
    for (auto _ : state)
        w.PopupMenu1_Change();
}

void BM_Variable(benchmark::State &state)
{
    Window1 &w = tableWindow();
    const std::size_t before = heapInUse();
    for (auto _ : state)
        w._UTMZoneVariable_Action();
    // What the pass leaves allocated: the rewritten cells only.
    state.counters["heap_bytes_per_row"] = (double(heapInUse()) - double(before)) / kRows;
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
        window.Canvas1->repaint();  // reads the picture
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

BENCHMARK(BM_DatumPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

// CPU time per iteration of every run, in milliseconds, for the ratios
// printed at the end (CPU time: other work on the machine does not count).
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_ms[run.benchmark_name()] =
                run.GetAdjustedCPUTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_ms.count("BM_Variable") && m_ms.count("BM_DatumPass"))
            std::printf("Variable over %d rows: %.1f ns/row = %.2fx the datum pass (%.1f ns/row)\n",
                        kRows, m_ms["BM_Variable"] * 1e6 / kRows,
                        m_ms["BM_Variable"] / m_ms["BM_DatumPass"],
                        m_ms["BM_DatumPass"] * 1e6 / kRows);
        if (m_ms.count("BM_MapFrame") && m_ms.count("BM_BareBlit"))
            std::printf("Zone map frame: %.3f ms = %.1fx a bare copy of the visible part "
                        "(%.3f ms)\n",
                        m_ms["BM_MapFrame"], m_ms["BM_MapFrame"] / m_ms["BM_BareBlit"],
                        m_ms["BM_BareBlit"]);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
