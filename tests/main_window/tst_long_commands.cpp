// Commands that may run long (Open, the saves, the datum pass, the zone
// commands, paste, delete, the import's preview and Okay), through the menus and controls of the main window: Cancel at the
// first piece of the work, in its middle and at its end leaves everything as
// it was, and work that runs to its end gives what the one-call path gives.
// The scripted user presses Cancel at a count of the work's progress, so no
// run depends on timing.
#include "ClipboardText.h"
#include "CoordinateListFile.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "MenuBar.h"
#include "MenuBar1.h"
#include "ModalHelper.h"
#include "ParseTextFileWindow.h"
#include "Parallel.h"
#include "PassMessages.h"
#include "PointRows.h"
#include "RowStore.h"
#include "ScriptedUiServices.h"
#include "SelectDatumDialog.h"
#include "TextTable.h"
#include "Window1.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <optional>

namespace {

// A geographic list of `lines` points in zones 18 and 19, south, with a bad
// line now and then (messages that a cancelled pass must not show).
QByteArray makeList(int lines)
{
    QByteArray text("Longitude\tLatitude\n");
    text.reserve(lines * 32);
    for (int i = 0; i < lines; ++i) {
        if (i % 9973 == 17) {
            text += "east\t-33\n";
            continue;
        }
        text += QByteArray::number(-73.9 + (i % 5987) * 0.0013, 'f', 9) + '\t'
                + QByteArray::number(-39.5 + (i % 7919) * 0.00113, 'f', 9) + '\n';
    }
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every cell and check mark of a table.
QByteArray tableText(const ListboxModel &table)
{
    QByteArray text;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            text += table.cellCheck(r, c) ? "[x]" : "";
            const std::string_view cell = table.cellUtf8(r, c);
            text.append(cell.data(), qsizetype(cell.size()));
            text += '\t';
        }
        text += '\n';
    }
    return text;
}

// Picks an item of a popup as a user does from the keyboard.
void pick(QComboBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), text);
}

// The moments a Cancel is pressed at ("where"): 0 the first piece, 1 the
// middle, 2 the end; and -1, never, when `finished` asks for it too.
void addCancelMoments(bool finished)
{
    QTest::addColumn<int>("where");
    QTest::addRow("first piece") << 0;
    QTest::addRow("middle") << 1;
    QTest::addRow("end") << 2;
    if (finished)
        QTest::addRow("not cancelled") << -1;
}

} // namespace

Q_DECLARE_METATYPE(CoordinateList::SaveMode)

class TestLongCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openCancelled_data();
    void openCancelled();
    void openToTheEnd();
    void saveCancelled_data();
    void saveCancelled();
    void datumPassCancelled_data();
    void datumPassCancelled();
    void datumPassToTheEnd();
    void zoneCommandsCancelled_data();
    void zoneCommandsCancelled();
    void pasteCancelled_data();
    void pasteCancelled();
    void deleteCancelled_data();
    void deleteCancelled();
    void importPreviewCancelled_data();
    void importPreviewCancelled();
    void importOkayCancelled_data();
    void importOkayCancelled();

private:
    // What a cancelled command must leave as it found it.
    struct Snapshot {
        QByteArray entry;
        QByteArray parsed;
        QString title;
        int datum;
        bool fixedChecked;
        bool variableChecked;
        Korvane::State core;
        std::vector<ListboxModel::RowRun> selected;
        int undoIndex;
        bool unsaved;
        QString name;
    };
    Snapshot snapshot() const;
    void compareWith(const Snapshot &before);

    QString writeFile(const QString &name, const QByteArray &content);
    // File > Open of `path`; the datum prompt answered with `datum` and Return.
    void open(const QString &path, int datum);
    void trigger(const QString &item);
    void chooseFixed(const QString &zone);
    // Opens a list of a few thousand points and moves to datum 2, so that a
    // later command has a state to put back.
    void startWithSmallList();
    // File > Import Data Table of `path`, columns 2 and 3 chosen, then Okay;
    // with cancelOkayAt >= 0 a first Okay is cancelled at that progress.
    void importTable(const QString &path, qint64 cancelOkayAt);

    std::optional<KorvaneStateGuard> state;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<Window1> w;
    // Eight pieces of the open on two threads (300 kB each), the save and the passes.
    static constexpr int kLines = 80000;
};

