// File > Import Data Table and the Parsed File table it fills.
#include "Window1.h"

#include "CoordinateList.h"
#include "CoordinateListFile.h"
#include "MemoryBudget.h"
#include "ParseTextFileWindow.h"
#include "Listbox.h"
#include "TableSteps.h"
#include "UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTabWidget>

bool Window1::_FileImportDataTable_Action()
{
    if (!maySaveChanges(TableId::Parsed))
        return false;
    const QString path = UiServices::instance().openFile(importFileType());
    return !path.isEmpty() && importDataTable(path);
}

bool Window1::importDataTable(const QString &path)
{
    // Read once, before any window opens; both passes go over what was read.
    // A file that would not fit is refused before anything changes.
    const QString named = QStringLiteral("The file \"%1\"").arg(QDir::toNativeSeparators(path));
    const auto refuse = [&](std::uint64_t need) {
        const QString no = MemoryBudget::refusal(named, need);
        if (!no.isEmpty())
            UiServices::instance().message(no);
        return !no.isEmpty();
    };
    if (refuse(std::uint64_t(QFileInfo(path).size())))
        return false;
    QByteArray text;
    std::optional<TextTable::Preview> preview;
    try {
        CoordinateList::WholeFile file = CoordinateList::readWholeFile(path);
        if (!file.ok()) {
            UiServices::instance().message(file.error);
            return false;
        }
        // The preview and the Parsed File table each hold a row per line.
        const std::string_view bytes(file.bytes.constData(), std::size_t(file.bytes.size()));
        const std::uint64_t lines = MemoryBudget::countLines(bytes);
        if (refuse(2 * MemoryBudget::rowsNeed(bytes.size(), lines, true) - bytes.size()))
            return false;
        text = CoordinateList::decodeToUtf8(std::move(file.bytes));
        // Read on other threads before any window opens: Cancel leaves
        // everything as it was, and no window comes.
        preview = ParseTextFileWindow::readPreviewInWork(
            std::string_view(text.constData(), std::size_t(text.size())),
            QStringLiteral("Reading \"%1\"").arg(QFileInfo(path).fileName()));
        if (!preview)
            return false;
    } catch (const std::bad_alloc &) {
        UiServices::instance().message(
            QStringLiteral("%1 could not be imported: there is not enough memory. Nothing was "
                           "changed.")
                .arg(named));
        return false;
    }

    // The last import moves into the undo step while the window is open, and
    // comes back if nothing is imported.
    Listbox1->commitCellEditor();
    const WindowState before = windowState();
    std::unique_ptr<TableChange> replaced = takeAllRows(TableId::Parsed);
    bool imported = false;

    ParsedFileTarget target;
    target.table = Listbox2;
    target.locColumns = &locColumns;
    target.hasHeaderLine = &hasHeaderLine;
    target.show = [this, &imported] {
        imported = true;
        TabPanel1->setCurrentIndex(1);
    };
    target.datum = PopupMenu1->currentText();
    ParseTextFileWindow *window = ParseTextFileWindow::instance(target, this);
    window->ParseTextFile(std::move(*preview));
    preview.reset();
    // exec() deletes the window on its way out, so the next import starts afresh.
    window->exec();
    if (!imported && Listbox2->rowCount() == 0) {
        replaced->undo(Listbox2->tableModel());
        return true;
    }
    m_parsedName = QFileInfo(path).fileName();
    pushStep(TableId::Parsed, tr("Import"), before, std::move(replaced));
    return true;
}

void Window1::Listbox2_Open()
{
    Listbox2->setColumnType(0, Listbox::ColumnType::CheckBox);
    Listbox2->cellBackgroundPaint = [this](QPainter &g, int row, int column, const QRect &rect) {
        return Listbox2_CellBackgroundPaint(g, row, column, rect);
    };
}

bool Window1::Listbox2_CellBackgroundPaint(QPainter &g, int row, int, const QRect &rect)
{
    return paintImportedRow(g, row, rect);
}
