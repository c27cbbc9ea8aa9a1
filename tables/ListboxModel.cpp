#include "ListboxModel.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kCountSize = sizeof(std::uint32_t);

std::size_t headerSize(int columns)
{
    const auto n = static_cast<std::size_t>(columns);
    return kCountSize + n * sizeof(std::uint32_t) + (n + 7) / 8;
}

}  // namespace

// ---- RowCells ----

RowCells &RowCells::operator=(RowCells &&other) noexcept
{
    if (this != &other) {
        std::free(m_block);
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

RowCells::~RowCells() { std::free(m_block); }

int RowCells::columns() const noexcept
{
    if (!m_block)
        return 0;
    std::uint32_t n;
    std::memcpy(&n, m_block, sizeof n);
    return static_cast<int>(n);
}

std::uint32_t *RowCells::ends() const noexcept
{
    return reinterpret_cast<std::uint32_t *>(m_block + kCountSize);
}

unsigned char *RowCells::checks() const noexcept
{
    return m_block + kCountSize + static_cast<std::size_t>(columns()) * sizeof(std::uint32_t);
}

char *RowCells::textStart() const noexcept
{
    return reinterpret_cast<char *>(m_block + headerSize(columns()));
}

std::uint32_t RowCells::textSize() const noexcept
{
    const int n = columns();
    return n == 0 ? 0 : ends()[n - 1];
}

std::string_view RowCells::text(int column) const noexcept
{
    if (column < 0 || column >= columns())
        return {};
    const std::uint32_t *e = ends();
    const std::uint32_t begin = column == 0 ? 0 : e[column - 1];
    return {textStart() + begin, e[column] - begin};
}

bool RowCells::check(int column) const noexcept
{
    if (column < 0 || column >= columns())
        return false;
    return (checks()[column / 8] >> (column % 8)) & 1u;
}

bool RowCells::fits(std::span<const std::size_t> sizes, std::size_t limit) noexcept
{
    limit = std::min(limit, kMaxText);
    std::size_t total = 0;
    for (std::size_t size : sizes) {
        if (size > limit - total)  // no sum that could wrap
            return false;
        total += size;
    }
    return true;
}

bool RowCells::setText(int column, std::string_view text, std::size_t limit)
{
    const int n = columns();
    if (column < n) {
        const std::string_view old = this->text(column);
        if (old.size() == text.size()) {
            if (!text.empty())
                std::memcpy(const_cast<char *>(old.data()), text.data(), text.size());
            return true;
        }
    } else if (text.empty()) {
        return true;  // a missing cell already reads as empty
    }
    return rebuild(std::max(n, column + 1), column, std::span(&text, 1), limit);
}

bool RowCells::setTexts(int first, std::span<const std::string_view> texts, std::size_t limit)
{
    const int n = columns();
    const int end = first + static_cast<int>(texts.size());
    bool sameSizes = end <= n;
    for (int i = first; sameSizes && i < end; ++i)
        sameSizes = text(i).size() == texts[std::size_t(i - first)].size();
    if (!sameSizes)
        return rebuild(std::max(n, end), first, texts, limit);
    for (int i = first; i < end; ++i) {
        const std::string_view piece = texts[std::size_t(i - first)];
        if (!piece.empty())
            std::memcpy(const_cast<char *>(text(i).data()), piece.data(), piece.size());
    }
    return true;
}

void RowCells::setCheck(int column, bool checked)
{
    if (column >= columns()) {
        if (!checked)
            return;
        rebuild(column + 1, 0, {});  // the text stays as it is: always fits
    }
    unsigned char &byte = checks()[column / 8];
    const auto bit = static_cast<unsigned char>(1u << (column % 8));
    byte = checked ? (byte | bit) : (byte & ~bit);
}

void RowCells::truncate(int columns)
{
    if (columns < this->columns())
        rebuild(columns, 0, {});
}

bool RowCells::rebuild(int columns, int first, std::span<const std::string_view> texts,
                       std::size_t limit)
{
    const int oldColumns = this->columns();
    if (columns == 0) {
        std::free(m_block);
        m_block = nullptr;
        return true;
    }
    const int end = first + static_cast<int>(texts.size());
    auto piece = [&](int i) {
        return i >= first && i < end ? texts[std::size_t(i - first)] : this->text(i);
    };
    // The offsets are 32-bit: a row that would pass the limit is refused
    // whole rather than wrapped.
    limit = std::min(limit, kMaxText);
    std::size_t total = 0;
    for (int i = 0; i < columns; ++i) {
        const std::size_t size = piece(i).size();
        if (size > limit - total)
            return false;
        total += size;
    }

    auto *block = static_cast<unsigned char *>(std::malloc(headerSize(columns) + total));
    if (!block)
        throw std::bad_alloc();
    const auto count = static_cast<std::uint32_t>(columns);
    std::memcpy(block, &count, sizeof count);
    auto *newEnds = reinterpret_cast<std::uint32_t *>(block + kCountSize);
    unsigned char *newChecks = block + kCountSize + count * sizeof(std::uint32_t);
    char *newText = reinterpret_cast<char *>(block + headerSize(columns));

    std::memset(newChecks, 0, (count + 7) / 8);
    std::uint32_t offset = 0;
    for (int i = 0; i < columns; ++i) {
        const std::string_view cell = piece(i);
        if (!cell.empty())
            std::memcpy(newText + offset, cell.data(), cell.size());
        offset += static_cast<std::uint32_t>(cell.size());
        newEnds[i] = offset;
        if (i < oldColumns && check(i))
            newChecks[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    }
    std::free(m_block);
    m_block = block;
    return true;
}

// ---- ListboxModel ----

ListboxModel::ListboxModel(QObject *parent) : QAbstractTableModel(parent) {}

int ListboxModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListboxModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListboxModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!contains(row, column))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const std::string_view text = m_rows[static_cast<std::size_t>(row)].text(column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::CheckStateRole:
        if (m_types[static_cast<std::size_t>(column)] == ColumnType::CheckBox)
            return QVariant::fromValue(m_rows[static_cast<std::size_t>(row)].check(column)
                                           ? Qt::Checked
                                           : Qt::Unchecked);
        return {};
    default:
        return {};
    }
}

bool ListboxModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!contains(index.row(), index.column()))
        return false;
    if (role == Qt::EditRole) {
        const QByteArray text = value.toString().toUtf8();
        return setCellUtf8(index.row(), index.column(),
                           std::string_view(text.constData(), std::size_t(text.size())));
    }
    if (role == Qt::CheckStateRole) {
        setCellCheck(index.row(), index.column(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

Qt::ItemFlags ListboxModel::flags(const QModelIndex &index) const
{
    if (!contains(index.row(), index.column()))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (m_types[static_cast<std::size_t>(index.column())]) {
    case ColumnType::CheckBox:
        flags |= Qt::ItemIsUserCheckable;
        break;
    case ColumnType::Editable:
        flags |= Qt::ItemIsEditable;
        break;
    case ColumnType::Default:
        break;
    }
    return flags;
}

QVariant ListboxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns)
        return m_headings[static_cast<std::size_t>(section)];
    return {};
}

void ListboxModel::setColumns(int count)
{
    count = std::max(count, 0);
    if (count == m_columns)
        return;
    const bool announce = !inBatch();
    const bool growing = count > m_columns;
    if (announce) {
        if (growing)
            beginInsertColumns(QModelIndex(), m_columns, count - 1);
        else
            beginRemoveColumns(QModelIndex(), count, m_columns - 1);
    }
    if (!growing) {
        // Cells of removed columns must not come back when columns are added again.
        for (RowCells &row : m_rows)
            row.truncate(count);
    }
    m_columns = count;
    m_headings.resize(static_cast<std::size_t>(count));
    m_types.resize(static_cast<std::size_t>(count), ColumnType::Default);
    if (announce) {
        if (growing)
            endInsertColumns();
        else
            endRemoveColumns();
    }
}

QString ListboxModel::heading(int column) const
{
    if (column < 0 || column >= m_columns)
        return {};
    return m_headings[static_cast<std::size_t>(column)];
}

void ListboxModel::setHeading(int column, const QString &text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headings[static_cast<std::size_t>(column)] = text;
    if (!inBatch())
        emit headerDataChanged(Qt::Horizontal, column, column);
}

ListboxModel::ColumnType ListboxModel::columnType(int column) const
{
    if (column < 0 || column >= m_columns)
        return ColumnType::Default;
    return m_types[static_cast<std::size_t>(column)];
}

void ListboxModel::setColumnType(int column, ColumnType type)
{
    if (column < 0 || column >= m_columns || m_types[static_cast<std::size_t>(column)] == type)
        return;
    m_types[static_cast<std::size_t>(column)] = type;
    if (!inBatch() && !m_rows.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void ListboxModel::appendRow()
{
    const int row = rowCount();
    if (inBatch()) {
        m_rows.emplace_back();
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    m_rows.emplace_back();
    endInsertRows();
}

void ListboxModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const bool announce = !inBatch();
    if (announce)
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    if (announce)
        endRemoveRows();
}

void ListboxModel::clearRows()
{
    const bool announce = !inBatch();
    if (announce)
        beginResetModel();
    std::vector<RowCells>().swap(m_rows);
    if (announce)
        endResetModel();
}

std::string_view ListboxModel::cellUtf8(int row, int column) const noexcept
{
    if (!contains(row, column))
        return {};
    return m_rows[static_cast<std::size_t>(row)].text(column);
}

bool ListboxModel::setCellUtf8(int row, int column, std::string_view text)
{
    if (!contains(row, column))
        return false;
    RowCells &cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.text(column) == text)
        return true;
    if (!cells.setText(column, text, m_rowTextLimit))
        return false;
    announceCells(row, column, column, Changed::Text);
    return true;
}

bool ListboxModel::setCellsUtf8(int row, int first, std::span<const std::string_view> texts)
{
    if (texts.empty() || !contains(row, first))
        return false;
    texts = texts.first(std::min<std::size_t>(texts.size(), std::size_t(m_columns - first)));
    if (!m_rows[static_cast<std::size_t>(row)].setTexts(first, texts, m_rowTextLimit))
        return false;
    announceCells(row, first, first + int(texts.size()) - 1, Changed::Text);
    return true;
}

bool ListboxModel::cellCheck(int row, int column) const noexcept
{
    if (!contains(row, column))
        return false;
    return m_rows[static_cast<std::size_t>(row)].check(column);
}

void ListboxModel::setCellCheck(int row, int column, bool checked)
{
    if (!contains(row, column))
        return;
    RowCells &cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.check(column) == checked)
        return;
    cells.setCheck(column, checked);
    announceCells(row, column, column, Changed::Check);
}

void ListboxModel::beginBatch()
{
    if (m_batchDepth++ == 0)
        beginResetModel();
}

void ListboxModel::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        endResetModel();
}

void ListboxModel::announceCells(int row, int first, int last, Changed what)
{
    if (inBatch())
        return;
    emit dataChanged(index(row, first), index(row, last),
                     what == Changed::Text ? QList<int>{Qt::DisplayRole, Qt::EditRole}
                                           : QList<int>{Qt::CheckStateRole});
}
