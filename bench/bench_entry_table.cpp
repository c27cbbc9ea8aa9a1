// A datum change over a million rows of the entry table, geographic and UTM,
// on one thread, against the bare projections and against the same
// conversions reading and writing plain strings instead of cells, measured in
// the same run (bench_zones times the pass on every core).
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Window1.h"
#include "Listbox.h"
#include "NumberText.h"
#include "Parallel.h"
#include "VectorState.h"
#include "WindowScripts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QUndoStack>

#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1'000'000;

// One position in both forms: the UTM fields are computed from longitude and latitude under datum
// 0, so either half can serve as the input of a conversion.
struct Point {
    double longitude, latitude;
    std::int64_t zone;
    double easting, northing;
};

// Built on the first call and shared read-only afterwards. The benchmarks call it ahead of their
// timed loops, so the million conversions that build it are not measured.
const std::vector<Point> &points()
{
    static const std::vector<Point> all = [] {
        // The datum is selected state, not an argument of ll2utm, so it has to be set before the
        // loop below converts anything.
        Korvane::selectDatum(0);
        // A fixed seed gives the same points on every run with the same standard library, which
        // keeps runs comparable.
        std::mt19937_64 random(1987);
        // The latitudes span the band that UTM covers, 80 degrees south to 84 north.
        std::uniform_real_distribution<double> longitude(-180, 180), latitude(-80, 84);
        std::vector<Point> result(kRows);
        for (Point &p : result) {
            p.longitude = longitude(random);
            p.latitude = latitude(random);
            Korvane::ZoneArray zone{};
            Korvane::ll2utm(p.longitude, p.latitude, p.easting, p.northing, zone);
            // ll2utm leaves the zone number in zone[1]. Combined with the latitude it becomes the
            // signed zone that column 3 of the table holds and that zoneArrayFromSigned takes back
            // for the inverse.
            p.zone = Korvane::signedZone(zone[1], p.latitude);
        }
        return result;
    }();
    return all;
}

// numberToChars returns the length it wrote, and the string is built from pointer and length, so
// the buffer needs no terminator.
std::string text(double value)
{
    char buffer[kNumberTextMax];
    return std::string(buffer, numberToChars(value, buffer));
}

// Large allocations are mapped on their own by malloc and counted in hblkhd, not in uordblks, so
// both are added. One reading means little here; callers subtract two.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The window with its table filled by the program's own cell writes.
Window1 &window(bool utm)
{
    // One window serves all the table benchmarks and is kept until the process ends. filledAs
    // starts at -1, which matches neither 0 (geographic) nor 1 (UTM), so the first call always
    // fills the table.
    static Window1 *w = nullptr;
    static int filledAs = -1;
    if (!w) {
        static QuietServices quiet;  // the pass timed without its dialog
        UiServices::install(&quiet);
        w = new Window1;
    }
    // Refilled only when the kind changes, since the source columns of one kind are the result
    // columns of the other. cellsOnly writes just the result columns, so the next benchmark of the
    // same kind still finds its input texts.
    if (filledAs != int(utm)) {
        Listbox &list = *w->Listbox1;
        list.deleteAllRows();
        // Read after the old rows are gone, so that the difference printed below covers the new
        // rows alone.
        const std::size_t before = heapInUse();
        {
            // The inner braces end the batch before the heap is read again and before the
            // selection is set.
            Listbox::Batch batch(list);
            for (const Point &p : points()) {
                list.addRow();
                const int row = list.rowCount() - 1;
                list.setCellCheck(row, 0, true);
                list.setCellUtf8(row, 0, std::to_string(row + 1));
                list.setCellUtf8(row, 1, text(p.longitude));
                list.setCellUtf8(row, 2, text(p.latitude));
                list.setCellUtf8(row, 3, std::to_string(p.zone));
                list.setCellUtf8(row, 4, text(p.easting));
                list.setCellUtf8(row, 5, text(p.northing));
            }
        }
        std::printf("table of %d rows: %.1f bytes per row on the heap\n", kRows,
                    double(heapInUse() - before) / kRows);
        // The cells were written directly, so the program's point count is set here to match them.
        Korvane::npts = kRows;
        // A selected row and a current cell, which the pass keeps.
        list.setSelected(kRows / 2, true);
        // NoUpdate moves the current cell without touching the selection made just above.
        list.selectionModel()->setCurrentIndex(list.model()->index(kRows / 2, 1),
                                               QItemSelectionModel::NoUpdate);
        (utm ? w->RadioButton2 : w->RadioButton1)->setChecked(true);
        filledAs = int(utm);
    }
    return *w;
}

