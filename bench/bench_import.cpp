// File > Import Data Table at a million lines: the import through the real
// handler into the real preview, and "Okay" into the real Parsed File table,
// each against a floor measured in the same run.
//
//   floor/import  read, decode, find the delimiter and width, split and trim
//                 every line; no table
//   floor/okay    split every line, read its longitude and latitude, project
//                 and format easting, northing and zone; no table
//
// The ratios, the memory per preview row and per Parsed File row, and the
// time of one scroll step of the million-row preview are printed at the end.
#include "GuiBenchMain.h"
#include "MenuBar1.h"
#include "CoordinateList.h"
#include "Korvane.h"
#include "ImportTable.h"
#include "ParseTextFileWindow.h"
#include "TextTable.h"
#include "Window1.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kLines = 1'000'000;

struct Setup {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<Window1> window;
    double previewBytesPerRow = 0;
    double parsedBytesPerRow = 0;
    double previewHeapPerRow = 0;
    double parsedHeapPerRow = 0;
    double scrollStepMs = 0;
};
Setup *setup = nullptr;

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void appendNumber(std::string &out, double value)
{
    char buffer[kNumberTextMax];
    out.append(buffer, std::size_t(numberToChars(value, buffer)));
}

// name, lat, lon and five more fields, comma separated, with a header line.
QString writeTable(const QString &path)
{
    std::string text = "name,lat,lon,elevation,date,code,quality,note\n";
    text.reserve(std::size_t(kLines) * 72);
    for (int i = 0; i < kLines; ++i) {
        text += "site";
        text += std::to_string(i);
        text += ',';
        appendNumber(text, -79.5 + (i % 16300) * 0.01 + (i % 11) * 1e-6);
        text += ',';
        appendNumber(text, -179.9 + (i % 35999) * 0.01 + (i % 7) * 1e-6);
        text += ',';
        text += std::to_string(i % 4000);
        text += ",2024-05-";
        text += std::to_string(10 + i % 20);
        text += ",K";
        text += std::to_string(i % 977);
        text += ',';
        text += std::to_string(i % 5);
        text += ",ok\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readDecoded()
{
    QFile file(setup->path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read");
    return CoordinateList::decodeToUtf8(file.readAll());
}

// What happens when the import window shows: measured, then cancelled.
class ImportWindowAnswerer : public QObject {
public:
    std::function<void(ParseTextFileWindow *)> onShow;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<ParseTextFileWindow *>(watched)) {
                QTimer::singleShot(0, window, [this, window] {
                    if (onShow)
                        onShow(window);
                    window->PushButton2_Action();
                });
            }
        }
        return false;
    }
};
ImportWindowAnswerer *answerer = nullptr;

