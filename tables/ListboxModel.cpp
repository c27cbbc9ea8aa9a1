/*
 * Serves the texts and check marks of a RowStore to Qt's views and tells the views what changes.
 * Code that adds or removes rows or columns asks announceStructure whether to send its own begin
 * and end signals; code that rewrites cells in place reports them through announceCells
 * afterwards. Outside a batch the signals go out at once. Inside one they gather in m_pending
 * until endBatch, and the first structural change opens a model reset that stays open until then
 * and makes later cell and heading notes needless.
 */
#include "ListboxModel.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

ListboxModel::ListboxModel(QObject *parent) : QAbstractTableModel(parent) {}

int ListboxModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children, so the count under it is 0.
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
        const std::string_view text = m_rows.text(static_cast<std::size_t>(row), column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::ToolTipRole:
        if (cellProblem) {
            if (const char *problem = cellProblem(row, column))
                return QString::fromUtf8(problem);
        }
        return {};
    case Qt::ForegroundRole:
        // Calling an empty std::function throws, so cellProblem is tested before it is used.
        // Without a valid problemForeground the text keeps the view's own colour, while the
        // tooltip still gives the reason.
        if (cellProblem && problemForeground.isValid() && cellProblem(row, column))
            return problemForeground;
        return {};
    case Qt::CheckStateRole:
        if (m_types[static_cast<std::size_t>(column)] == ColumnType::CheckBox)
            return QVariant::fromValue(m_rows.check(static_cast<std::size_t>(row), column)
                                           ? Qt::Checked
                                           : Qt::Unchecked);
        return {};
    default:
        return {};
    }
}

// Column types are not tested here: flags() is what tells the views which cells to offer for
// editing or checking. An edit returns false when the row cannot hold the text.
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
        // Only Qt::Checked sets the mark; a partially checked value clears it.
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
    // Qt wants the begin call while columnCount() still gives the old number, so it comes before
    // m_columns changes. Going from 3 to 5 columns announces 3 to 4 as inserted; going from 5 to 3
    // announces 3 to 4 as removed.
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
        m_rows.truncate(count);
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
        // One range covers every heading changed in the batch: setting 4 and then 1 announces 1 to
        // 4. Under a pending reset no range is needed, since the views read the headings again.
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
    // With no rows there is no cell to announce, and rowCount() - 1 would be -1.
    if (!m_rows.empty())
        announceCells(0, rowCount() - 1, column, column, Changed::Any);
}

void ListboxModel::appendRow()
{
    const int row = rowCount();
    // False means that a batch's reset is already open, so the row goes in without signals of its
    // own.
    if (!announceStructure()) {
        m_rows.appendEmpty();
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    m_rows.appendEmpty();
    endInsertRows();
}

void ListboxModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const bool announce = announceStructure();
    if (announce)
        beginRemoveRows(QModelIndex(), row, row);
    const RowRun run{row, 1};
    m_rows.erase(std::span(&run, 1));
    if (announce)
        endRemoveRows();
}

// With 10 rows, the runs {-2, 5}, {2, 3} and {8, 9} are clipped to {0, 3}, {2, 3} and {8, 2}; the
// first two overlap and join, which leaves {0, 5} and {8, 2}.
void ListboxModel::joinRowRuns(std::vector<RowRun> &runs, int rowCount)
{
    std::erase_if(runs, [rowCount](RowRun &run) {
        const int first = std::max(run.first, 0);
        // The sum is made in 64 bits because first + count can pass INT_MAX. A negative count is
        // taken as 0, and a run that starts below the table ends up with count 0 and is dropped.
        const std::int64_t end =
            std::min<std::int64_t>(std::int64_t(run.first) + std::max(run.count, 0), rowCount);
        run = {first, int(std::max<std::int64_t>(end - first, 0))};
        return run.count == 0;
    });
    const auto above = [](const RowRun &x, const RowRun &y) { return x.first < y.first; };
    if (!std::is_sorted(runs.begin(), runs.end(), above))
        std::sort(runs.begin(), runs.end(), above);
    // Joins in place: runs[kept] is the last finished run, and kept stays below i, so no run is
    // overwritten before it is read.
    std::size_t kept = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        RowRun &last = runs[kept];
        // Equality joins runs that only touch: {2, 3} and {5, 1} become {2, 4}. The max keeps the
        // longer end when the later run lies wholly inside the earlier one.
        if (runs[i].first <= last.first + last.count)
            last.count = std::max(last.count, runs[i].first + runs[i].count - last.first);
        else
            runs[++kept] = runs[i];
    }
    // An empty list needs its own case, since kept + 1 would be 1 and add a run that nobody asked
    // for.
    runs.resize(runs.empty() ? 0 : kept + 1);
}

