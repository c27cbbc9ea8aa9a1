// Undo and redo of the two largest steps on a million rows (deleting every
// other row, a datum pass), each against the step itself in the same run; the
// memory the undo history holds per row; and how long the recovery copy of a
// million rows keeps the event loop from typing.
#include "GuiBenchMain.h"
#include "Korvane.h"
#include "Listbox.h"
#include "RecoveryCopy.h"
#include "Window1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Times a step, its undo or its redo on one shared window, which run() refills before each
// iteration so that every pass starts from the same rows. The phases before the timed one run with
// the clock stopped, and the row counts are checked after it. The recovery copy goes its own way:
// it fills the table once and drives a RecoveryWriter through the event loop. Ratios gathers the
// per-row counters by function name and at the end sets each undo and redo against its step.
constexpr int kRows = 1'000'000;

Window1 &window()
{
    static Window1 *w = [] {
        auto *w = new Window1;
        // deleteEveryOther() selects many separate rows at once, which needs multiple selection.
        w->Listbox1->setMultipleSelection(true);
        return w;
    }();
    return *w;
}

// The table as File > Open leaves it: numbered, checked rows of six cells.
void fill(Window1 &w)
{
    // Dropping the old history first keeps earlier iterations out of the history bytes that run()
    // reports.
    w.undoStack->clear();
    Listbox &list = *w.Listbox1;
    list.deleteAllRows();
    Listbox::Batch batch(list);
    for (int row = 0; row < kRows; ++row) {
        list.addRow();
        list.setCellCheck(row, 0, true);
        const std::string number = std::to_string(row + 1);
        list.setCellsUtf8(row, 0,
                          {number, "-70.6506", "-33.4372", "-19", "346211.28907", "6299450.54131"});
    }
    // Rows are added straight to the list here, so the point count is set by hand to match; run()
    // checks both. The batch is still open at this line and closes at the end of the function,
    // when the count is already right.
    Korvane::npts = kRows;
}

void deleteEveryOther(Window1 &w)
{
    Listbox &list = *w.Listbox1;
    // Rows 0, 2, 4 up to 999,998 are selected, so no two ranges touch and the selection holds
    // 500,000 of them, close to the worst case for a removal. They are handed over in one select()
    // call, so that the selection changes once and not once per row. When the step itself is
    // timed, this selecting is part of its time.
    QItemSelection selection;
    const int last = list.columnCount() - 1;
    for (int row = 0; row < kRows; row += 2)
        selection.append(
            QItemSelectionRange(list.model()->index(row, 0), list.model()->index(row, last)));
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    w.PushButton2_Action();
}

// A datum pass over the rows: WGS 84 and CLARKE 1866 by turns.
void datumPass(Window1 &w)
{
    // The index has to change every time, because setting a combo box to its current index signals
    // nothing and no pass would run.
    w.PopupMenu1->setCurrentIndex(w.PopupMenu1->currentIndex() == 0 ? 2 : 0);
}

