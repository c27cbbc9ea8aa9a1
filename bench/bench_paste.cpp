// Edit > Paste of 100,000 lines into the entry table, geographic and UTM,
// against the coordinate list reader filling the same rows from the same text
// in the same run; and Edit > Copy of the whole table.
#include "GuiBenchMain.h"
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "Listbox.h"
#include "NumberText.h"
#include "Window1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QRadioButton>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Times each operation on one shared window and the shared Korvane state, so the order of steps
// matters. paste() and reader() empty the table with the clock stopped, run one operation per
// iteration and check the row count once, after the loop. lines() makes the input texts before a
// loop starts, and record() turns the measured time into a cost per row. Ratios collects those
// costs as runs are reported and prints each paste against its reader when all have ended; the
// copy enters no ratio.
constexpr int kLines = 100'000;

std::string text(double value)
{
    char buffer[kNumberTextMax];
    return std::string(buffer, std::size_t(numberToChars(value, buffer)));
}

// Lines as a spreadsheet copies them: "longitude<TAB>latitude" or
// "zone<TAB>easting<TAB>northing", random points between 80°S and 84°N.
const std::string &lines(bool utm)
{
    // Both texts are built on the first call, whichever one is asked for, so that later calls only
    // fetch them. Each build starts from the same seed, so line n holds the same point in both
    // texts. Datum 0 is selected first because the UTM figures come from ll2utm(), which works
    // under the Korvane state in force.
    static const auto make = [](bool asUtm) {
        Korvane::selectDatum(0);
        std::mt19937_64 random(1987);
        std::uniform_real_distribution<double> longitude(-180, 180), latitude(-80, 84);
        std::string out;
        for (int i = 0; i < kLines; ++i) {
            const double lon = longitude(random), lat = latitude(random);
            if (asUtm) {
                Korvane::ZoneArray zone{};
                double easting = 0, northing = 0;
                Korvane::ll2utm(lon, lat, easting, northing, zone);
                out += std::to_string(Korvane::signedZone(zone[1], lat)) + '\t' + text(easting)
                       + '\t' + text(northing) + '\n';
            } else {
                out += text(lon) + '\t' + text(lat) + '\n';
            }
        }
        return out;
    };
    static const std::string geographic = make(false), utmLines = make(true);
    return utm ? utmLines : geographic;
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks covers blocks carved from malloc's arenas, hblkhd those mapped on their own. Large
    // allocations usually go the second way, so a big row buffer would be missed without the
    // second term.
    return info.uordblks + info.hblkhd;
}

Window1 &window()
{
    // Built on first use, because a widget needs the QApplication to exist, and left undeleted, so
    // its destructor does not run after the application has gone.
    static Window1 *w = [] {
        auto *made = new Window1;
        made->show();  // the view follows the table as it would on screen
        return made;
    }();
    return *w;
}

void record(benchmark::State &state)
{
    // A rate divides the count by the measured seconds, and the inversion turns that into seconds
    // per row: 10 iterations taking 0.5 s give 0.5 / 1,000,000 = 5e-7, or 500 ns. Call this after
    // the loop, when iterations() is the full count.
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations()) * kLines,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole command: the clipboard's text, its lines, the rows and their
// conversions, the view told once.
void paste(benchmark::State &state, bool utm)
{
    Window1 &w = window();
    (utm ? w.RadioButton2 : w.RadioButton1)->setChecked(true);
    QGuiApplication::clipboard()->setText(QString::fromStdString(lines(utm)));
    Listbox &list = *w.Listbox1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearEntryTable(list.tableModel());
        // Read after the clearing, so the difference below is what this paste added and still
        // holds. Each iteration overwrites bytes, so the last one is reported.
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        list.pasteRows();
        state.PauseTiming();
        bytes = heapInUse() - before;
        state.ResumeTiming();
    }
    // The table's rows and Korvane's point count are kept separately, so both must match the
    // number of lines.
    if (list.rowCount() != kLines || Korvane::npts != kLines)
        state.SkipWithError("the paste did not add one row per line");
    state.counters["heap_bytes_per_row"] = double(bytes) / kLines;
    record(state);
}

// The reference: File > Open's reading of the same lines into the same table.
void reader(benchmark::State &state, bool utm)
{
    Window1 &w = window();
    const std::string &text = lines(utm);
    CoordinateList::HeaderLayout layout;
    layout.kind = utm ? CoordinateList::InputKind::UTM : CoordinateList::InputKind::LL;
    layout.zoneFirst = true;
    Listbox &list = *w.Listbox1;
    for (auto _ : state) {
        state.PauseTiming();
        clearEntryTable(list.tableModel());
        Korvane::utmZone[1] = 0;
        state.ResumeTiming();
        // Splitting is timed together with reading, since a paste also has to find its lines. A
        // new splitter and read state make every iteration start at the first line.
        CoordinateList::LineSplitter splitter(text);
        CoordinateList::ReadState read;
        read.zoneInForce = {CoordinateText::Status::Ok, {0, 0, 15}};
        CoordinateList::readDataLines(list.tableModel(), splitter, layout, read);
    }
    if (list.rowCount() != kLines)
        state.SkipWithError("the reader did not add one row per line");
    record(state);
}

void BM_PasteGeographic(benchmark::State &state) { paste(state, false); }
void BM_ReaderGeographic(benchmark::State &state) { reader(state, false); }
void BM_PasteUtm(benchmark::State &state) { paste(state, true); }
void BM_ReaderUtm(benchmark::State &state) { reader(state, true); }

void BM_CopyAll(benchmark::State &state)
{
    Window1 &w = window();
    Listbox &list = *w.Listbox1;
    clearEntryTable(list.tableModel());
    // Geographic lines into a table entered as geographic, after the UTM
    // paste: else none would read, and their message would wait for an answer.
    w.RadioButton1->setChecked(true);
    QGuiApplication::clipboard()->setText(QString::fromStdString(lines(false)));
    list.pasteRows();
    list.selectAllRows();
    for (auto _ : state)
        list.copyRows();
    if (QGuiApplication::clipboard()->text().count(u'\n') != kLines)
        state.SkipWithError("the copy did not hold one line per row");
    record(state);
}

BENCHMARK(BM_ReaderGeographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteGeographic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderUtm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteUtm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // A run stopped by SkipWithError carries no counters, so its name gets no entry here.
            const auto it = run.counters.find("ns_per_row");
            if (it != run.counters.end())
                m_ns[run.benchmark_name()] = it->second.value * 1e9;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The counter was stored in nanoseconds, so 500 ns per row times 100,000 rows times 1e-6
        // prints as 50 ms.
        auto ratio = [this](const char *a, const char *b) {
            std::printf("%-20s %7.1f ns/row, %6.1f ms per %d lines = %5.2fx %s\n", a, m_ns[a],
                        m_ns[a] * kLines * 1e-6, kLines, m_ns[a] / m_ns[b], b);
        };
        ratio("BM_PasteGeographic", "BM_ReaderGeographic");
        ratio("BM_PasteUtm", "BM_ReaderUtm");
    }

private:
    std::map<std::string, double> m_ns;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