// The whole command: open dialog answered, file read, both passes, the
// preview filled and shown, then Cancel.
void BM_Import(benchmark::State &state)
{
    for (auto _ : state) {
        setup->ui->openAnswers << setup->path;
        if (!setup->window->_FileImportDataTable_Action())
            qFatal("import failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FloorImport(benchmark::State &state)
{
    using namespace TextTable;
    for (auto _ : state) {
        const QByteArray text = readDecoded();
        const std::string_view all(text.constData(), std::size_t(text.size()));
        const TableShape shape = scanTable(all);
        std::vector<std::string_view> fields(std::size_t(shape.nFields - 1));
        std::string scratch;
        std::size_t kept = 0;
        CoordinateList::LineSplitter lines(all);
        while (!lines.atEnd())
            kept += std::size_t(splitLine(lines.next(), shape.delimiter, fields, scratch));
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// A filled preview, not shown, that Okay reads from.
ParseTextFileWindow *preview()
{
    static QByteArray text;
    ParsedFileTarget target;
    target.table = setup->window->Listbox2;
    ParseTextFileWindow *window = ParseTextFileWindow::instance(target, setup->window.get());
    if (window->Listbox1->rowCount() == 0) {
        text = readDecoded();
        window->ParseTextFile(std::string_view(text.constData(), std::size_t(text.size())));
    }
    return window;
}

ImportTable::Choices okayChoices()
{
    ImportTable::Choices choices;
    choices.firstRow = 1;  // header line
    choices.p = 3;         // lon
    choices.q = 2;         // lat
    return choices;
}

// Okay as the window does it: the table made as data, then shown.
void okay(ParseTextFileWindow *window)
{
    setup->window->Listbox2->deleteAllRows();
    ImportTable::ParsedTable table = ImportTable::convert(window->Listbox1->tableModel(), okayChoices());
    showParsedTable(table, *setup->window->Listbox2);
}

void BM_Okay(benchmark::State &state)
{
    ParseTextFileWindow *window = preview();
    for (auto _ : state)
        okay(window);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FloorOkay(benchmark::State &state)
{
    using namespace TextTable;
    for (auto _ : state) {
        const QByteArray text = readDecoded();
        CoordinateList::LineSplitter lines(std::string_view(text.constData(), std::size_t(text.size())));
        lines.next();
        std::array<std::string_view, 8> f;
        std::string scratch;
        char buffer[kNumberTextMax];
        std::size_t produced = 0;
        Korvane::ZoneArray zone{};
        // Runs of rows prepared together, as Okay takes them.
        constexpr std::size_t kRun = 64;
        double longitude[kRun], latitude[kRun];
        Korvane::PreparedPoint prepared[kRun];
        while (!lines.atEnd()) {
            std::size_t count = 0;
            for (; count < kRun && !lines.atEnd(); ++count) {
                splitLine(lines.next(), Delimiter::Comma, f, scratch);
                latitude[count] = textToNumber(f[1]);
                longitude[count] = textToNumber(f[2]);
            }
            Korvane::prepareProjections(longitude, latitude, count, zone, prepared);
            for (std::size_t i = 0; i < count; ++i) {
                double x, y;
                Korvane::ll2utm(longitude[i], latitude[i], x, y, zone, nullptr, prepared[i]);
                produced += std::size_t(numberToChars(x, buffer));
                produced += std::size_t(numberToChars(y, buffer));
                const std::int64_t signedZone = Korvane::signedZone(zone[1], latitude[i]);
                produced += std::size_t(std::to_chars(buffer, buffer + sizeof buffer, signedZone).ptr - buffer);
            }
        }
        benchmark::DoNotOptimize(produced);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_Memory(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (ParseTextFileWindow *open = ParseTextFileWindow::existing())
            delete open;
        setup->window->Listbox2->deleteAllRows();
        const QByteArray text = readDecoded();
        malloc_trim(0);
        std::size_t before = heapInUse();
        state.ResumeTiming();

        ParsedFileTarget target;
        ParseTextFileWindow *window = ParseTextFileWindow::instance(target, setup->window.get());
        window->ParseTextFile(std::string_view(text.constData(), std::size_t(text.size())));

        state.PauseTiming();
        // What the rows' store holds (its large blocks are mapped, which the
        // heap figures do not see), and the heap's growth besides.
        setup->previewBytesPerRow =
            double(window->Listbox1->tableModel().rows().bytes()) / window->Listbox1->rowCount();
        setup->previewHeapPerRow = double(heapInUse() - before) / window->Listbox1->rowCount();
        malloc_trim(0);
        before = heapInUse();
        state.ResumeTiming();

        okay(window);

        state.PauseTiming();
        const Listbox &parsed = *setup->window->Listbox2;
        setup->parsedBytesPerRow = double(parsed.tableModel().rows().bytes()) / parsed.rowCount();
        setup->parsedHeapPerRow = double(heapInUse() - before) / parsed.rowCount();
        delete window;
        state.ResumeTiming();
    }
    state.counters["preview_bytes_per_row"] = setup->previewBytesPerRow;
    state.counters["parsed_bytes_per_row"] = setup->parsedBytesPerRow;
}

// Scrolling the shown million-row preview: jump the scroll bar and draw the
// rows that come into view.
void BM_PreviewScroll(benchmark::State &state)
{
    answerer->onShow = [&state](ParseTextFileWindow *window) {
        QScrollBar *bar = window->Listbox1->verticalScrollBar();
        int step = 0;
        QElapsedTimer timer;
        timer.start();
        for (auto _ : state) {
            bar->setValue(int((std::int64_t(step++) * 7919 * 127) % (bar->maximum() + 1)));
            benchmark::DoNotOptimize(window->Listbox1->viewport()->grab());
        }
        setup->scrollStepMs = double(timer.nsecsElapsed()) / 1e6 / double(step);
    };
    setup->ui->openAnswers << setup->path;
    setup->window->_FileImportDataTable_Action();
    answerer->onShow = nullptr;
    state.counters["ms_per_step"] = setup->scrollStepMs;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Setup s;
    setup = &s;
    s.path = writeTable(s.dir.filePath(QStringLiteral("table.csv")));
    s.ui = std::make_unique<ScriptedUiServices>();
    s.window = std::make_unique<Window1>(createMenuBar1());
    Korvane::selectDatum(0);
    ImportWindowAnswerer windowAnswerer;
    answerer = &windowAnswerer;
    app.installEventFilter(&windowAnswerer);

    // Each pass once first, as a fresh process meets it (its memory new from
    // the system), then warm; each floor right before its pass.
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Floor/import/first", BM_FloorImport)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("Import/first", BM_Import)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("Floor/okay/first", BM_FloorOkay)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("Okay/first", BM_Okay)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("Floor/import", BM_FloorImport)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Import", BM_Import)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Floor/okay", BM_FloorOkay)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Okay", BM_Okay)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Memory", BM_Memory)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("PreviewScroll", BM_PreviewScroll)->Unit(ms)->Iterations(50);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const char *name, const char *over, const char *reference) {
        const auto a = reporter.seconds.find(over), b = reporter.seconds.find(reference);
        if (a != reporter.seconds.end() && b != reporter.seconds.end() && b->second > 0)
            std::printf("%-28s %.2fx  (%.0f ms / %.0f ms)\n", name, a->second / b->second,
                        a->second * 1e3, b->second * 1e3);
    };
    std::printf("\n");
    ratio("Import / floor, first", "Import/first/iterations:1", "Floor/import/first/iterations:1");
    ratio("Import / floor, warm", "Import/iterations:3", "Floor/import/iterations:3");
    ratio("Okay / floor, first", "Okay/first/iterations:1", "Floor/okay/first/iterations:1");
    ratio("Okay / floor, warm", "Okay/iterations:3", "Floor/okay/iterations:3");
    std::printf("%-28s %.0f bytes per row held by its rows, %.0f more on the heap (8 fields)\n",
                "Preview memory", s.previewBytesPerRow, s.previewHeapPerRow);
    std::printf("%-28s %.0f bytes per row held by its rows, %.0f more on the heap (11 columns)\n",
                "Parsed File memory", s.parsedBytesPerRow, s.parsedHeapPerRow);
    std::printf("%-28s %.2f ms per jump and redraw\n", "Preview scrolling", s.scrollStepMs);

    if (ParseTextFileWindow *open = ParseTextFileWindow::existing())
        delete open;
    s.window.reset();
    benchmark::Shutdown();
    return 0;
}
