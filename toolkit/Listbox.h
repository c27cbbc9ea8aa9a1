// The one table widget of the program: the entry table, the Parsed File table
// and the import preview. A QTableView over a compact model of our own, so that
// a million rows stay cheap.
#pragma once

#include "ListboxModel.h"
#include "RowSelection.h"

#include <QString>
#include <QTableView>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

class QKeyEvent;
class QPainter;

class Listbox : public QTableView {
    Q_OBJECT
public:
    using ColumnType = ListboxModel::ColumnType;

    explicit Listbox(QWidget *parent = nullptr);
    ~Listbox() override;

    // The cells, for code that works on tables as data.
    ListboxModel &tableModel() { return *m_model; }
    const ListboxModel &tableModel() const { return *m_model; }

    int columnCount() const;
    void setColumnCount(int count);
    // Pixel widths separated by commas ("60,80,80"); widths beyond the column
    // count are ignored, columns without one keep the default width.
    void setColumnWidths(const QString &widths);
    QString heading(int column) const;
    void setHeading(int column, const QString &text);
    ColumnType columnType(int column) const;
    void setColumnType(int column, ColumnType type);

    int rowCount() const;
    void addRow();  // an empty, unchecked row at the end
    void removeRow(int row);
    void deleteAllRows();

    // Setting a cell from code never raises cellTextChange.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // UTF-8 fast paths for readers and writers of large tables. The view stays
    // valid until the row is changed.
    std::string_view cellUtf8(int row, int column) const;
    void setCellUtf8(int row, int column, std::string_view text);
    // Cells first, first + 1, ... of one row in one go.
    void setCellsUtf8(int row, int first, std::initializer_list<std::string_view> texts);
    bool cellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);

    void setMultipleSelection(bool multiple);
    bool isSelected(int row) const;
    bool hasSelection() const;
    void setSelected(int row, bool selected);
    // The selected rows as runs of neighbours, from the top.
    std::vector<ListboxModel::RowRun> selectedRowRuns() const;

    // Opens the editor of a cell, with its text selected.
    void editCell(int row, int column);
    // The open cell editor, or nullptr.
    QWidget *cellEditor() const;

    // The edit commands on the table itself, when no cell is being edited
    // (while one is, they act on its editor). Copy puts the selected rows on
    // the clipboard, in table order, one tab-separated line each, the
    // check-box columns left out; with no row selected it does nothing.
    void copyRows() const;
    // The text copyRows puts on the clipboard.
    QString selectedRowsText() const;
    // Hands the clipboard's text to the paste hook.
    void pasteRows();
    // The delete hook on the selected rows (the Delete key, Edit > Delete);
    // cut copies them first. Nothing without a hook or a selected row.
    void deleteRows();
    void cutRows();
    // Closes the open cell editor, keeping what was typed: a command that
    // changes the table records the edit as a step of its own first.
    void commitCellEditor();
    // Selects every row, also in a table that lets the user pick only one.
    void selectAllRows();

    // While a Batch lives, added rows and set cells are announced to the view
    // once, when it ends.
    class Batch {
    public:
        explicit Batch(Listbox &listbox) : m_batch(*listbox.m_model) {}

    private:
        ListboxModel::Batch m_batch;
    };

    // Edit > Paste with the table focused and no cell being edited: the
    // clipboard's text. Without a hook the table takes no paste.
    std::function<void(const QString &text)> paste;

    // Edit > Delete, Edit > Cut or the Delete key with rows selected and no
    // cell being edited.
    std::function<void()> deleteSelectedRows;
    // A cell's editor opened, and closed again (its text is in the cell by
    // then): what lies between is one edit of the user's.
    std::function<void(int row, int column)> cellEditOpened;
    std::function<void(int row, int column)> cellEditClosed;
    // The user ticked or cleared a check box (with the mouse or the keyboard).
    std::function<void(int row, int column)> cellCheckChange;

    // Raised while the user types in a cell's editor, after every change of its
    // text, once the new text is in the cell. Never raised by setCell. Escape
    // closes the editor but keeps what was typed: it is already in the cell.
    std::function<void(int row, int column)> cellTextChange;
    // A key pressed in a cell's editor (Tab, Shift+Tab and Return included);
    // true means handled: the list does nothing more with it. A Tab (Shift+Tab)
    // it leaves alone closes the editor, keeping its text, and moves the focus
    // to the next (previous) control of the window, as Tab does anywhere else:
    // it never opens another cell.
    std::function<bool(int row, int column, QKeyEvent *event)> cellKeyDown;
    // Paints a cell's background before its text, check box and selection;
    // its result is ignored, the list always draws the rest.
    std::function<bool(QPainter &painter, int row, int column, const QRect &rect)>
        cellBackgroundPaint;

    // Moves the keyboard focus to the control after (before) the list in the
    // window's tab order.
    void focusNextControl(bool forward);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Qt's, with the choices it makes from its own selection (Ctrl+click
    // deselects a selected row, a click on one waits for the release)
    // made from this list's.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    ListboxModel *m_model;
    RowSelection *m_selection;
    // What a Ctrl+click chose for the rows a drag from it goes over, and the
    // row pressed, as Qt keeps them for its own selection.
    mutable QItemSelectionModel::SelectionFlags m_ctrlDrag = QItemSelectionModel::NoUpdate;
    mutable int m_pressedRow = -1;
};
