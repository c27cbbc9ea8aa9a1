// File > Import Data Table and the Parsed File table it fills.
#include "Window1.h"

#include "CoordinateList.h"
#include "CoordinateListFile.h"
#include "FileTypes1.h"
#include "ParseTextFileWindow.h"
#include "Listbox.h"
#include "UiServices.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTabWidget>

bool Window1::_FileImportDataTable_Action()
{
    const QString path = UiServices::instance().openFile(FileTypes1::Text());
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

    ParsedFileTarget target;
    target.table = Listbox2;
    target.locColumns = &locColumns;
    target.hasHeaderLine = &hasHeaderLine;
    target.show = [this] { TabPanel1->setCurrentIndex(1); };
    ParseTextFileWindow *window = ParseTextFileWindow::instance(target, this);
    window->ParseTextFile(std::string_view(text.constData(), std::size_t(text.size())));
    // exec() deletes the window on its way out, so the next import starts afresh.
    window->exec();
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
