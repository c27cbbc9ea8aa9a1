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
#include "MenuBar.h"
#include "PassMessages.h"
#include "SaveFile.h"
#include "UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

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

} // namespace

bool Window1::_FileOpen_Action()
{
    const QString path = UiServices::instance().openFile(FileTypes1::Text());
    return !path.isEmpty() && openCoordinateList(path);
}

bool Window1::openCoordinateList(const QString &path)
{
    using namespace CoordinateList;

    // Read the whole file before anything is cleared, so that a file that
    // cannot be read costs the user nothing.
    WholeFile file = readWholeFile(path);
    if (!file.ok()) {
        UiServices::instance().message(file.error);
        return false;
    }
    const ListText list(std::move(file.bytes));
    const HeaderLayout &layout = list.layout();
    if (list.refused()) {
        // A table of some other kind: nothing changes unless the user takes
        // the way meant for it.
        if (UiServices::instance().question(importInsteadQuestion(QFileInfo(path).fileName())))
            return importDataTable(path);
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
    const double a = Korvane::a;
    const double b = Korvane::b;
    const int datum = PopupMenu1->currentIndex();
    const Korvane::ZoneArray zone = Korvane::utmZone;

    ReadState state = list.startState();
    Korvane::utmZone[1] = 0;
    SelectDatumDialog::showModal(PopupMenu1, this);
    if (layout.asksZone) {
        UTMZoneDialog::showModal(this);
        if (Korvane::utmZone[1] == 0) {
            Korvane::a = a;
            Korvane::b = b;
            {
                // The axes are restored already: no recalculation.
                const QSignalBlocker quiet(PopupMenu1);
                PopupMenu1->setCurrentIndex(datum);
            }
            Korvane::utmZone = zone;
            UiServices::instance().message(QStringLiteral(
                "You can't enter UTM data without specifying a zone. Entry is canceled"));
            return false;
        }
        state.zoneInForce = {CoordinateText::Status::Ok, Korvane::utmZone};
    }

    setWindowTitle(QFileInfo(path).fileName());
    clearEntryTable(table);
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
    readDataLines(table, lines, layout, state, messages.lineHook());
    messages.finish();
    return true;
}

void Window1::writeTextFile(const QString &mode)
{
    using namespace CoordinateList;

    const std::optional<SaveMode> saveMode = saveModeFromText(mode);
    if (!saveMode)
        return;
    const QString path = UiServices::instance().saveFile(FileTypes1::Text(),
                                                         QStringLiteral("Korvane conversion"));
    if (path.isEmpty())
        return;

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
        return;
    }
    const WriteResult result = TabPanel1->currentIndex() == 1 && Listbox2->rowCount() > 0
                                   ? writeWholeTable(file.device(), Listbox2->tableModel())
                                   : writeEntryTable(file.device(), Listbox1->tableModel(), *saveMode);
    if (!result.written) {
        const QString reason = file.errorString();
        file.cancel();  // the partial copy is discarded, the old file kept
        failed(reason);
        return;
    }
    if (!file.commit()) {
        failed(file.errorString());
        return;
    }
    const std::int64_t skipped = result.skipped;
    if (skipped >= 1) {
        UiServices::instance().message(
            QString::number(skipped)
            + QStringLiteral(" unchecked rows were skipped. To write these rows to a data file, "
                             "make sure they are checked"));
    }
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
    clearEntryTable(Listbox1->tableModel());
    Korvane::utmZone[1] = 0;
    useVariableZones(menuBar1());

    // Counted with the row, so that the count matches the table while the
    // datum prompt is open.
    const int row = appendEntryRow(Listbox1->tableModel());
    Listbox1->setCellCheck(row, 0, true);
    Listbox1->setCell(row, 0, QStringLiteral("1"));

    SelectDatumDialog::showModal(PopupMenu1, this);

    // Geographic entry starts at the longitude, UTM entry at the zone.
    Listbox1->editCell(row, RadioButton1->isChecked() ? 1 : 3);
    return true;
}