// Seconds per row, turned into ns for the ratios.
void record(benchmark::State &state)
{
    // The rate is rows per second and kInvert turns it into seconds per row: 2 iterations in 0.5 s
    // are 2,000,000 rows, a rate of 4,000,000, inverted 2.5e-7 s, or 250 ns. The seconds are wall
    // time for benchmarks registered with UseRealTime and CPU time for the others.
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The projections as a pass takes them: a run of points prepared together,
// then each converted.
constexpr int kRun = 64;
// The loops step by kRun and have no code for a shorter last run, so a remainder would read past
// the end of the vectors. As it stands there are 1,000,000 / 64 = 15,625 full runs.
static_assert(kRows % kRun == 0);

void BM_BareForward(benchmark::State &state)
{
    const auto &all = points();
    std::vector<double> longitudes, latitudes;
    for (const Point &p : all) {
        longitudes.push_back(p.longitude);
        latitudes.push_back(p.latitude);
    }
    Korvane::PreparedPoint prepared[kRun];
    for (auto _ : state) {
        Korvane::ZoneArray zone{};
        double sum = 0;
        for (int at = 0; at < kRows; at += kRun) {
            // prepared[i] belongs to point at + i, so both loops must index alike: with at = 64,
            // prepared[3] goes with point 67.
            Korvane::prepareProjections(&longitudes[at], &latitudes[at], kRun, zone, prepared);
            for (int i = 0; i < kRun; ++i) {
                double easting, northing;
                cleanVectorState();  // as the program's conversions do
                Korvane::ll2utm(longitudes[at + i], latitudes[at + i], easting, northing, zone,
                                nullptr, prepared[i]);
                sum += easting + northing;
            }
        }
        // The sum uses every result and is handed to the library, so the compiler cannot drop the
        // conversions as unused.
        benchmark::DoNotOptimize(sum);
    }
    record(state);
}

void BM_BareInverse(benchmark::State &state)
{
    const auto &all = points();
    std::vector<Korvane::ZoneArray> zones;
    std::vector<double> eastings, northings;
    for (const Point &p : all) {
        Korvane::ZoneArray zone = Korvane::zoneArrayFromSigned(p.zone);
        zone[1] = Korvane::zoneNumber(p.zone);
        zones.push_back(zone);
        eastings.push_back(p.easting);
        northings.push_back(p.northing);
    }
    Korvane::PreparedInverse prepared[kRun];
    for (auto _ : state) {
        double sum = 0;
        for (int at = 0; at < kRows; at += kRun) {
            // Here each point brings its own zone array, so zones runs parallel to the eastings
            // and northings, where the forward direction passes a single array along.
            Korvane::prepareInverses(&eastings[at], &northings[at], &zones[at], kRun, prepared);
            for (int i = 0; i < kRun; ++i) {
                double longitude, latitude;
                cleanVectorState();
                Korvane::utm2ll(eastings[at + i], northings[at + i], longitude, latitude,
                                zones[at + i], prepared[i]);
                sum += longitude + latitude;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    record(state);
}

// The floor: the same conversions reading texts and writing texts, no table.
void BM_StringsForward(benchmark::State &state)
{
    const auto &all = points();
    // Three texts per row, zone, easting and northing, so row 2 owns entries 6 to 8. The strings
    // are created once and assigned again in each iteration.
    std::vector<std::string> longitudes, latitudes, out(3 * kRows);
    for (const Point &p : all) {
        longitudes.push_back(text(p.longitude));
        latitudes.push_back(text(p.latitude));
    }
    double longitude[kRun], latitude[kRun];
    Korvane::PreparedPoint prepared[kRun];
    for (auto _ : state) {
        Korvane::ZoneArray zone{};
        for (int at = 0; at < kRows; at += kRun) {
            for (int i = 0; i < kRun; ++i) {
                // A whole run is parsed before anything is projected, because the preparation
                // takes its 64 points together.
                longitude[i] = textToNumber(longitudes[at + i]);
                latitude[i] = textToNumber(latitudes[at + i]);
            }
            Korvane::prepareProjections(longitude, latitude, kRun, zone, prepared);
            for (int i = 0; i < kRun; ++i) {
                double easting, northing;
                cleanVectorState();
                Korvane::ll2utm(longitude[i], latitude[i], easting, northing, zone, nullptr,
                                prepared[i]);
                // zone is shared by the whole run and ll2utm rewrites it, so this point's number
                // must be read before the next conversion.
                out[3 * (at + i)] = std::to_string(Korvane::signedZone(zone[1], latitude[i]));
                out[3 * (at + i) + 1] = text(easting);
                out[3 * (at + i) + 2] = text(northing);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    record(state);
}

void BM_StringsInverse(benchmark::State &state)
{
    const auto &all = points();
    // Two texts per row here, longitude and latitude, so row 2 owns entries 4 and 5.
    std::vector<std::string> zones, eastings, northings, out(2 * kRows);
    for (const Point &p : all) {
        zones.push_back(std::to_string(p.zone));
        eastings.push_back(text(p.easting));
        northings.push_back(text(p.northing));
    }
    Korvane::ZoneArray zone[kRun];
    double easting[kRun], northing[kRun];
    Korvane::PreparedInverse prepared[kRun];
    for (auto _ : state) {
        for (int at = 0; at < kRows; at += kRun) {
            for (int i = 0; i < kRun; ++i) {
                // The zone goes from text to double to integer, so "33" is read as 33.0, cut to 33
                // and then spread into a zone array.
                zone[i] = Korvane::zoneArrayFromSigned(
                    Korvane::truncateToInt64(textToNumber(zones[at + i])));
                easting[i] = textToNumber(eastings[at + i]);
                northing[i] = textToNumber(northings[at + i]);
            }
            Korvane::prepareInverses(easting, northing, zone, kRun, prepared);
            for (int i = 0; i < kRun; ++i) {
                double longitude = 0, latitude = 0;
                cleanVectorState();
                Korvane::utm2ll(easting[i], northing[i], longitude, latitude, zone[i],
                                prepared[i]);
                out[2 * (at + i)] = text(longitude);
                out[2 * (at + i) + 1] = text(latitude);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    record(state);
}

// Reading and writing the cells of a pass, with no projection between.
void cellsOnly(benchmark::State &state, bool utm)
{
    // Fetched ahead of the timed loop, since this call may fill the whole table.
    Listbox &list = *window(utm).Listbox1;
    // One buffer per number, because the views passed to setCellsUtf8 point into them and a shared
    // buffer would be overwritten before the call.
    char a[kNumberTextMax], b[kNumberTextMax], c[kNumberTextMax];
    // In view(a, numberToChars(x, a)) the arguments are evaluated first, so the buffer is already
    // filled when the view over it is made.
    auto view = [](const char *text, int size) { return std::string_view(text, std::size_t(size)); };
    for (auto _ : state) {
        Listbox::Batch batch(list);
        for (int row = 0; row < kRows; ++row) {
            if (utm) {
                // Three cells read and two written, the reverse of the geographic branch. Simple
                // arithmetic ties the output to the cells read: easting 500000 in zone 33 gives
                // about 5 + 33 = 38.
                const double zone = textToNumber(list.cellUtf8(row, 3));
                const double easting = textToNumber(list.cellUtf8(row, 4));
                const double northing = textToNumber(list.cellUtf8(row, 5));
                list.setCellsUtf8(row, 1, {view(a, numberToChars(easting * 1e-5 + zone, a)),
                                           view(b, numberToChars(northing * 1e-5, b))});
            } else {
                const double longitude = textToNumber(list.cellUtf8(row, 1));
                const double latitude = textToNumber(list.cellUtf8(row, 2));
                // Longitude -79.5 and latitude 43.25 are written as -79, -795000 and 4325000.
                list.setCellsUtf8(row, 3, {view(a, numberToChars(std::trunc(longitude), a)),
                                           view(b, numberToChars(longitude * 1e4, b)),
                                           view(c, numberToChars(latitude * 1e5, c))});
            }
        }
    }
    record(state);
}

void BM_CellsOnlyGeographic(benchmark::State &state) { cellsOnly(state, false); }
void BM_CellsOnlyUtm(benchmark::State &state) { cellsOnly(state, true); }

// Each iteration changes the datum, so that every row is rewritten: on one
// thread as the floors run (argument 1), and on every core (0).
void datumChange(benchmark::State &state, bool utm)
{
    Window1 &w = window(utm);
    // Set before the label is made, which asks Parallel for the resulting thread count.
    Parallel::setThreads(int(state.range(0)));
    state.SetLabel(state.range(0) == 1 ? "1 thread"
                                       : std::to_string(Parallel::threads()) + " threads");
    for (auto _ : state) {
        // Flips between entries 0 and 1. A combo box signals only a real change of index, so
        // setting the same entry twice would time nothing. The flip relies on starting from 0 or
        // 1; from 2 it would ask for -1.
        w.PopupMenu1->setCurrentIndex(1 - w.PopupMenu1->currentIndex());  // the pass runs
        state.PauseTiming();
        // Cleared with the clock stopped, so that undo entries do not pile up over the iterations
        // and their release is not counted.
        w.undoStack->clear();
        state.ResumeTiming();
    }
    // The thread setting goes back first, then the datum. Returning to entry 0 can run the pass
    // once more, untimed, so the undo stack is cleared after it.
    Parallel::setThreads(0);
    w.PopupMenu1->setCurrentIndex(0);
    w.undoStack->clear();
    record(state);
}

void BM_DatumChangeGeographic(benchmark::State &state) { datumChange(state, false); }
void BM_DatumChangeUtm(benchmark::State &state) { datumChange(state, true); }

// The table benchmarks of one kind are registered without the other kind between them, so the
// shared table is filled once for each kind; mixing them would refill a million rows at every
// switch.
BENCHMARK(BM_BareForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsOnlyGeographic)->Unit(benchmark::kMillisecond);
// Wall time is what several threads shorten, so the rate is based on it. The CPU time is taken for
// the whole process, because the main thread's alone would miss work done on other threads.
BENCHMARK(BM_DatumChangeGeographic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BareInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsOnlyUtm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatumChangeUtm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Collects ns per row of every run for the ratios printed at the end.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Runs without the counter are skipped. The argument text is empty for benchmarks
            // registered without Arg, so the test against "0" leaves out just the datum changes on
            // every core.
            const auto it = run.counters.find("ns_per_row");
            // The pass on one thread, against the floors.
            if (it != run.counters.end() && run.run_name.args != "0")
                m_ns[run.run_name.function_name] = it->second.value * 1e9;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A run filtered to some benchmarks has no ratio for the others.
        auto ran = [this](std::initializer_list<const char *> names) {
            // Checked before any lookup below, since operator[] on the map would insert a missing
            // name as 0 and the ratio would divide by it.
            for (const char *name : names)
                if (m_ns.count(name) == 0)
                    return false;
            return true;
        };
        auto floor = [this, ran](const char *a, const char *bare, const char *cells) {
            if (!ran({a, bare, cells}))
                return;
            // Measured against the sum of projection and cell access: 300 ns over 100 + 50 prints
            // 2.00x.
            std::printf("%-26s %7.1f ns/row = %5.2fx (%s + %s)\n", a, m_ns[a],
                        m_ns[a] / (m_ns[bare] + m_ns[cells]), bare, cells);
        };
        auto ratio = [this, ran](const char *a, const char *b) {
            if (!ran({a, b}))
                return;
            std::printf("%-26s %7.1f ns/row = %5.2fx %s\n", a, m_ns[a], m_ns[a] / m_ns[b], b);
        };
        ratio("BM_DatumChangeGeographic", "BM_BareForward");
        ratio("BM_DatumChangeGeographic", "BM_StringsForward");
        floor("BM_DatumChangeGeographic", "BM_BareForward", "BM_CellsOnlyGeographic");
        ratio("BM_DatumChangeUtm", "BM_BareInverse");
        ratio("BM_DatumChangeUtm", "BM_StringsInverse");
        floor("BM_DatumChangeUtm", "BM_BareInverse", "BM_CellsOnlyUtm");
    }

private:
    // Nanoseconds per row, keyed by function name without arguments, so each datum change has one
    // entry, its one-thread run.
    std::map<std::string, double> m_ns;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
