// File > Import Data Table and the Parsed File table it fills.
#include "Window1.h"

#include "CoordinateList.h"
#include "CoordinateListFile.h"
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
    CoordinateList::WholeFile file = CoordinateList::readWholeFile(path);
    if (!file.ok()) {
        UiServices::instance().message(file.error);
        return false;
    }
    const QByteArray text = CoordinateList::decodeToUtf8(std::move(file.bytes));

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
    window->ParseTextFile(std::string_view(text.constData(), std::size_t(text.size())));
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