void TestLongCommands::init()
{
    state.emplace();
    // A Cancel lands between pieces: on as many threads as pieces, every piece
    // would be under way when it comes, and the work would always end.
    Parallel::setThreads(2);
    Korvane::setMessageHandler(
        [](const std::string &text) { UiServices::instance().message(QString::fromStdString(text)); });
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    Korvane::DataAsEntered.clear();
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUiServices>();
    w = std::make_unique<Window1>(createMenuBar1());
    w->show();
}

void TestLongCommands::cleanup()
{
    Parallel::setThreads(0);
    w.reset();
    ui.reset();
    dir.reset();
    state.reset();
}

QString TestLongCommands::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

void TestLongCommands::trigger(const QString &item)
{
    QAction *action = w->menuBar1()->item(item);
    QVERIFY2(action && action->isEnabled(), qPrintable(item));
    action->trigger();
}

void TestLongCommands::open(const QString &path, int datum)
{
    ui->openAnswers << path;
    whenModal<SelectDatumDialog>([datum](SelectDatumDialog *d) {
        d->PopupMenu1->setCurrentIndex(datum);
        QTest::keyClick(d, Qt::Key_Return);
    });
    trigger(QStringLiteral("FileOpen"));
}

void TestLongCommands::chooseFixed(const QString &zone)
{
    whenModal<FixedUTMZoneDialog>([zone](FixedUTMZoneDialog *d) {
        QTest::keyClicks(d->TextField1, zone);
        QTest::keyClick(d->TextField1, Qt::Key_Return);
    });
    trigger(QStringLiteral("UTMZoneFixed"));
}

void TestLongCommands::startWithSmallList()
{
    open(writeFile(QStringLiteral("small.txt"), makeList(3000)), 0);
    w->PopupMenu1->setCurrentIndex(2);
    QCOMPARE(w->Listbox1->rowCount(), 3000);
    ui->works.clear();
    ui->workDone.clear();
    ui->messages.clear();
}

TestLongCommands::Snapshot TestLongCommands::snapshot() const
{
    return {tableText(w->Listbox1->tableModel()),
            tableText(w->Listbox2->tableModel()),
            w->windowTitle(),
            w->PopupMenu1->currentIndex(),
            w->menuBar1()->isChecked(QStringLiteral("UTMZoneFixed")),
            w->menuBar1()->isChecked(QStringLiteral("UTMZoneVariable")),
            Korvane::saveState(),
            w->Listbox1->selectedRowRuns(),
            w->undoStack->index(),
            w->hasUnsavedWork(Window1::TableId::Entry),
            w->documentName()};
}

void TestLongCommands::compareWith(const Snapshot &before)
{
    const Snapshot now = snapshot();
    QVERIFY(now.entry == before.entry);
    QVERIFY(now.parsed == before.parsed);
    QCOMPARE(now.title, before.title);
    QCOMPARE(now.datum, before.datum);
    QCOMPARE(now.fixedChecked, before.fixedChecked);
    QCOMPARE(now.variableChecked, before.variableChecked);
    QVERIFY(now.core == before.core);
    QCOMPARE(now.selected.size(), before.selected.size());
    for (std::size_t i = 0; i < now.selected.size(); ++i) {
        QCOMPARE(now.selected[i].first, before.selected[i].first);
        QCOMPARE(now.selected[i].count, before.selected[i].count);
    }
    QCOMPARE(now.undoIndex, before.undoIndex);
    QCOMPARE(now.unsaved, before.unsaved);
    QCOMPARE(now.name, before.name);
    QCOMPARE(ui->messages, QStringList());
}

// ---- File > Open -----------------------------------------------------------

void TestLongCommands::openCancelled_data()
{
    addCancelMoments(false);
}

