// Listbox at a million rows: memory per row, time to add rows with and without
// a Batch, time to repaint a screenful. The reference in the same run is the
// usual Qt way: a QTableView over a QStandardItemModel, one item per cell.
#include "Listbox.h"
#include "ListboxModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <malloc.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

// One text per column, in column order; the loops over six columns index this array, so its length
// and the column count must change together.
constexpr std::array<std::string_view, 6> kCells = {
    "  1", "-70.123456789", "-33.5", "-19", "345678.123456", "6344567.98765"};
constexpr int kRows = 1'000'000;
// The reference costs too much memory at a million rows; it is measured at
// fewer and compared per row.
constexpr int kReferenceRows = 200'000;
// Shared by the Listbox and the reference view, so both repaint the same area.
const QSize kScreenful(800, 600);

// The bare text is 3 + 13 + 5 + 3 + 13 + 13 = 50 bytes. The beyond_text counters subtract it, so a
// row costing 80 bytes would show 30 of overhead.
std::size_t textBytesPerRow()
{
    std::size_t bytes = 0;
    for (std::string_view cell : kCells)
        bytes += cell.size();
    return bytes;
}

// Heap in use, small blocks and mmapped ones alike.
std::size_t heapInUse()
{
    // uordblks covers blocks within the arenas and hblkhd those mapped on their own, where large
    // arrays usually land. The fields of mallinfo2 are size_t, so totals above 2 GB do not wrap as
    // in the older mallinfo.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Results kept for the summary printed after the run.
std::map<std::string, double> results;

void stripe(Listbox &box)
{
    // Colours depend on the row alone, so a stripe runs across all columns: odd rows grey, even
    // rows white.
    box.cellBackgroundPaint = [](QPainter &painter, int row, int, const QRect &rect) {
        painter.fillRect(rect, row % 2 ? QColor(246, 246, 246) : QColor(Qt::white));
        return false;
    };
}

std::unique_ptr<Listbox> entryTable()
{
    auto box = std::make_unique<Listbox>();
    box->setColumnCount(6);
    box->setColumnWidths(QStringLiteral("60,80,80,80,80,80"));
    box->setColumnType(0, Listbox::ColumnType::CheckBox);
    for (int c = 1; c < 6; ++c)
        box->setColumnType(c, Listbox::ColumnType::Editable);
    box->resize(kScreenful);
    box->show();
    // Handles the pending show and layout events now, so that they do not fall into the caller's
    // timed filling.
    QApplication::processEvents();
    return box;
}

// Expects an empty box: the row just added is addressed by the loop counter, which matches its
// index only when counting starts from no rows.
void fill(Listbox &box, int rows)
{
    for (int r = 0; r < rows; ++r) {
        box.addRow();
        for (int c = 0; c < 6; ++c)
            box.setCellUtf8(r, c, kCells[static_cast<std::size_t>(c)]);
        box.setCellCheck(r, 0, true);
    }
}

std::unique_ptr<QStandardItemModel> referenceModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(0, 6);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem *> items;
        // Each cell is a heap object of its own, 1.2 million of them for 200,000 rows. appendRow
        // passes their ownership to the model, which deletes them.
        for (std::string_view cell : kCells)
            items << new QStandardItem(QString::fromUtf8(cell.data(), qsizetype(cell.size())));
        items[0]->setCheckable(true);
        items[0]->setCheckState(Qt::Checked);
        model->appendRow(items);
    }
    return model;
}

// The view does not own the model, so the caller must keep the model alive until the view is gone.
std::unique_ptr<QTableView> referenceView(QStandardItemModel *model)
{
    auto view = std::make_unique<QTableView>();
    // Same row height as the Listbox, and striped rows, so both draw the same.
    view->verticalHeader()->setMinimumSectionSize(1);
    // A temporary Listbox is built just to read its row height, so the reference follows if that
    // default changes.
    view->verticalHeader()->setDefaultSectionSize(Listbox().verticalHeader()->defaultSectionSize());
    // Fixed sections keep the height set above, whatever the cells contain.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->hide();
    view->setAlternatingRowColors(true);
    view->setModel(model);
    view->resize(kScreenful);
    view->show();
    QApplication::processEvents();
    return view;
}

