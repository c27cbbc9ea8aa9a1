// The file commands of the main window: Open, New and the three saves.
#include "Window1.h"

#include "CoordinateList.h"
#include "CoordinateListFile.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "FileTypes1.h"
#include "SelectDatumDialog.h"
#include "UTMZoneDialog.h"
#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "MemoryBudget.h"
#include "MenuBar.h"
#include "PassMessages.h"
#include "PieceWork.h"
#include "RowStore.h"
#include "SaveFile.h"
#include "TableSteps.h"
#include "UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

void useVariableZones(MenuBar *menuBar)
{
    Korvane::FixedUTMZone = false;
    if (menuBar) {
        menuBar->setChecked(QStringLiteral("UTMZoneFixed"), false);
        menuBar->setChecked(QStringLiteral("UTMZoneVariable"), true);
    }
}

QString nativePath(const QString &path) { return QDir::toNativeSeparators(path); }

QString outOfMemory(const QString &named)
{
    return QStringLiteral("%1 could not be opened: there is not enough memory. Nothing was "
                          "changed.")
        .arg(named);
}

} // namespace

bool Window1::_FileOpen_Action()
{
    if (!maySaveChanges(TableId::Entry))
        return false;
    const QString path = UiServices::instance().openFile(FileTypes1::Text());
    return !path.isEmpty() && openCoordinateList(path);
}

bool Window1::openCoordinateList(const QString &path)
{
    using namespace CoordinateList;

    // Read the whole file before anything is cleared, so that a file that
    // cannot be read, or would not fit in memory, costs the user nothing.
    const QString named = QStringLiteral("The file \"%1\"").arg(nativePath(path));
    if (const QString no = MemoryBudget::refusal(named, std::uint64_t(QFileInfo(path).size()));
        !no.isEmpty()) {
        UiServices::instance().message(no);
        return false;
    }
    std::optional<ListText> listText;
    std::uint64_t lineCount = 0;
    try {
        WholeFile file = readWholeFile(path);
        if (!file.ok()) {
            UiServices::instance().message(file.error);
            return false;
        }
        // What its rows will need, beyond the text now held.
        const std::uint64_t bytes = std::uint64_t(file.bytes.size());
        std::size_t mark = 0;
        const bool decoded =
            detectEncoding(std::string_view(file.bytes.constData(), std::size_t(bytes)), mark)
            != TextEncoding::Utf8;
        lineCount = MemoryBudget::countLines(
            std::string_view(file.bytes.constData(), std::size_t(bytes)));
        if (const QString no =
                MemoryBudget::refusal(named, MemoryBudget::rowsNeed(bytes, lineCount, decoded) - bytes);
            !no.isEmpty()) {
            UiServices::instance().message(no);
            return false;
        }
        listText.emplace(std::move(file.bytes));
    } catch (const std::bad_alloc &) {
        UiServices::instance().message(outOfMemory(named));
        return false;
    }
    const ListText &list = *listText;
    const HeaderLayout &layout = list.layout();
    if (list.refused()) {
        // A table of some other kind: nothing changes unless the user takes
        // the way meant for it.
        if (UiServices::instance().question(importInsteadQuestion(QFileInfo(path).fileName())))
            return maySaveChanges(TableId::Parsed) && importDataTable(path);
        return false;
    }

    LineSplitter lines = list.dataLines();
    ListboxModel &table = Listbox1->tableModel();
    if (const std::int64_t line = findOverlongLine(lines, layout, table.rowTextLimit())) {
        UiServices::instance().message(
            QStringLiteral("The file \"%1\" could not be read: line %2 holds more text than a "
                           "table row can keep")
                .arg(nativePath(path))
                .arg(line));
        return false;
    }

    // The prompts come before anything changes: a refused zone puts back
    // what the datum prompt set, and the table, its title and the modes stay.
    Listbox1->commitCellEditor();
    const WindowState before = windowState();

    ReadState state = list.startState();
    Korvane::utmZone[1] = 0;
    SelectDatumDialog::showModal(PopupMenu1, this);
    if (layout.asksZone) {
        UTMZoneDialog::showModal(this);
        if (!UTMZoneDialog::answered()) {
            applyState(before, windowState());
            UiServices::instance().message(QStringLiteral(
                "You can't enter UTM data without specifying a zone. Entry is canceled"));
            return false;
        }
        state.zoneInForce = {CoordinateText::Status::Ok, Korvane::utmZone};
    }

    // Read on other threads into a table of its own, while the window shows
    // the old one; the rows change places only once the whole file is read.
    // Cancel puts back what the prompts set, and nothing else has changed.
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    ListboxModel read;
    read.setColumns(table.columnCount());
    read.setRowTextLimit(table.rowTextLimit());
    read.reserveRows(std::size_t(lineCount));  // a row a line at most: the index grows once
    const std::string_view text = lines.rest();
    WorkProgress progress(std::int64_t(text.size()));
    // The work writes the core's row count and zone: no copy reads them meanwhile.
    const QSignalBlocker noCopies(recoveryTimer);
    bool finished = false;
    try {
        finished = runLongWork(
            QStringLiteral("Opening \"%1\"").arg(QFileInfo(path).fileName()), progress,
            [&](WorkProgress &p) { PieceWork::readDataLines(read, text, layout, state, p); });
    } catch (const std::bad_alloc &) {
        // The rows read so far go with `read`; what the prompts set goes back.
        applyState(before, windowState());
        UiServices::instance().message(outOfMemory(named));
        return false;
    }
    if (!finished) {
        applyState(before, windowState());
        return false;
    }
    const std::int64_t rowsRead = Korvane::npts;
    const Korvane::ZoneArray zoneLeft = Korvane::utmZone;

    m_documentName = QFileInfo(path).fileName();
    // The old rows go into the undo step, not away.
    std::unique_ptr<TableChange> replaced = takeAllRows(TableId::Entry);
    TabPanel1->setCurrentIndex(0);
    useVariableZones(menuBar1());
    Korvane::DataAsEntered = inputKindText(layout.kind);
    switch (layout.kind) {
    case InputKind::UTM:
        RadioButton2->setChecked(true);
        break;
    case InputKind::LL:
        RadioButton1->setChecked(true);
        break;
    case InputKind::Unknown:
        break;
    }

    PassMessages messages(PassMessages::Unit::Lines);
    {
        RowStore rows;
        read.swapRows(rows);
        table.replaceRows(std::move(rows));
    }
    Korvane::npts = rowsRead;
    Korvane::utmZone = zoneLeft;
    progress.tellAgain(messages.lineHook());
    // The table is the file's: nothing unsaved, and undo brings back the old one.
    pushStep(TableId::Entry, tr("Open"), before, std::move(replaced));
    m_savedIndex[std::size_t(TableId::Entry)] = undoStack->index();
    tableChanged(TableId::Entry);
    messages.finish();
    return true;
}

