#include "Listbox.h"

#include "ClipboardText.h"
#include "ListboxModel.h"
#include "NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <vector>

namespace {

// A cell draws at most this many characters, whatever its text holds: more is
// wider than any screen, and laying out a text of hundreds of megabytes takes
// seconds or runs out of memory.
constexpr qsizetype kDrawnCharsMax = 4096;
// The editor is a QLineEdit, whose every keystroke lays out its whole text: at
// this length (its own default limit) a keystroke still takes milliseconds;
// a megabyte takes seconds.
constexpr qsizetype kEditedCharsMax = 32767;

// At most `limit` UTF-16 characters of a UTF-8 text, decoding only what they need.
QString leadingText(std::string_view utf8, qsizetype limit, bool *cut = nullptr)
{
    // Three bytes make at least one UTF-16 character.
    const std::size_t bytes = std::min(utf8.size(), static_cast<std::size_t>(3 * limit + 3));
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes));
    const bool longer = text.size() > limit || bytes < utf8.size();
    if (text.size() > limit)
        text.truncate(text[limit - 1].isHighSurrogate() ? limit - 1 : limit);
    if (cut)
        *cut = longer;
    return text;
}

// Tabs and line breaks would split the cell into fields or lines of a saved
// file: whatever enters the editor (typed, pasted, dropped) has spaces instead.
class NoBreaksValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        for (QChar &c : input)
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        return Acceptable;
    }
};

