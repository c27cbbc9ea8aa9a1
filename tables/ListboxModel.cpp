#include "ListboxModel.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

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
    case Qt::ToolTipRole:
        if (cellProblem) {
            if (const char *problem = cellProblem(row, column))
                return QString::fromUtf8(problem);
        }
        return {};
    case Qt::ForegroundRole:
        if (cellProblem && problemForeground.isValid() && cellProblem(row, column))
            return problemForeground;
        return {};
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
    const bool announce = announceStructure();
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
    if (!inBatch()) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else if (!m_pending.reset) {
        m_pending.firstHeading = std::min(m_pending.firstHeading, column);
        m_pending.lastHeading = std::max(m_pending.lastHeading, column);
    }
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
    if (!m_rows.empty())
        announceCells(0, rowCount() - 1, column, column, Changed::Any);
}

void ListboxModel::appendRow()
{
    const int row = rowCount();
    if (!announceStructure()) {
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
    const bool announce = announceStructure();
    if (announce)
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    if (announce)
        endRemoveRows();
}

void ListboxModel::joinRowRuns(std::vector<RowRun> &runs, int rowCount)
{
    std::erase_if(runs, [rowCount](RowRun &run) {
        const int first = std::max(run.first, 0);
        const std::int64_t end =
            std::min<std::int64_t>(std::int64_t(run.first) + std::max(run.count, 0), rowCount);
        run = {first, int(std::max<std::int64_t>(end - first, 0))};
        return run.count == 0;
    });
    std::sort(runs.begin(), runs.end(),
              [](const RowRun &x, const RowRun &y) { return x.first < y.first; });
    std::size_t kept = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        RowRun &last = runs[kept];
        if (runs[i].first <= last.first + last.count)
            last.count = std::max(last.count, runs[i].first + runs[i].count - last.first);
        else
            runs[++kept] = runs[i];
    }
    runs.resize(runs.empty() ? 0 : kept + 1);
}

int ListboxModel::removeRowRuns(std::vector<RowRun> runs)
{
    joinRowRuns(runs, rowCount());
    if (runs.empty())
        return 0;

    int removed = 0;
    for (const RowRun &run : runs)
        removed += run.count;

    if (!inBatch() && runs.size() <= kRunsAnnouncedOneByOne) {
        // From the last run up, so that the rows of the others stay where they are.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->first + run->count - 1);
            const auto begin = m_rows.begin() + run->first;
            m_rows.erase(begin, begin + run->count);
            endRemoveRows();
        }
        return removed;
    }

    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    // Every kept row moves down once, over the rows that go.
    auto out = m_rows.begin() + runs.front().first;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto from = m_rows.begin() + runs[i].first + runs[i].count;
        const auto to = i + 1 < runs.size() ? m_rows.begin() + runs[i + 1].first : m_rows.end();
        out = std::move(from, to, out);
    }
    m_rows.erase(out, m_rows.end());
    if (announce)
        endResetModel();
    return removed;
}

std::vector<RowCells> ListboxModel::takeRowRuns(std::vector<RowRun> &runs)
{
    joinRowRuns(runs, rowCount());
    std::vector<RowCells> taken;
    if (runs.empty())
        return taken;
    std::size_t count = 0;
    for (const RowRun &run : runs)
        count += std::size_t(run.count);
    taken.reserve(count);
    for (const RowRun &run : runs) {
        const auto begin = m_rows.begin() + run.first;
        std::move(begin, begin + run.count, std::back_inserter(taken));
    }
    removeRowRuns(runs);  // moved-from rows are empty; the kept ones close up
    return taken;
}