void Window1::writeTextFile(const QString &mode)
{
    saveTable(TabPanel1->currentIndex() == 1 && Listbox2->rowCount() > 0 ? TableId::Parsed
                                                                          : TableId::Entry,
              mode);
}

bool Window1::saveTable(TableId table, const QString &mode)
{
    using namespace CoordinateList;

    const std::optional<SaveMode> saveMode = saveModeFromText(mode);
    if (!saveMode)
        return false;
    Listbox1->commitCellEditor();  // what is typed is saved, and the edit is its own step
    const QString path = UiServices::instance().saveFile(FileTypes1::Text(),
                                                         QStringLiteral("Korvane conversion"));
    if (path.isEmpty())
        return false;

    // Written beside the target and moved over it only once complete, so a
    // failed save leaves an existing file as it was (a pipe or device is
    // written into). Unbuffered: the writer hands over large pieces itself,
    // and each write's outcome is then the disk's own, with its reason.
    SaveFile file(path);
    const auto failed = [&](const QString &reason) {
        UiServices::instance().message(
            QStringLiteral("The file \"%1\" could not be saved: %2").arg(nativePath(path), reason));
    };
    if (!file.open()) {
        failed(file.errorString());
        return false;
    }
    // Written on another thread; nothing changes the table meanwhile, and a
    // cancelled save ends as a failed one does, without a message.
    const ListboxModel &model = *tableModel(table);
    // About the text written: the records in use (a delete leaves those of the
    // rows it took in the table's blocks while its step lives).
    const RowStore &rows = model.rows();
    WorkProgress progress(std::int64_t(rows.bytes() - std::min(rows.bytes(), rows.waste())));
    ProgressDevice out(file.device(), progress);
    WriteResult result;
    const bool finished =
        runLongWork(QStringLiteral("Saving \"%1\"").arg(QFileInfo(path).fileName()), progress,
                    [&](WorkProgress &) {
                        result = table == TableId::Parsed ? writeWholeTable(out, model)
                                                          : writeEntryTable(out, model, *saveMode);
                    });
    if (!finished) {
        file.cancel();
        return false;
    }
    if (!result.written) {
        const QString reason = file.errorString();
        file.cancel();  // the partial copy is discarded, the old file kept
        failed(reason);
        return false;
    }
    if (!file.commit()) {
        failed(file.errorString());
        return false;
    }
    m_savedIndex[std::size_t(table)] = undoStack->index();
    if (table == TableId::Entry)
        m_documentName = QFileInfo(path).fileName();
    tableChanged(table);
    const std::int64_t skipped = result.skipped;
    if (skipped >= 1) {
        UiServices::instance().message(
            QString::number(skipped)
            + QStringLiteral(" unchecked rows were skipped. To write these rows to a data file, "
                             "make sure they are checked"));
    }
    return true;
}

bool Window1::_FileSaveTable_Action()
{
    writeTextFile(QStringLiteral("all"));
    return true;
}

bool Window1::_FileSaveUTM_Action()
{
    writeTextFile(QStringLiteral("UTM"));
    return true;
}

bool Window1::_FileSaveLongLatitude_Action()
{
    writeTextFile(QStringLiteral("LL"));
    return true;
}

bool Window1::_FileNew_Action()
{
    if (!maySaveChanges(TableId::Entry))
        return true;
    const WindowState before = windowState();
    std::unique_ptr<TableChange> replaced = takeAllRows(TableId::Entry);
    TabPanel1->setCurrentIndex(0);
    m_documentName.clear();
    Korvane::utmZone[1] = 0;
    useVariableZones(menuBar1());

    // Counted with the row, so that the count matches the table while the
    // datum prompt is open.
    const int row = appendEntryRow(Listbox1->tableModel());
    Listbox1->setCellCheck(row, 0, true);
    Listbox1->setCell(row, 0, QStringLiteral("1"));

    SelectDatumDialog::showModal(PopupMenu1, this);
    // An empty table holds nothing to save; undo brings back the old one.
    pushStep(TableId::Entry, tr("New"), before, std::move(replaced));
    m_savedIndex[std::size_t(TableId::Entry)] = undoStack->index();
    tableChanged(TableId::Entry);

    // Geographic entry starts at the longitude, UTM entry at the zone.
    Listbox1->editCell(row, RadioButton1->isChecked() ? 1 : 3);
    return true;
}
