// "delete row" on a table of a million rows, every row selected (Ctrl+A) and
// every other row selected, against filling the same table in the same run;
// wall and CPU time of the whole process (the rows go on every core). And
// the resident memory of the rows, before and after they are deleted.
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Listbox.h"
#include "Window1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QUndoStack>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRows = 1'000'000;

Window1 &window()
{
    static Window1 *w = new Window1;
    return *w;
}

// The table as File > Open leaves it: numbered, checked rows of six cells.
void fill(Listbox &list)
{
    list.deleteAllRows();
    Listbox::Batch batch(list);
    for (int row = 0; row < kRows; ++row) {
        list.addRow();
        list.setCellCheck(row, 0, true);
        const std::string number = std::to_string(row + 1);
        list.setCellsUtf8(row, 0,
                          {number, "-70.6506", "-33.4372", "-19", "346211.28907", "6299450.54131"});
    }
    Korvane::npts = kRows;
}

// Rows selected as a user's clicks leave them: one range per row.
void selectEveryOther(Listbox &list)
{
    QItemSelection selection;
    const int last = list.columnCount() - 1;
    for (int row = 0; row < kRows; row += 2)
        selection.append(
            QItemSelectionRange(list.model()->index(row, 0), list.model()->index(row, last)));
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void record(benchmark::State &state)
{
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Fill(benchmark::State &state)
{
    Listbox &list = *window().Listbox1;
    list.setMultipleSelection(true);
    for (auto _ : state)
        fill(list);
    record(state);
}

void deleteSelected(benchmark::State &state, bool everyOther)
{
    Window1 &w = window();
    Listbox &list = *w.Listbox1;
    list.setMultipleSelection(true);
    for (auto _ : state) {
        state.PauseTiming();
        w.undoStack->clear();  // each run's deleted rows would stay in the history
        fill(list);
        if (everyOther)
            selectEveryOther(list);
        else
            list.selectAll();
        state.ResumeTiming();
        w.PushButton2_Action();
        state.PauseTiming();
        const int expected = everyOther ? kRows / 2 : 0;
        if (list.rowCount() != expected || Korvane::npts != expected)
            state.SkipWithError("wrong rows left");
        state.ResumeTiming();
    }
    record(state);
}

// Resident memory of the process, in bytes.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// What the rows hold in memory, and whether it goes back to the system once
// the rows are gone and no undo step keeps them. Every row goes with the
// history at once; some rows share their blocks with the rows kept, which
// the next edit compacts.
void recordMemory(benchmark::State &state, bool everyOther)
{
    Window1 &w = window();
    Listbox &list = *w.Listbox1;
    w.undoStack->clear();
    list.deleteAllRows();
    const double empty = residentBytes();
    fill(list);
    const double filled = residentBytes();
    if (everyOther)
        selectEveryOther(list);
    else
        list.selectAll();
    w.PushButton2_Action();
    const double deleted = residentBytes();
    w.undoStack->clear();
    if (everyOther)
        list.setCellUtf8(0, 1, "-70.6507");
    const double dropped = residentBytes();
    state.counters["rss_filled_MB"] = filled / 1e6;
    state.counters["rss_deleted_MB"] = deleted / 1e6;  // the undo step holds the rows
    state.counters["rss_dropped_MB"] = dropped / 1e6;  // the history cleared (and a cell edited)
    state.counters["rss_bytes_per_row"] = (filled - empty) / kRows;
    state.counters["rss_left_per_row"] = (dropped - empty) / kRows;
}

void BM_DeleteAll(benchmark::State &state)
{
    deleteSelected(state, false);
    recordMemory(state, false);
}
void BM_DeleteEveryOther(benchmark::State &state)
{
    deleteSelected(state, true);
    recordMemory(state, true);
}

BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_DeleteEveryOther)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (const auto it = run.counters.find("ns_per_row"); it != run.counters.end())
                m_ns[run.benchmark_name()] = it->second.value * 1e9;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            m_wall[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 / unit;
            m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime() * 1e3 / unit;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::string fill = named("BM_Fill");
        for (const char *name : {"BM_DeleteAll", "BM_DeleteEveryOther"}) {
            const std::string run = named(name);
            if (run.empty() || fill.empty())
                continue;
            std::printf("%-20s %7.1f ns/row wall (%6.1f ms wall, %6.1f ms CPU) = %5.2fx the "
                        "wall time of BM_Fill (%6.1f ms wall, %6.1f ms CPU)\n",
                        name, m_ns[run], m_wall[run], m_cpu[run], m_ns[run] / m_ns[fill],
                        m_wall[fill], m_cpu[fill]);
        }
    }

private:
    // The run whose name starts so ("BM_Fill/process_time/real_time").
    std::string named(const std::string &start) const
    {
        const auto it = m_ns.lower_bound(start);
        return it != m_ns.end() && it->first.rfind(start, 0) == 0 ? it->first : std::string();
    }

    std::map<std::string, double> m_ns, m_wall, m_cpu;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