void TestLongCommands::openCancelled()
{
    QFETCH(int, where);
    startWithSmallList();
    const QByteArray list = makeList(kLines);
    const QString path = writeFile(QStringLiteral("big.txt"), list);
    const qint64 total = qint64(CoordinateList::ListText(list).dataLines().rest().size());
    const Snapshot before = snapshot();

    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : total);
    open(path, 3);  // another datum chosen, then Cancel
    QCOMPARE(ui->works, QStringList{"Opening \"big.txt\""});
    QCOMPARE(ui->workDone.value(0) >= (where == 0 ? 1 : where == 1 ? total / 2 : total), true);
    if (where < 2)
        QVERIFY(ui->workDone.value(0) < total);
    compareWith(before);
}

void TestLongCommands::openToTheEnd()
{
    const QByteArray list = makeList(kLines);
    open(writeFile(QStringLiteral("big.txt"), list), 0);
    QCOMPARE(ui->works, QStringList{"Opening \"big.txt\""});
    QCOMPARE(w->windowTitle(), QStringLiteral("big.txt[*]"));
    const QStringList told = ui->messages;
    QVERIFY(!told.isEmpty());  // the bad lines
    const QByteArray opened = tableText(w->Listbox1->tableModel());
    const Korvane::State after = Korvane::saveState();

    // The reader in one call on this thread, from the same start.
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    ui->messages.clear();
    ListboxModel reference;
    reference.setColumns(w->Listbox1->tableModel().columnCount());
    reference.setRowTextLimit(w->Listbox1->tableModel().rowTextLimit());
    const CoordinateList::ListText text(list);
    CoordinateList::LineSplitter lines = text.dataLines();
    CoordinateList::ReadState read = text.startState();
    {
        PassMessages messages(PassMessages::Unit::Lines);
        CoordinateList::readDataLines(reference, lines, text.layout(), read, messages.lineHook());
    }
    QCOMPARE(reference.rowCount(), w->Listbox1->rowCount());
    QVERIFY(tableText(reference) == opened);
    QCOMPARE(told, ui->messages);
    QCOMPARE(Korvane::npts, after.npts);
    QVERIFY(Korvane::utmZone == after.utmZone);
}

// ---- Save Table / Save LL / Save UTM ----------------------------------------

void TestLongCommands::saveCancelled_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<CoordinateList::SaveMode>("mode");
    QTest::addColumn<int>("where");  // 0: first piece, 1: middle, 2: at the end, -1: never
    for (const auto &[item, mode] :
         {std::pair{QStringLiteral("FileSaveTable"), CoordinateList::SaveMode::All},
          std::pair{QStringLiteral("FileSaveLongLatitude"), CoordinateList::SaveMode::LL},
          std::pair{QStringLiteral("FileSaveUTM"), CoordinateList::SaveMode::UTM}}) {
        QTest::addRow("%s, first piece", qPrintable(item)) << item << mode << 0;
        QTest::addRow("%s, middle", qPrintable(item)) << item << mode << 1;
        QTest::addRow("%s, end", qPrintable(item)) << item << mode << 2;
        QTest::addRow("%s, not cancelled", qPrintable(item)) << item << mode << -1;
    }
}

void TestLongCommands::saveCancelled()
{
    QFETCH(QString, item);
    QFETCH(CoordinateList::SaveMode, mode);
    QFETCH(int, where);
    open(writeFile(QStringLiteral("big.txt"), makeList(kLines)), 0);
    w->PopupMenu1->setCurrentIndex(2);  // unsaved work
    ui->messages.clear();
    ui->works.clear();

    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QVERIFY(CoordinateList::writeEntryTable(expected, w->Listbox1->tableModel(), mode).written);
    const qint64 total = expected.data().size();
    QVERIFY(total > 2 << 20);  // three pieces or more

    QDir target(dir->filePath(QStringLiteral("out")));
    QVERIFY(QDir().mkpath(target.path()));
    const QString path = target.filePath(QStringLiteral("points.txt"));
    const QByteArray old("the old file\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    file.close();

    const Snapshot before = snapshot();
    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : where == 2 ? total : -1);
    ui->saveAnswers << path;
    trigger(item);
    QCOMPARE(ui->works, QStringList{"Saving \"points.txt\""});
    QCOMPARE(target.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"points.txt"});
    if (where >= 0) {
        QVERIFY(readAll(path) == old);
        compareWith(before);
    } else {
        QVERIFY(readAll(path) == expected.data());
        QCOMPARE(w->documentName(), QStringLiteral("points.txt"));
        QVERIFY(!w->hasUnsavedWork(Window1::TableId::Entry));
    }
}