int ListboxModel::removeRowRuns(std::vector<RowRun> runs)
{
    joinRowRuns(runs, rowCount());
    return removeJoinedRuns(runs);
}

int ListboxModel::removeJoinedRuns(const std::vector<RowRun> &runs)
{
    if (runs.empty())
        return 0;

    int removed = 0;
    // Joined runs share no row, so their counts add up to the number of rows that go.
    for (const RowRun &run : runs)
        removed += run.count;

    // A batch skips this branch whatever the number of runs: its changes belong under the one
    // reset, not in row signals of their own.
    if (!inBatch() && runs.size() <= kRunsAnnouncedOneByOne) {
        // From the last run up, so that the rows of the others stay where they are.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->first + run->count - 1);
            m_rows.erase(std::span(&*run, 1));
            endRemoveRows();
        }
        return removed;
    }

    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    // Every kept row moves down once, over the rows that go.
    try {
        m_rows.erase(runs);
    } catch (...) {
        // The reset opened here must be closed before the exception leaves, or the views would
        // stay in the middle of it. A batch's reset is left for endBatch to close.
        if (announce)
            endResetModel();
        throw;
    }
    if (announce)
        endResetModel();
    return removed;
}

RowStore ListboxModel::takeRowRuns(std::vector<RowRun> &runs)
{
    joinRowRuns(runs, rowCount());
    // The joined runs stay in the caller's vector, as insertRowRuns needs exactly those to find
    // the old places.
    return finishTakeRowRuns(runs, m_rows.prepareTake(runs));
}

RowStore ListboxModel::finishTakeRowRuns(const std::vector<RowRun> &runs,
                                         RowStore::Taking &&taking)
{
    if (runs.empty() || taking.rows() == 0)
        return {};
    if (!inBatch() && runs.size() <= kRunsAnnouncedOneByOne) {
        // From the last run up, each out of the index as the views hear of
        // it; the last one told (the top) puts the whole result in place.
        for (std::size_t i = runs.size(); i-- > 1;) {
            beginRemoveRows(QModelIndex(), runs[i].first, runs[i].first + runs[i].count - 1);
            m_rows.dropIndexRun(runs[i]);
            endRemoveRows();
        }
        beginRemoveRows(QModelIndex(), runs[0].first, runs[0].first + runs[0].count - 1);
        // Must stay between the signals for runs[0], because the table loses that run's rows only
        // here.
        RowStore taken = m_rows.finishTake(std::move(taking));
        endRemoveRows();
        return taken;
    }
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    // No index run was dropped on this path, so finishTake makes the whole change in one step
    // under the reset.
    RowStore taken = m_rows.finishTake(std::move(taking));
    if (announce)
        endResetModel();
    return taken;
}