void record(benchmark::State &state)
{
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Names the phase inside the clock. For Undo the step is done beforehand untimed; for Redo the
// step and its undo both are.
enum class Timed { Step, Undo, Redo };

void run(benchmark::State &state, void (*step)(Window1 &), Timed timed)
{
    Window1 &w = window();
    Korvane::selectDatum(0);
    for (auto _ : state) {
        state.PauseTiming();
        fill(w);
        if (timed != Timed::Step)
            step(w);
        if (timed == Timed::Redo)
            w.undoStack->undo();
        state.ResumeTiming();
        switch (timed) {
        case Timed::Step: step(w); break;
        case Timed::Undo: w.undoStack->undo(); break;
        case Timed::Redo: w.undoStack->redo(); break;
        }
        state.PauseTiming();
        state.counters["history_bytes_per_row"] = double(w.undoHistoryBytes()) / kRows;
        // Only the deletion changes the count: 500,000 rows remain after the step or its redo, and
        // 1,000,000 after its undo. A datum pass keeps all rows in each phase.
        const int expected = step == deleteEveryOther && timed != Timed::Undo ? kRows / 2 : kRows;
        if (w.Listbox1->rowCount() != expected || Korvane::npts != expected)
            state.SkipWithError("wrong rows left");
        state.ResumeTiming();
    }
    record(state);
}

void BM_DeleteEveryOther(benchmark::State &s) { run(s, deleteEveryOther, Timed::Step); }
void BM_UndoDeleteEveryOther(benchmark::State &s) { run(s, deleteEveryOther, Timed::Undo); }
void BM_RedoDeleteEveryOther(benchmark::State &s) { run(s, deleteEveryOther, Timed::Redo); }
void BM_DatumPass(benchmark::State &s) { run(s, datumPass, Timed::Step); }
void BM_UndoDatumPass(benchmark::State &s) { run(s, datumPass, Timed::Undo); }
void BM_RedoDatumPass(benchmark::State &s) { run(s, datumPass, Timed::Redo); }

// The whole copy, written in slices between events as the timer does it;
// the counter is the longest slice, the most a keystroke waits.
void BM_RecoveryCopy(benchmark::State &state)
{
    Window1 &w = window();
    // One fill serves all iterations, since the loop only copies the table.
    fill(w);
    QTemporaryDir dir;
    std::int64_t longest = 0;
    std::int64_t commit = 0;
    for (auto _ : state) {
        RecoveryWriter writer(w.Listbox1->tableModel(), dir.filePath(QStringLiteral("copy.tsv")),
                              "header\n");
        writer.start();
        // The writer advances through events, so the loop must keep processing them until it is no
        // longer busy. processEvents() returns when nothing is pending, so this polls and does not
        // sleep.
        while (writer.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, writer.longestSliceNs);
        // commitNs is an atomic, hence the explicit load. Both figures keep the worst iteration,
        // not the average, and are turned from nanoseconds to milliseconds below: 2,500,000
        // becomes 2.5.
        commit = std::max(commit, writer.commitNs.load());
    }
    state.counters["longest_slice_ms"] = double(longest) / 1e6;
    state.counters["commit_ms"] = double(commit) / 1e6;
    record(state);
}

// The iteration count is fixed because each iteration refills a million rows off the clock, and
// the library would otherwise repeat until enough timed work had added up.
BENCHMARK(BM_DeleteEveryOther)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDeleteEveryOther)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedoDeleteEveryOther)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DatumPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDatumPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedoDatumPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecoveryCopy)->Unit(benchmark::kMillisecond)->Iterations(2);

class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // The full benchmark name would carry a suffix for the fixed iteration count, such as
            // "/iterations:3", and the lookups in Finalize() would miss it. The bare function name
            // matches.
            const std::string &name = run.run_name.function_name;
            if (const auto it = run.counters.find("ns_per_row"); it != run.counters.end())
                m_ns[name] = it->second.value * 1e9;
            if (const auto it = run.counters.find("history_bytes_per_row"); it != run.counters.end())
                m_bytes[name] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A run filtered to some benchmarks has no figure for the others.
        for (const char *step : {"DeleteEveryOther", "DatumPass"}) {
            const std::string self = std::string("BM_") + step;
            // The step's own time is the divisor, so without it no ratio can be printed. With a
            // step at 400 ns and an undo at 600 ns per row the line reads 1.50x.
            if (m_ns.count(self) == 0)
                continue;
            for (const char *kind : {"Undo", "Redo"}) {
                const std::string name = std::string("BM_") + kind + step;
                if (m_ns.count(name) != 0)
                    std::printf("%-26s %7.1f ns/row = %5.2fx the step (goal <= 2x)\n",
                                name.c_str(), m_ns[name], m_ns[name] / m_ns[self]);
            }
            // The bytes come from the run that timed the step itself, taken right after it.
            std::printf("%-26s %7.1f bytes/row of undo history\n", step, m_bytes[self]);
        }
    }

private:
    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_bytes;
};

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks<Ratios>(argc, argv);
}