// ---- The datum pass ----------------------------------------------------------

void TestLongCommands::datumPassCancelled_data()
{
    QTest::addColumn<bool>("utm");  // the pass converts from UTM
    QTest::addColumn<int>("where");
    for (const bool utm : {false, true}) {
        const char *from = utm ? "from UTM" : "from geographic";
        QTest::addRow("%s, first piece", from) << utm << 0;
        QTest::addRow("%s, middle", from) << utm << 1;
        QTest::addRow("%s, end", from) << utm << 2;
    }
}

void TestLongCommands::datumPassCancelled()
{
    QFETCH(bool, utm);
    QFETCH(int, where);
    open(writeFile(QStringLiteral("big.txt"), makeList(kLines)), 0);
    if (utm)
        w->RadioButton2->click();
    ui->messages.clear();
    ui->works.clear();
    const Snapshot before = snapshot();
    const qint64 total = w->Listbox1->rowCount();

    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : total);
    w->PopupMenu1->setCurrentIndex(3);
    QCOMPARE(ui->works, QStringList{"Changing the datum"});
    compareWith(before);
}

void TestLongCommands::datumPassToTheEnd()
{
    open(writeFile(QStringLiteral("big.txt"), makeList(kLines)), 0);
    ListboxModel reference;
    reference.setColumns(w->Listbox1->tableModel().columnCount());
    reference.setRowTextLimit(w->Listbox1->tableModel().rowTextLimit());
    const RowRun all{0, w->Listbox1->rowCount()};
    reference.replaceRows(w->Listbox1->tableModel().rows().copy(std::span(&all, 1)));
    const Korvane::State start = Korvane::saveState();
    ui->messages.clear();

    w->PopupMenu1->setCurrentIndex(3);
    const QStringList told = ui->messages;
    const QByteArray passed = tableText(w->Listbox1->tableModel());
    const Korvane::State after = Korvane::saveState();
    QVERIFY(passed != tableText(reference));

    // The pass in one call on this thread, from the same state.
    Korvane::restoreState(start);
    Korvane::selectDatum(3);
    ui->messages.clear();
    {
        const PassMessages messages(PassMessages::Unit::Rows);
        reprojectRows(reference, entryTablePoint, PointSource::Geographic, int(Korvane::npts),
                      messages.rowHook());
    }
    QVERIFY(tableText(reference) == passed);
    QCOMPARE(ui->messages, told);
    QVERIFY(Korvane::saveState() == after);

    // And undo brings back the old cells.
    w->undoStack->undo();
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
}

// ---- UTM Zone > Fixed and Variable -------------------------------------------

void TestLongCommands::zoneCommandsCancelled_data()
{
    QTest::addColumn<bool>("fixed");  // Fixed from Variable, else Variable from Fixed
    QTest::addColumn<int>("where");
    for (const bool fixed : {true, false}) {
        const char *command = fixed ? "Fixed" : "Variable";
        QTest::addRow("%s, first piece", command) << fixed << 0;
        QTest::addRow("%s, middle", command) << fixed << 1;
        QTest::addRow("%s, end", command) << fixed << 2;
        QTest::addRow("%s, not cancelled", command) << fixed << -1;
    }
}