// Draws the background hook, the cell and a vertical grid line, and owns the
// one cell editor: it raises the text and key hooks and keeps the editor open
// while another window (a message box) has the focus.
class ListboxDelegate final : public QStyledItemDelegate {
public:
    explicit ListboxDelegate(Listbox &listbox, ListboxModel &model)
        : QStyledItemDelegate(&listbox), m_listbox(listbox), m_model(model)
    {
    }

    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(m_editor.data()); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(static_cast<int>(kEditedCharsMax));
        editor->setValidator(new NoBreaksValidator(editor));
        m_editor = editor;
        m_index = index;
        m_edited = false;
        QObject::connect(editor, &QLineEdit::textEdited, editor,
                         [this, editor](const QString &text) { userEdited(editor, text); });
        if (m_listbox.cellEditOpened)
            m_listbox.cellEditOpened(index.row(), index.column());
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        const bool open = editor == m_editor;
        const QPersistentModelIndex edited = m_index;
        if (open) {
            m_editor = nullptr;
            m_index = QPersistentModelIndex();
        }
        QStyledItemDelegate::destroyEditor(editor, index);
        if (open && edited.isValid() && m_listbox.cellEditClosed)
            m_listbox.cellEditClosed(edited.row(), edited.column());
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        // Every keystroke writes the cell, which comes back here: leave the
        // editor alone then, or the caret would jump to the end. A longer cell
        // is edited in its first kEditedCharsMax characters.
        const QString text = leadingText(m_model.cellUtf8(index.row(), index.column()),
                                         kEditedCharsMax);
        if (line->text() != text)
            line->setText(text);
        markEditor(line);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // Only what the user changed: an editor that holds the first part of
        // a long cell would otherwise cut the cell just by closing.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && (editor != m_editor.data() || m_edited))
            model->setData(index, line->text(), Qt::EditRole);
    }

    // Not the base class's: it takes the whole text of the cell to draw the few
    // characters that fit, and lays all of it out.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        option->index = index;
        const QVariant check = index.data(Qt::CheckStateRole);
        if (check.isValid()) {
            option->features |= QStyleOptionViewItem::HasCheckIndicator;
            option->checkState = check.value<Qt::CheckState>();
        }
        bool cut = false;
        option->text = leadingText(m_model.cellUtf8(index.row(), index.column()), kDrawnCharsMax,
                                   &cut);
        if (cut)
            option->text += QChar(0x2026);  // the same mark as the elision
        option->features |= QStyleOptionViewItem::HasDisplay;
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.canConvert<QBrush>())
            option->palette.setBrush(QPalette::Text, foreground.value<QBrush>());
        option->styleObject = nullptr;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (m_listbox.cellBackgroundPaint) {
            painter->save();
            m_listbox.cellBackgroundPaint(*painter, index.row(), index.column(), option.rect);
            painter->restore();
        }
        // Qt's view asks its base class, which holds no selection here.
        QStyleOptionViewItem shown = option;
        shown.state.setFlag(QStyle::State_Selected, m_listbox.isSelected(index.row()));
        QStyledItemDelegate::paint(painter, shown, index);
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        const QColor grid = QColor::fromRgba(
            static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
        const QPen oldPen = painter->pen();
        painter->setPen(grid);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->setPen(oldPen);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const bool checked = m_model.cellCheck(index.row(), index.column());
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (index.isValid() && checked != m_model.cellCheck(index.row(), index.column())
            && m_listbox.cellCheckChange)
            m_listbox.cellCheckChange(index.row(), index.column());
        return handled;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (m_editor && object == m_editor.data()) {
            if (event->type() == QEvent::KeyPress && m_index.isValid()) {
                auto *key = static_cast<QKeyEvent *>(event);
                if (m_listbox.cellKeyDown
                    && m_listbox.cellKeyDown(m_index.row(), m_index.column(), key))
                    return true;
                if (object != m_editor.data())
                    return true;  // the hook moved editing elsewhere
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                    // Qt would open the next cell of the row, whatever the
                    // table's input columns are; the user leaves the table instead.
                    leaveTable(key->key() == Qt::Key_Tab
                               && !key->modifiers().testFlag(Qt::ShiftModifier));
                    return true;
                }
            } else if (event->type() == QEvent::FocusOut
                       && focusLeftWindow(static_cast<QFocusEvent *>(event))) {
                // Qt would close the editor; the user comes back to it instead.
                return false;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool focusLeftWindow(const QFocusEvent *event) const
    {
        const QWidget *window = m_editor->window();
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window)
            return true;
        if (event->reason() == Qt::ActiveWindowFocusReason
            || event->reason() == Qt::PopupFocusReason)
            return true;
        const QWidget *focus = QApplication::focusWidget();
        return focus && focus->window() != window;
    }

    void leaveTable(bool forward)
    {
        QWidget *editor = m_editor.data();
        emit commitData(editor);
        // The list takes the focus back from its editor, and passes it on.
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_listbox.focusNextControl(forward);
    }

    void userEdited(QLineEdit *editor, const QString &text) const
    {
        if (editor != m_editor.data() || !m_index.isValid())
            return;
        const int row = m_index.row();
        const int column = m_index.column();
        m_edited = true;
        const QByteArray utf8 = text.toUtf8();
        m_model.setCellUtf8(row, column, std::string_view(utf8.constData(), utf8.size()));
        markEditor(editor);
        if (!m_listbox.cellTextChange)
            return;
        const bool hadFocus = editor->hasFocus();
        m_listbox.cellTextChange(row, column);
        // A message box shown by the hook took the focus; give it back so that
        // typing goes on where it stopped, whatever the window system does.
        if (hadFocus && editor == m_editor.data() && !editor->hasFocus()
            && !QApplication::activeModalWidget()) {
            QWidget *window = editor->window();
            if (!window->isActiveWindow())
                window->activateWindow();
            editor->setFocus(Qt::ActiveWindowFocusReason);
        }
    }

    // The editor shows what the cell shows: text that cannot be used in the
    // model's colour, with its reason as the tooltip.
    void markEditor(QLineEdit *editor) const
    {
        const QVariant foreground = m_index.data(Qt::ForegroundRole);
        QPalette palette = editor->palette();
        palette.setBrush(QPalette::Text, foreground.canConvert<QBrush>()
                                             ? foreground.value<QBrush>()
                                             : m_listbox.palette().brush(QPalette::Text));
        editor->setPalette(palette);
        editor->setToolTip(m_index.data(Qt::ToolTipRole).toString());
    }

    Listbox &m_listbox;
    ListboxModel &m_model;
    // A QWidget pointer: events reach the filter while the editor is destroyed.
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_index;
    mutable bool m_edited = false;  // the user changed the open editor's text
};

ListboxDelegate *delegateOf(const Listbox &listbox)
{
    return static_cast<ListboxDelegate *>(listbox.itemDelegate());
}

}  // namespace