// Storage alone: the model without a view.
void BM_MemoryPerRow_Model(benchmark::State &state)
{
    for (auto _ : state) {
        // Taken before the model exists and compared while it is still alive, so the difference is
        // what the filled model holds.
        const std::size_t before = heapInUse();
        auto model = std::make_unique<ListboxModel>();
        model->setColumns(6);
        model->setColumnType(0, Listbox::ColumnType::CheckBox);
        for (int r = 0; r < kRows; ++r) {
            model->appendRow();
            for (int c = 0; c < 6; ++c)
                model->setCellUtf8(r, c, kCells[static_cast<std::size_t>(c)]);
            model->setCellCheck(r, 0, true);
        }
        const double perRow = double(heapInUse() - before) / kRows;
        state.counters["bytes_per_row"] = perRow;
        state.counters["beyond_text"] = perRow - double(textBytesPerRow());
        // Kept under a plain text key that main repeats word for word when it prints the summary.
        results["model bytes/row"] = perRow;
        benchmark::DoNotOptimize(model->rowCount());
    }
}
BENCHMARK(BM_MemoryPerRow_Model)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole shown widget, filled in a Batch; arg 0 adds the rows without one.
void BM_AddMillionRows(benchmark::State &state)
{
    const bool batch = state.range(0) != 0;
    double perRowBytes = 0;
    for (auto _ : state) {
        // Building and showing the empty widget is not timed, though its memory counts, since the
        // baseline is read before it.
        state.PauseTiming();
        const std::size_t before = heapInUse();
        auto box = entryTable();
        state.ResumeTiming();
        if (batch) {
            // The Batch ends with this block while the clock is running, so whatever its
            // destructor does is part of the measured time.
            Listbox::Batch b(*box);
            fill(*box, kRows);
        } else {
            fill(*box, kRows);
        }
        QApplication::processEvents();  // the view catches up, as it would on screen
        state.PauseTiming();
        perRowBytes = double(heapInUse() - before) / kRows;
        // Destroyed while the clock is stopped, so freeing a million rows does not count as adding
        // them.
        box.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRowBytes;
    state.counters["beyond_text"] = perRowBytes - double(textBytesPerRow());
    // kIsRate divides by the elapsed time: two iterations make 2 million rows, which over 4
    // seconds gives 500,000 per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    results[batch ? "listbox bytes/row" : "listbox no batch bytes/row"] = perRowBytes;
}
// The argument name and iteration count become part of the benchmark's name, as in
// "BM_AddMillionRows/batch:1/iterations:2"; main searches for the part up to the batch value.
BENCHMARK(BM_AddMillionRows)->ArgName("batch")->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_AddRowsReference(benchmark::State &state)
{
    double perRowBytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        // The model is filled before a view is attached, so the reference spends no time on
        // telling a view about each row.
        auto model = referenceModel(kReferenceRows);
        auto view = referenceView(model.get());
        state.PauseTiming();
        perRowBytes = double(heapInUse() - before) / kReferenceRows;
        // The view goes first because it still refers to the model.
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRowBytes;
    state.counters["rows_per_s"] = benchmark::Counter(double(kReferenceRows) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    results["reference bytes/row"] = perRowBytes;
}
BENCHMARK(BM_AddRowsReference)->Iterations(2)->Unit(benchmark::kMillisecond);

// Draws straight into an image, so a repaint completes within the call and does not wait for the
// event loop or a screen.
void render(QWidget *viewport, QImage &image)
{
    QPainter painter(&image);
    viewport->render(&painter);
}

void BM_RepaintScreenful(benchmark::State &state)
{
    // Table, rows and scroll position are prepared once; the loop further down times the drawing
    // alone.
    auto box = entryTable();
    stripe(*box);
    {
        Listbox::Batch batch(*box);
        fill(*box, kRows);
    }
    // Puts row 500,000 at the top, so the repaint has to reach rows deep in the table and not just
    // the first ones.
    box->scrollTo(box->model()->index(kRows / 2, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    // One image is reused by all iterations, in the premultiplied format that Qt's raster painter
    // handles fastest.
    QImage image(box->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        render(box->viewport(), image);
    // Both end rows are included, hence the 1: rows 500,000 to 500,029 are 30 rows.
    const int visibleRows = box->rowAt(box->viewport()->height() - 1) - box->rowAt(0) + 1;
    state.counters["rows_drawn"] = visibleRows;
}
BENCHMARK(BM_RepaintScreenful)->Unit(benchmark::kMillisecond);

void BM_RepaintScreenfulReference(benchmark::State &state)
{
    // Declared before the view, so that it is destroyed after it.
    auto model = referenceModel(kReferenceRows);
    auto view = referenceView(model.get());
    view->scrollTo(model->index(kReferenceRows / 2, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        render(view->viewport(), image);
    state.counters["rows_drawn"] = view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1;
}
BENCHMARK(BM_RepaintScreenfulReference)->Unit(benchmark::kMillisecond);

// Collects the times for the ratios printed at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table through the base class, then keeps the time of plain runs. Aggregates
    // are passed over, and if a name comes up again the later run replaces the earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                // CPU time: the machine is shared, wall time is noisy.
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();  // in the run's unit
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, as that is when Qt picks its platform
    // plugin; with offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Times in milliseconds, found by the start of the benchmark's name.
    auto time = [&](const std::string &prefix) {
        // The exact name is tried first because BM_RepaintScreenful is also the start of
        // BM_RepaintScreenfulReference. The prefix search then serves names that carry an
        // iteration suffix.
        if (const auto exact = reporter.times.find(prefix); exact != reporter.times.end())
            return exact->second;
        for (const auto &[name, ms] : reporter.times)
            if (name.rfind(prefix, 0) == 0)
                return ms;
        // Zero stands for a benchmark that did not run, and the checks before the ratios below
        // rely on it.
        return 0.0;
    };
    // Milliseconds times 1e6 are nanoseconds, so 900 ms for a million rows is 900 ns per row. The
    // reference divides by its own 200,000 rows, where 200 ms would be 1000 ns.
    const double batchNs = time("BM_AddMillionRows/batch:1") * 1e6 / kRows;
    const double plainNs = time("BM_AddMillionRows/batch:0") * 1e6 / kRows;
    const double refNs = time("BM_AddRowsReference") * 1e6 / kReferenceRows;
    const double paint = time("BM_RepaintScreenful");
    const double paintRef = time("BM_RepaintScreenfulReference");
    std::printf("\nSummary (text itself: %zu bytes per row)\n", textBytesPerRow());
    std::printf("  memory per row: model %.1f B, shown Listbox %.1f B, reference %.1f B\n",
                results["model bytes/row"], results["listbox bytes/row"],
                results["reference bytes/row"]);
    // Times of the reference or of the plain filling are divided by the batch time, so above 1
    // means the batch is faster. The condition keeps a filtered run from dividing by zero.
    if (batchNs > 0 && refNs > 0)
        std::printf("  add a row: batch %.0f ns, no batch %.0f ns, reference %.0f ns;"
                    " reference/batch = %.2f, no batch/batch = %.2f\n",
                    batchNs, plainNs, refNs, refNs / batchNs, plainNs / batchNs);
    // Reference over Listbox again: 6 ms against 2 ms prints 3.00. Both draw one screenful, so
    // their different row counts need no scaling.
    if (paint > 0 && paintRef > 0)
        std::printf("  repaint a screenful: %.2f ms, reference %.2f ms; reference/listbox = %.2f\n",
                    paint, paintRef, paintRef / paint);
    return 0;
}