void TestLongCommands::zoneCommandsCancelled()
{
    QFETCH(bool, fixed);
    QFETCH(int, where);
    open(writeFile(QStringLiteral("big.txt"), makeList(kLines)), 0);
    if (!fixed) {
        chooseFixed(QStringLiteral("19"));
        QVERIFY(Korvane::FixedUTMZone);
    }
    ui->messages.clear();
    ui->works.clear();
    const Snapshot before = snapshot();
    const qint64 total = w->Listbox1->rowCount();

    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : where == 2 ? total : -1);
    if (fixed)
        chooseFixed(QStringLiteral("19"));
    else
        trigger(QStringLiteral("UTMZoneVariable"));
    QCOMPARE(ui->works, QStringList{fixed ? "Fixed Zone" : "Variable Zones"});
    if (where >= 0) {
        compareWith(before);
        return;
    }
    QCOMPARE(Korvane::FixedUTMZone, fixed);
    QCOMPARE(w->undoStack->index(), before.undoIndex + 1);
    QVERIFY(tableText(w->Listbox1->tableModel()) != before.entry);
    // Undo gives back exactly what was there.
    w->undoStack->undo();
    QVERIFY(tableText(w->Listbox1->tableModel()) == before.entry);
}

// ---- Edit > Paste -----------------------------------------------------------

void TestLongCommands::pasteCancelled_data()
{
    addCancelMoments(true);
}

void TestLongCommands::pasteCancelled()
{
    QFETCH(int, where);
    startWithSmallList();
    QByteArray lines = makeList(kLines);
    lines.remove(0, lines.indexOf('\n') + 1);
    QApplication::clipboard()->setText(QString::fromUtf8(lines));
    const qint64 total = lines.size();
    const Snapshot before = snapshot();

    // The paste in one call, on a copy of the table, from the same state.
    ListboxModel reference;
    reference.setColumns(w->Listbox1->tableModel().columnCount());
    reference.setRowTextLimit(w->Listbox1->tableModel().rowTextLimit());
    const RowRun all{0, w->Listbox1->rowCount()};
    reference.replaceRows(w->Listbox1->tableModel().rows().copy(std::span(&all, 1)));
    QStringList told;
    {
        const PassMessages messages(PassMessages::Unit::Rows);
        ClipboardText::pasteEntryRows(reference,
                                      std::string_view(lines.constData(), std::size_t(total)),
                                      ClipboardText::EntryMode::Geographic, messages.rowHook());
    }
    const Korvane::State pastedState = Korvane::saveState();
    told = ui->messages;
    QVERIFY(!told.isEmpty());
    Korvane::restoreState(before.core);
    ui->messages.clear();

    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : where == 2 ? total : -1);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->Listbox1->setFocus();
    trigger(QStringLiteral("EditPaste"));
    QCOMPARE(ui->works, QStringList{"Pasting"});
    if (where >= 0) {
        compareWith(before);
        return;
    }
    QVERIFY(tableText(w->Listbox1->tableModel()) == tableText(reference));
    QCOMPARE(ui->messages, told);
    QVERIFY(Korvane::saveState() == pastedState);
    QCOMPARE(w->undoStack->index(), before.undoIndex + 1);
}

// ---- Delete rows -------------------------------------------------------------

void TestLongCommands::deleteCancelled_data()
{
    QTest::addColumn<int>("pattern");  // 0: every other row, 1: three runs, 2: every row
    QTest::addColumn<int>("where");    // 0: first piece, 1: middle, 2: at the end, -1: never
    const char *names[] = {"every other row", "three runs", "every row"};
    for (int pattern = 0; pattern < 3; ++pattern) {
        QTest::addRow("%s, first piece", names[pattern]) << pattern << 0;
        QTest::addRow("%s, middle", names[pattern]) << pattern << 1;
        QTest::addRow("%s, end", names[pattern]) << pattern << 2;
        QTest::addRow("%s, not cancelled", names[pattern]) << pattern << -1;
    }
}