void ListboxModel::insertRowRuns(const std::vector<RowRun> &runs, std::vector<RowCells> rows)
{
    std::size_t count = 0;
    for (const RowRun &run : runs)
        count += std::size_t(run.count);
    if (runs.empty() || count != rows.size())
        return;
    auto next = rows.begin();
    if (!inBatch() && runs.size() <= kRunsAnnouncedOneByOne) {
        // From the top: each run's place counts the runs above it as back.
        for (const RowRun &run : runs) {
            const int first = std::min(run.first, rowCount());
            beginInsertRows(QModelIndex(), first, first + run.count - 1);
            m_rows.insert(m_rows.begin() + first, std::make_move_iterator(next),
                          std::make_move_iterator(next + run.count));
            next += run.count;
            endInsertRows();
        }
        return;
    }
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    std::vector<RowCells> joined;
    joined.reserve(m_rows.size() + count);
    auto kept = m_rows.begin();
    for (const RowRun &run : runs) {
        while (joined.size() < std::size_t(run.first) && kept != m_rows.end())
            joined.push_back(std::move(*kept++));
        for (int i = 0; i < run.count; ++i)
            joined.push_back(std::move(*next++));
    }
    std::move(kept, m_rows.end(), std::back_inserter(joined));
    m_rows.swap(joined);
    if (announce)
        endResetModel();
}

void ListboxModel::swapRows(std::vector<RowCells> &rows)
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    m_rows.swap(rows);
    if (announce)
        endResetModel();
}

void ListboxModel::clearRows()
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    std::vector<RowCells>().swap(m_rows);
    if (announce)
        endResetModel();
}

void ListboxModel::replaceRows(std::vector<RowCells> rows)
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    m_rows = std::move(rows);
    if (announce)
        endResetModel();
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
    announceCells(row, row, column, column, Changed::Text);
    return true;
}

bool ListboxModel::setCellsUtf8(int row, int first, std::span<const std::string_view> texts)
{
    if (texts.empty() || !contains(row, first))
        return false;
    texts = texts.first(std::min<std::size_t>(texts.size(), std::size_t(m_columns - first)));
    if (!m_rows[static_cast<std::size_t>(row)].setTexts(first, texts, m_rowTextLimit))
        return false;
    announceCells(row, row, first, first + int(texts.size()) - 1, Changed::Text);
    return true;
}

void ListboxModel::setCellCheck(int row, int column, bool checked)
{
    if (!contains(row, column))
        return;
    RowCells &cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.check(column) == checked)
        return;
    cells.setCheck(column, checked);
    announceCells(row, row, column, column, Changed::Check);
}

void ListboxModel::beginBatch() { ++m_batchDepth; }

void ListboxModel::endBatch()
{
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    const Pending pending = std::exchange(m_pending, Pending{});
    if (pending.reset) {
        endResetModel();
        return;
    }
    if (pending.bottom >= 0) {
        QList<int> roles;  // empty: any role may have changed
        if (!pending.any && !(pending.text && pending.check))
            roles = pending.text ? QList<int>{Qt::DisplayRole, Qt::EditRole}
                                 : QList<int>{Qt::CheckStateRole};
        emit dataChanged(index(pending.top, pending.left), index(pending.bottom, pending.right),
                         roles);
    }
    if (pending.lastHeading >= 0)
        emit headerDataChanged(Qt::Horizontal, pending.firstHeading, pending.lastHeading);
}

bool ListboxModel::announceStructure()
{
    if (!inBatch())
        return true;
    if (!m_pending.reset) {
        beginResetModel();
        m_pending.reset = true;
    }
    return false;
}

void ListboxModel::announceCells(int top, int bottom, int left, int right, Changed what)
{
    if (inBatch()) {
        if (m_pending.reset)
            return;
        Pending &p = m_pending;
        p.top = std::min(p.top, top);
        p.bottom = std::max(p.bottom, bottom);
        p.left = std::min(p.left, left);
        p.right = std::max(p.right, right);
        (what == Changed::Text ? p.text : what == Changed::Check ? p.check : p.any) = true;
        return;
    }
    QList<int> roles;
    if (what == Changed::Text)
        roles = {Qt::DisplayRole, Qt::EditRole};
    else if (what == Changed::Check)
        roles = {Qt::CheckStateRole};
    emit dataChanged(index(top, left), index(bottom, right), roles);
}
