// How the entry table scales: a geographic list of 10 thousand to 10 million
// lines opened (File > Open), converted (Fixed, then Variable from Fixed),
// scrolled to its end and painted, and saved (Save Table), with the time per
// row of each and the memory per row, against the floor of reading the same
// list (ListFloor.h) measured in the same run.
//
//   bench_scale [lines ...]     (default 10000 100000 1000000 10000000)
#include "ListFloor.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "SampleLists.h"
#include "ScriptedUiServices.h"
#include "Window1.h"
#include "WindowScripts.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUndoStack>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of the process, in bytes.
double residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10'000, 100'000, 1'000'000, 10'000'000};

    QTemporaryDir dir;
    ScriptedUiServices ui;
    DatumAnswerer answerer;
    app.installEventFilter(&answerer);
    Window1 window;
    window.resize(1000, 700);
    window.show();
    Listbox &list = *window.Listbox1;
    const double emptyResident = residentBytes();

    std::printf("%10s %9s %9s %8s %9s %9s %9s %9s %8s %8s\n", "lines", "floor ms", "open ms",
                "/floor", "fixed ms", "var. ms", "scroll ms", "save ms", "B/row", "RSS/row");
    for (const int lines : sizes) {
        const QString path = writeSampleList(dir.filePath(QStringLiteral("list.txt")), lines, false);
        const QString saved = dir.filePath(QStringLiteral("saved.txt"));
        const double floor = seconds([&] { listFloor(path, saved); });

        const double open = seconds([&] {
            ui.openAnswers << path;
            if (!window._FileOpen_Action() || list.rowCount() != lines)
                qFatal("the list of %d lines did not open", lines);
        });
        const double resident = residentBytes();
        const double stored = double(list.tableModel().rows().bytes());

        if (!ui.messages.isEmpty())
            qFatal("%s", qPrintable(ui.messages.join(u'|')));
        // Every list starts in zone 1; it says what it could not project there.
        const double fixed = seconds([&] { chooseFixed(window, 1); });
        ui.messages.clear();
        const double variable = seconds([&] { window._UTMZoneVariable_Action(); });
        if (!ui.messages.isEmpty())
            qFatal("%s", qPrintable(ui.messages.join(u'|')));

        // The end of the table scrolled into view and painted; the time must
        // not grow with the rows.
        const double scroll = seconds([&] {
            list.scrollToBottom();
            list.viewport()->repaint();
        });

        const double save = seconds([&] {
            ui.saveAnswers << saved;
            if (!window._FileSaveTable_Action())
                qFatal("the table of %d rows was not saved", lines);
        });
        std::printf("%10d %9.1f %9.1f %7.2fx %9.1f %9.1f %9.2f %9.1f %8.1f %8.1f\n", lines,
                    floor * 1e3, open * 1e3, open / floor, fixed * 1e3, variable * 1e3,
                    scroll * 1e3, save * 1e3, stored / lines, (resident - emptyResident) / lines);
        std::fflush(stdout);

        // The next size starts from an empty table with no history.
        window.undoStack->clear();
        list.deleteAllRows();
        window.undoStack->clear();
        QFile::remove(saved);
    }
    return 0;
}