void ListboxModel::insertRowRuns(const std::vector<RowRun> &runs, RowStore rows)
{
    std::size_t count = 0;
    for (const RowRun &run : runs)
        count += std::size_t(run.count);
    // The rows must fill the runs exactly; otherwise the table stays as it is.
    if (runs.empty() || count != rows.size())
        return;
    if (!inBatch() && runs.size() <= kRunsAnnouncedOneByOne) {
        // From the top: each run's place counts the runs above it as back.
        std::size_t next = 0;
        // The runs hold row numbers of the full table. If {2, 1} and {5, 2} were taken from 10
        // rows, 7 are left; putting row 2 back first makes 8, and then 5 is the right place for
        // the second run. In another order the numbers would be off. `next` runs on across the
        // runs, since `rows` holds them top to bottom.
        for (const RowRun &run : runs) {
            RowStore part;
            for (int i = 0; i < run.count; ++i)
                part.appendCopy(rows, next++);
            // A run that starts past the end is put at the end, which keeps the announced range
            // valid.
            const RowRun at{std::min(run.first, rowCount()), run.count};
            beginInsertRows(QModelIndex(), at.first, at.first + at.count - 1);
            m_rows.insert(std::span(&at, 1), std::move(part));
            endInsertRows();
        }
        return;
    }
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    m_rows.insert(runs, std::move(rows));
    if (announce)
        endResetModel();
}

void ListboxModel::swapRows(RowStore &rows)
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    // The caller's `rows` now holds what the table had, so a second call with it undoes the first.
    m_rows.swap(rows);
    if (announce)
        endResetModel();
}

void ListboxModel::exchangeRows(RowStore &rows)
{
    // A different row count cannot be announced as changed cells, so it takes the reset instead.
    if (rows.size() != m_rows.size()) {
        swapRows(rows);
        return;
    }
    m_rows.swap(rows);
    if (!m_rows.empty())
        announceCells(0, rowCount() - 1, 0, columnCount() - 1, Changed::Any);
}

void ListboxModel::adoptRewrites(RowStore rows)
{
    m_rows.adoptRewrites(std::move(rows));
    if (!m_rows.empty())
        announceCells(0, rowCount() - 1, 0, columnCount() - 1, Changed::Any);
    if (!inBatch())
        m_rows.compactIfWasteful();
}

void ListboxModel::clearRows()
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    m_rows.clear();
    if (announce)
        endResetModel();
}

void ListboxModel::replaceRows(RowStore rows)
{
    const bool announce = announceStructure();
    if (announce)
        beginResetModel();
    m_rows = std::move(rows);
    if (announce)
        endResetModel();
}

void ListboxModel::appendRows(RowStore rows)
{
    // An empty range would be announced with its last row before its first.
    if (rows.empty())
        return;
    const int first = rowCount();
    const bool announce = announceStructure();
    // The size is read here because `rows` is moved from below.
    if (announce)
        beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    if (announce)
        endInsertRows();
}

bool ListboxModel::setCellUtf8(int row, int column, std::string_view text)
{
    if (!contains(row, column))
        return false;
    // The same text counts as success but writes nothing and sends no signal.
    if (m_rows.text(std::size_t(row), column) == text)
        return true;
    if (!m_rows.setText(std::size_t(row), column, text, m_rowTextLimit))
        return false;
    announceCells(row, row, column, column, Changed::Text);
    // Inside a batch compaction waits for endBatch, so many edits lead to one check rather than
    // one each.
    if (!inBatch())
        m_rows.compactIfWasteful();
    return true;
}

bool ListboxModel::setCellsUtf8(int row, int first, std::span<const std::string_view> texts)
{
    if (texts.empty() || !contains(row, first))
        return false;
    // Texts past the last column are dropped and the call still succeeds: with 5 columns, first =
    // 3 and 4 texts, 2 are written. contains() has made sure that at least one column is left.
    texts = texts.first(std::min<std::size_t>(texts.size(), std::size_t(m_columns - first)));
    if (!m_rows.setTexts(std::size_t(row), first, texts, m_rowTextLimit))
        return false;
    announceCells(row, row, first, first + int(texts.size()) - 1, Changed::Text);
    if (!inBatch())
        m_rows.compactIfWasteful();
    return true;
}

