// "delete row" on a table of a million rows, every row selected (Ctrl+A) and
// every other row selected, against filling the same table in the same run.
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Listbox.h"
#include "Window1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QUndoStack>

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

void BM_DeleteAll(benchmark::State &state) { deleteSelected(state, false); }
void BM_DeleteEveryOther(benchmark::State &state) { deleteSelected(state, true); }

BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryOther)->Unit(benchmark::kMillisecond);

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (const auto it = run.counters.find("ns_per_row"); it != run.counters.end())
                m_ns[run.benchmark_name()] = it->second.value * 1e9;
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *name : {"BM_DeleteAll", "BM_DeleteEveryOther"})
            std::printf("%-20s %7.1f ns/row = %5.2fx BM_Fill (goal <= 2x)\n", name, m_ns[name],
                        m_ns[name] / m_ns["BM_Fill"]);
    }

private:
    std::map<std::string, double> m_ns;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