void TestLongCommands::deleteCancelled()
{
    QFETCH(int, pattern);
    QFETCH(int, where);
    open(writeFile(QStringLiteral("big.txt"), makeList(kLines)), 0);
    Listbox &list = *w->Listbox1;
    const int rows = list.rowCount();
    if (pattern == 2) {
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    } else {
        // As a user's clicks leave them: a range per row, or a range per run.
        std::vector<RowRun> runs;
        if (pattern == 0) {
            for (int row = 0; row < rows; row += 2)
                runs.push_back({row, 1});
        } else {
            runs = {{5, 100}, {rows / 2, 3000}, {rows - 7, 7}};
        }
        QItemSelection selection;
        const int last = list.columnCount() - 1;
        for (const RowRun &run : runs)
            selection.append(QItemSelectionRange(list.model()->index(run.first, 0),
                                                 list.model()->index(run.first + run.count - 1, last)));
        list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    ui->messages.clear();
    ui->works.clear();
    ui->workDone.clear();
    const Snapshot before = snapshot();
    QVERIFY(!before.selected.empty());

    // What must be left: the table's lines but those of the selected rows.
    QByteArray expected;
    int left = 0;
    {
        const QList<QByteArray> lines = before.entry.split('\n');
        std::size_t run = 0;
        for (int row = 0; row < rows; ++row) {
            while (run < before.selected.size()
                   && row >= before.selected[run].first + before.selected[run].count)
                ++run;
            if (run < before.selected.size() && row >= before.selected[run].first)
                continue;
            expected += lines[row] + '\n';
            ++left;
        }
    }

    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? rows / 2 : where == 2 ? rows : -1);
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    QCOMPARE(ui->works, QStringList{"Deleting rows"});
    if (where >= 0) {
        if (where < 2 && pattern != 2)  // every row is one piece
            QVERIFY(ui->workDone.value(0) < rows);
        compareWith(before);
        return;
    }
    QVERIFY(tableText(list.tableModel()) == expected);
    QCOMPARE(Korvane::npts, left);
    QVERIFY(list.selectedRowRuns().empty());
    QCOMPARE(w->undoStack->index(), before.undoIndex + 1);
    QVERIFY(w->hasUnsavedWork(Window1::TableId::Entry));
    // Undo brings every row back where it was; redo deletes them again.
    w->undoStack->undo();
    QVERIFY(tableText(list.tableModel()) == before.entry);
    QCOMPARE(Korvane::npts, rows);
    w->undoStack->redo();
    QVERIFY(tableText(list.tableModel()) == expected);
    QCOMPARE(Korvane::npts, left);
}

// ---- File > Import Data Table: the preview and Okay ---------------------------

namespace {

// A table of names and geographic points, a header line first; a row now and
// then without a latitude (a message of Okay) and one quoted field that runs
// over a line break (a message of the preview).
QByteArray makeTable(int rows)
{
    QByteArray content("Name\tLon\tLat\n");
    for (int i = 0; i < rows; ++i) {
        if (i == rows / 3) {
            content += "\"two\nlines\"\t-70\t-33\n";
            continue;
        }
        content += "P" + QByteArray::number(i) + '\t' + QByteArray::number(-72 + i * 0.00003)
                   + '\t'
                   + (i % 500 == 3 ? QByteArray("north") : QByteArray::number(-33 - i * 0.00001))
                   + '\n';
    }
    return content;
}

} // namespace

void TestLongCommands::importTable(const QString &path, qint64 cancelOkayAt)
{
    ui->openAnswers << path;
    whenModal<ParseTextFileWindow>([this, cancelOkayAt](ParseTextFileWindow *d) {
        pick(d->PopupMenu2, QStringLiteral("2"));
        pick(d->PopupMenu3, QStringLiteral("3"));
        if (cancelOkayAt >= 0) {
            const QStringList told = ui->messages;  // the preview's
            const Korvane::State core = Korvane::saveState();
            const int index = w->undoStack->index();
            ui->cancelAtProgress << cancelOkayAt;
            QTest::mouseClick(d->PushButton1, Qt::LeftButton);
            // Still the window as it was, and nothing behind it changed.
            QCOMPARE(ParseTextFileWindow::existing(), d);
            QCOMPARE(w->Listbox2->rowCount(), 0);
            QVERIFY(Korvane::saveState() == core);
            QCOMPARE(w->undoStack->index(), index);
            QCOMPARE(ui->messages, told);
        }
        QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    });
    QVERIFY(w->menuBar1()->invoke(QStringLiteral("FileImportDataTable")));
}

void TestLongCommands::importPreviewCancelled_data()
{
    addCancelMoments(true);
}