Listbox::Listbox(QWidget *parent) : QTableView(parent), m_model(new ListboxModel(this))
{
    setModel(m_model);
    QItemSelectionModel *qtSelection = selectionModel();
    m_selection = new RowSelection(m_model, this);
    setSelectionModel(m_selection);
    delete qtSelection;
    m_model->problemForeground = QBrush(QColor(204, 0, 0));
    setItemDelegate(new ListboxDelegate(*this, *m_model));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setShowGrid(false);  // the delegate draws vertical lines only
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // New columns take the width asked for them, whenever they appear.
    connect(columns, &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
        const auto &widths = m_model->columnWidths;
        for (int c = oldCount; c < newCount && c < static_cast<int>(widths.size()); ++c)
            if (widths[static_cast<std::size_t>(c)] > 0)
                setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    });
}

Listbox::~Listbox() = default;

int Listbox::columnCount() const { return m_model->columnCount(); }

void Listbox::setColumnCount(int count) { m_model->setColumns(count); }

void Listbox::setColumnWidths(const QString &widths)
{
    auto &stored = m_model->columnWidths;
    stored.clear();
    for (QStringView part : QStringView(widths).split(u','))
        stored.push_back(static_cast<int>(std::clamp<std::int64_t>(textToInteger(part), 0, 1 << 20)));
    const int count = std::min(columnCount(), static_cast<int>(stored.size()));
    for (int c = 0; c < count; ++c)
        if (stored[static_cast<std::size_t>(c)] > 0)
            setColumnWidth(c, stored[static_cast<std::size_t>(c)]);
}

QString Listbox::heading(int column) const { return m_model->heading(column); }

void Listbox::setHeading(int column, const QString &text) { m_model->setHeading(column, text); }

Listbox::ColumnType Listbox::columnType(int column) const { return m_model->columnType(column); }

void Listbox::setColumnType(int column, ColumnType type) { m_model->setColumnType(column, type); }

int Listbox::rowCount() const { return m_model->rowCount(); }

void Listbox::addRow() { m_model->appendRow(); }

void Listbox::removeRow(int row) { m_model->removeRowAt(row); }

void Listbox::deleteAllRows() { m_model->clearRows(); }

