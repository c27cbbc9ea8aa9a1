// What telling the progress and looking at Cancel between pieces costs: the
// list read, the datum pass and the save of a million rows, each cut into
// pieces as the window runs them, against the same work in one call. Both
// run in turn in the same iteration; "ratio" is pieces over one call.
#include "CoordinateListFile.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "PieceWork.h"
#include "PointRows.h"
#include "RowStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QIODevice>

#include <chrono>
#include <cstdio>
#include <span>

namespace {

constexpr int kLines = 1'000'000;

QByteArray listText()
{
    QByteArray text("Longitude\tLatitude\n");
    text.reserve(kLines * 32);
    for (int i = 0; i < kLines; ++i) {
        text += QByteArray::number(-179.9 + (i % 35999) * 0.01, 'f', 9) + '\t'
                + QByteArray::number(-79.5 + (i % 16300) * 0.0101, 'f', 9) + '\n';
    }
    return text;
}

const CoordinateList::ListText &list()
{
    static const CoordinateList::ListText text(listText());
    return text;
}

void prepare(ListboxModel &table)
{
    table.setColumns(6);
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `oneCall` and `pieces` in turn, the order swapped every iteration, and
// reports the time of the pieces and the ratio of the sums.
void compare(benchmark::State &state, const std::function<double()> &oneCall,
             const std::function<double()> &pieces)
{
    // Untimed once each first: the first work of a process finds memory the
    // later ones must wait for, and would flatter whichever ran it.
    oneCall();
    pieces();
    double sumOne = 0, sumPieces = 0;
    int n = 0;
    for (auto _ : state) {
        double one, piece;
        if (n % 2 == 0) {
            one = oneCall();
            piece = pieces();
        } else {
            piece = pieces();
            one = oneCall();
        }
        sumOne += one;
        sumPieces += piece;
        state.SetIterationTime(piece);
        ++n;
    }
    state.counters["one_call_ms"] = sumOne / n * 1e3;
    state.counters["ratio"] = sumPieces / sumOne;
}

void BM_ReadList(benchmark::State &state)
{
    const std::string_view text = list().dataLines().rest();
    const auto read = [&](bool inPieces) {
        ListboxModel table;
        prepare(table);
        CoordinateList::ReadState readState = list().startState();
        WorkProgress progress(std::int64_t(text.size()));
        const double s = seconds([&] {
            if (inPieces) {
                PieceWork::readDataLines(table, text, list().layout(), readState, progress);
            } else {
                CoordinateList::LineSplitter lines(text);
                CoordinateList::readDataLines(table, lines, list().layout(), readState,
                                              progress.numberHook());
            }
        });
        benchmark::DoNotOptimize(table.rowCount());
        return s;
    };
    compare(state, [&] { return read(false); }, [&] { return read(true); });
}

ListboxModel &filledTable()
{
    static ListboxModel *table = [] {
        auto *t = new ListboxModel;
        prepare(*t);
        CoordinateList::ReadState readState = list().startState();
        CoordinateList::LineSplitter lines = list().dataLines();
        CoordinateList::readDataLines(*t, lines, list().layout(), readState);
        return t;
    }();
    return *table;
}

void BM_DatumPass(benchmark::State &state)
{
    ListboxModel &table = filledTable();
    const int rows = table.rowCount();
    int datum = 0;
    const auto pass = [&](bool inPieces) {
        // Each pass moves to the next datum: the same work every time.
        datum = (datum + 1) % 5;
        Korvane::selectDatum(datum);
        WorkProgress progress(rows);
        return seconds([&] {
            if (inPieces)
                PieceWork::reprojectRows(table, entryTablePoint, PointSource::Geographic, rows,
                                         progress);
            else
                reprojectRows(table, entryTablePoint, PointSource::Geographic, rows,
                              [&progress](int row) { progress.at(row + 1); });
        });
    };
    compare(state, [&] { return pass(false); }, [&] { return pass(true); });
}

// The copy of the table that a pass runs on, apart from the reporting.
void BM_DatumPassCopy(benchmark::State &state)
{
    ListboxModel &table = filledTable();
    for (auto _ : state) {
        const RowRun all{0, table.rowCount()};
        RowStore copy = table.rows().copy(std::span(&all, 1));
        benchmark::DoNotOptimize(copy.size());
    }
}

// A device that takes everything, as a fast disk would.
class Sink final : public QIODevice {
public:
    Sink() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

void BM_Save(benchmark::State &state)
{
    ListboxModel &table = filledTable();
    const auto save = [&](bool counted) {
        Sink sink;
        WorkProgress progress(1);
        ProgressDevice out(sink, progress);
        return seconds([&] {
            benchmark::DoNotOptimize(CoordinateList::writeEntryTable(
                counted ? static_cast<QIODevice &>(out) : sink, table,
                CoordinateList::SaveMode::All));
        });
    };
    compare(state, [&] { return save(false); }, [&] { return save(true); });
}

} // namespace

BENCHMARK(BM_ReadList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DatumPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DatumPassCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