void TestLongCommands::importPreviewCancelled()
{
    QFETCH(int, where);
    // An earlier import, which a cancelled one must leave in place.
    importTable(writeFile(QStringLiteral("small.txt"), makeTable(300)), -1);
    QCOMPARE(w->TabPanel1->currentIndex(), 1);
    ui->messages.clear();
    ui->works.clear();
    ui->workDone.clear();
    const Snapshot before = snapshot();

    const QByteArray content = makeTable(kLines);
    const QString path = writeFile(QStringLiteral("table.txt"), content);
    const qint64 total = 2 * content.size();  // the first pass, then the rows
    QVERIFY(content.size() > 1 << 20);          // a few pieces
    ui->cancelAtProgress << (where == 0 ? 1 : where == 1 ? total / 2 : where == 2 ? total : -1);
    ui->openAnswers << path;
    if (where >= 0) {
        // No window may come; should one come, it is closed and told.
        bool windowCame = false;
        QTimer::singleShot(0, w.get(), [&windowCame] {
            if (ParseTextFileWindow *d = ParseTextFileWindow::existing()) {
                windowCame = true;
                d->reject();
            }
        });
        w->menuBar1()->invoke(QStringLiteral("FileImportDataTable"));
        QCoreApplication::processEvents();
        QVERIFY(!windowCame);
        QCOMPARE(ui->works, QStringList{"Reading \"table.txt\""});
        if (where < 2)
            QVERIFY(ui->workDone.value(0) < total);
        compareWith(before);
        QCOMPARE(w->undoStack->index(), before.undoIndex);
        return;
    }

    // The preview read on one thread in one call.
    Parallel::setThreads(1);
    TextTable::Preview reference = TextTable::readPreview(
        std::string_view(content.constData(), std::size_t(content.size())), PassMessages::kShownNumbers);
    Parallel::setThreads(2);
    QCOMPARE(reference.cutLines, 2);
    const QString cutMessage = PassMessages::summary(
        "A quoted field runs over a line break: these lines are left unchecked",
        PassMessages::Unit::Lines, reference.cutLines, reference.firstCut);
    ListboxModel expected;
    expected.setColumns(reference.shape.nFields);
    expected.replaceRows(std::move(reference.rows));

    QByteArray shown;
    int columns = 0;
    whenModal<ParseTextFileWindow>([&](ParseTextFileWindow *d) {
        shown = tableText(d->Listbox1->tableModel());
        columns = d->Listbox1->columnCount();
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);  // Cancel: nothing imported
    });
    w->menuBar1()->invoke(QStringLiteral("FileImportDataTable"));
    QCOMPARE(ui->works, QStringList{"Reading \"table.txt\""});
    QCOMPARE(columns, expected.columnCount());
    QVERIFY(shown == tableText(expected));
    QCOMPARE(ui->messages, QStringList{cutMessage});
    ui->messages.clear();
    compareWith(before);
}

void TestLongCommands::importOkayCancelled_data()
{
    addCancelMoments(false);
}

void TestLongCommands::importOkayCancelled()
{
    QFETCH(int, where);
    constexpr int kRows = 40000;  // a few pieces
    const QString path = writeFile(QStringLiteral("table.txt"), makeTable(kRows));
    importTable(path, -1);
    const QByteArray plain = tableText(w->Listbox2->tableModel());
    const QStringList told = ui->messages;
    QVERIFY(!told.isEmpty());
    QCOMPARE(ui->works, (QStringList{"Reading \"table.txt\"", "Importing"}));
    // Every preview row from the first with data ("2") on: the data, one
    // row of it over two lines.
    const qint64 total = kRows + 1;
    QCOMPARE(ui->workTotals.value(1), total);

    ui->messages.clear();
    ui->works.clear();
    ui->workDone.clear();
    importTable(path, where == 0 ? 1 : where == 1 ? total / 2 : total);
    QCOMPARE(ui->works, (QStringList{"Reading \"table.txt\"", "Importing", "Importing"}));
    if (where < 2)
        QVERIFY(ui->workDone.value(1) < total);
    QVERIFY(tableText(w->Listbox2->tableModel()) == plain);
    QCOMPARE(ui->messages, told);
}

QTEST_MAIN(TestLongCommands)
#include "tst_long_commands.moc"