QString Listbox::cell(int row, int column) const
{
    const std::string_view text = m_model->cellUtf8(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Listbox::setCell(int row, int column, const QString &text)
{
    if (!m_model->contains(row, column))
        return;
    const QByteArray utf8 = text.toUtf8();
    m_model->setCellUtf8(row, column, std::string_view(utf8.constData(), utf8.size()));
}

std::string_view Listbox::cellUtf8(int row, int column) const
{
    return m_model->cellUtf8(row, column);
}

void Listbox::setCellUtf8(int row, int column, std::string_view text)
{
    m_model->setCellUtf8(row, column, text);
}

void Listbox::setCellsUtf8(int row, int first, std::initializer_list<std::string_view> texts)
{
    m_model->setCellsUtf8(row, first, std::span(texts.begin(), texts.size()));
}

bool Listbox::cellCheck(int row, int column) const { return m_model->cellCheck(row, column); }

void Listbox::setCellCheck(int row, int column, bool checked)
{
    m_model->setCellCheck(row, column, checked);
}

void Listbox::setMultipleSelection(bool multiple)
{
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
}

bool Listbox::isSelected(int row) const { return m_selection->isRowSelected(row); }

bool Listbox::hasSelection() const { return m_selection->hasSelectedRows(); }

void Listbox::setSelected(int row, bool selected)
{
    if (!m_model->contains(row, 0))
        return;
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::Rows;
    if (!selected)
        command |= QItemSelectionModel::Deselect;
    else if (selectionMode() == QAbstractItemView::SingleSelection)
        command |= QItemSelectionModel::ClearAndSelect;
    else
        command |= QItemSelectionModel::Select;
    selectionModel()->select(m_model->index(row, 0), command);
}

std::vector<ListboxModel::RowRun> Listbox::selectedRowRuns() const
{
    return m_selection->selectedRuns();
}

QItemSelectionModel::SelectionFlags Listbox::selectionCommand(const QModelIndex &index,
                                                              const QEvent *event) const
{
    using Flags = QItemSelectionModel::SelectionFlags;
    const Flags command = QTableView::selectionCommand(index, event);
    const Flags rows = QItemSelectionModel::Rows;
    const bool selected = index.isValid() && m_selection->isRowSelected(index.row());
    const QEvent::Type type = event ? event->type() : QEvent::None;
    const auto *input = event && event->isInputEvent() ? static_cast<const QInputEvent *>(event)
                                                       : nullptr;
    const Qt::KeyboardModifiers modifiers =
        input ? input->modifiers() : QGuiApplication::keyboardModifiers();
    const bool shift = modifiers & Qt::ShiftModifier, control = modifiers & Qt::ControlModifier;

    if (selectionMode() == QAbstractItemView::SingleSelection) {
        if (control && selected && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return QItemSelectionModel::Deselect | rows;
        return command;
    }
    if (selectionMode() != QAbstractItemView::ExtendedSelection)
        return command;
    const auto *mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                            ? static_cast<const QMouseEvent *>(event)
                            : nullptr;
    const bool right = mouse && mouse->button() == Qt::RightButton;
    if (type == QEvent::MouseButtonPress) {
        m_pressedRow = index.isValid() ? index.row() : -1;
        m_ctrlDrag = QItemSelectionModel::NoUpdate;
        // A click on a selected row keeps the selection until the release.
        if (selected && !shift && !control)
            return QItemSelectionModel::NoUpdate;
        if (command & QItemSelectionModel::Toggle) {
            m_ctrlDrag = selected ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
            return (command & ~Flags(QItemSelectionModel::Toggle)) | m_ctrlDrag;
        }
    } else if (type == QEvent::MouseMove) {
        if ((command & QItemSelectionModel::Toggle) && m_ctrlDrag != QItemSelectionModel::NoUpdate)
            return (command & ~Flags(QItemSelectionModel::Toggle)) | m_ctrlDrag;
    } else if (type == QEvent::MouseButtonRelease) {
        const bool pressedSelected = index.isValid() && index.row() == m_pressedRow && selected;
        if ((pressedSelected || !index.isValid()) && state() != DragSelectingState && !shift
            && !control && (!right || !index.isValid()))
            return QItemSelectionModel::ClearAndSelect | rows;
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void Listbox::focusNextControl(bool forward)
{
    // From the list itself, also when its window is not active and the
    // closed editor is still the window's focus widget.
    setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(forward);
}

void Listbox::editCell(int row, int column)
{
    const QModelIndex index = m_model->index(row, column);
    if (!(m_model->flags(index) & Qt::ItemIsEditable))
        return;
    // The view opens no editor while another is open.
    if (QWidget *open = cellEditor())
        closeEditor(open, QAbstractItemDelegate::NoHint);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    if (QLineEdit *editor = delegateOf(*this)->editor()) {
        editor->selectAll();
        editor->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *Listbox::cellEditor() const { return delegateOf(*this)->editor(); }

QString Listbox::selectedRowsText() const
{
    std::vector<int> columns;
    for (int c = 0; c < columnCount(); ++c)
        if (columnType(c) != ColumnType::CheckBox)
            columns.push_back(c);
    std::string text;
    for (const ListboxModel::RowRun &run : m_selection->selectedRuns())
        for (int row = run.first; row < run.first + run.count; ++row)
            ClipboardText::appendRow(text, *m_model, row, columns);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void Listbox::copyRows() const
{
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void Listbox::pasteRows()
{
    if (paste)
        paste(QGuiApplication::clipboard()->text());
}

void Listbox::deleteRows()
{
    if (deleteSelectedRows && hasSelection())
        deleteSelectedRows();
}

void Listbox::cutRows()
{
    if (!deleteSelectedRows || !hasSelection())
        return;
    copyRows();
    deleteSelectedRows();
}

void Listbox::commitCellEditor()
{
    if (QWidget *editor = cellEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void Listbox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Delete) && !cellEditor() && deleteSelectedRows) {
        deleteRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Listbox::selectAllRows()
{
    if (rowCount() == 0 || columnCount() == 0)
        return;
    selectionModel()->select(QItemSelection(m_model->index(0, 0),
                                            m_model->index(rowCount() - 1, columnCount() - 1)),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