void ListboxModel::Writer::planForRows(int first, int end)
{
    if (first < 0 || end <= first)
        return;
    // New numbers take about as many characters as those they replace;
    // the margin keeps a few longer ones from starting a block of their own.
    const std::size_t bytes =
        m_model->m_rows.sampledRecordBytes(std::size_t(first), std::size_t(end));
    // Only a plan: a huge row among the few looked at could make it far too
    // large, and without it the rows take blocks as they come.
    constexpr std::size_t kMostPlanned = std::size_t(1) << 30;
    // Adds a sixteenth: a sample of 1,600 bytes plans a block of 1,700.
    if (bytes <= kMostPlanned)
        m_records.planBlock(bytes + bytes / 16);
}

bool ListboxModel::Writer::setCellsUtf8(int row, int first,
                                        std::span<const std::string_view> texts)
{
    ListboxModel &model = *m_model;
    if (texts.empty() || !model.contains(row, first))
        return false;
    texts = texts.first(std::min<std::size_t>(texts.size(), std::size_t(model.m_columns - first)));
    // The new record goes into this writer's own m_records, not into the table's store, so threads
    // do not append to the same place.
    if (!model.m_rows.setTexts(std::size_t(row), first, texts, model.m_rowTextLimit, m_records))
        return false;
    // No signal is sent from the writing thread; the writer only widens a rectangle of its own,
    // which join() announces.
    m_top = std::min(m_top, row);
    m_bottom = std::max(m_bottom, row);
    m_left = std::min(m_left, first);
    m_right = std::max(m_right, first + int(texts.size()) - 1);
    return true;
}

void ListboxModel::join(Writer &writer)
{
    writer.m_records.shrinkToFit();
    // The table takes the records before the views are told, since they may read the new texts as
    // soon as the signal arrives.
    m_rows.append(std::move(writer.m_records));
    // A bottom of -1 means that this writer wrote nothing.
    if (writer.m_bottom >= 0)
        announceCells(writer.m_top, writer.m_bottom, writer.m_left, writer.m_right,
                      Changed::Text);
    // Back to the starting bounds, so that joining the same writer again does not announce the old
    // cells.
    writer.m_top = writer.m_left = INT_MAX;
    writer.m_bottom = writer.m_right = -1;
    if (!inBatch())
        m_rows.compactIfWasteful();
}

void ListboxModel::setCellCheck(int row, int column, bool checked)
{
    if (!contains(row, column))
        return;
    // An unchanged mark sends no signal.
    if (m_rows.check(std::size_t(row), column) == checked)
        return;
    m_rows.setCheck(std::size_t(row), column, checked);
    announceCells(row, row, column, column, Changed::Check);
}

void ListboxModel::beginBatch() { ++m_batchDepth; }

void ListboxModel::endBatch()
{
    // Batches nest: only the outermost end goes on, and an end without a begin does nothing.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    m_rows.compactIfWasteful();
    // The notes are taken out and cleared before any signal goes out, so a slot that starts a
    // batch of its own begins with none.
    const Pending pending = std::exchange(m_pending, Pending{});
    if (pending.reset) {
        endResetModel();
        return;
    }
    // The cells go out as one rectangle around all changes: edits at row 2, column 1 and at row 9,
    // column 3 announce rows 2 to 9, columns 1 to 3.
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

// Call it before touching the rows or columns. True tells the caller to send its own begin and end
// signals; false means that the batch's reset covers the change and endBatch will close it.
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
        // The views read the whole table again after a reset, so single cells need no note.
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
    // Changed::Any leaves the list empty, which Qt takes as every role.
    QList<int> roles;
    if (what == Changed::Text)
        roles = {Qt::DisplayRole, Qt::EditRole};
    else if (what == Changed::Check)
        roles = {Qt::CheckStateRole};
    emit dataChanged(index(top, left), index(bottom, right), roles);
}
