/*
 * Keeps what a table change took away or replaced, so that the change can be undone and redone.
 * Each step holds only the side that the table does not show at the moment and trades it for the
 * other: cell texts packed into one block, whole rows, or all rows together with the table's
 * shape. Undo and redo therefore have to alternate, on a table in the state the step left. The
 * packing and comparing of cell texts is split into pieces of rows that run in parallel.
 */
#include "TableSteps.h"

#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

// The range is cut to the table: with 10 rows, -2 to 20 becomes first row 0 and count 10, and a
// range past the end becomes empty. m_count is computed from m_first, so m_first must be
// initialised before it.
CellsChange::CellsChange(const ListboxModel &table, int firstRow, int endRow,
                         std::vector<int> columns)
    : m_first(std::max(firstRow, 0)),
      m_count(std::max(std::min(endRow, table.rowCount()) - m_first, 0)),
      m_columns(std::move(columns))
{
    // swap() finds neighbouring columns by comparing adjacent entries, which needs them sorted and
    // without duplicates.
    std::sort(m_columns.begin(), m_columns.end());
    m_columns.erase(std::unique(m_columns.begin(), m_columns.end()), m_columns.end());
    take(table, m_text, m_ends);
}

std::size_t CellsChange::pieces() const
{
    return Parallel::piecesFor(std::size_t(m_count), 4096);
}

int CellsChange::pieceStart(std::size_t piece) const
{
    // Spreads the rows evenly: 10 rows in 3 pieces start at 0, 3 and 6 after m_first. The piece
    // number one past the last gives the end row, which the loops use as their stop.
    return m_first + int(std::size_t(m_count) * piece / pieces());
}

std::vector<std::size_t> CellsChange::pieceOffsets(const std::vector<std::uint32_t> &ends) const
{
    // Where each piece's text starts: the sum of its rows' lengths before it.
    const std::size_t count = pieces();
    const std::size_t columns = m_columns.size();
    std::vector<std::size_t> offsets(count + 1, 0);
    if (columns == 0)
        return offsets;
    Parallel::forEach(count, [&](std::size_t i) {
        std::size_t bytes = 0;
        // Ends restart in each row, so a row's last end is its whole length.
        for (int row = pieceStart(i), stop = pieceStart(i + 1); row < stop; ++row)
            bytes += ends[std::size_t(row - m_first) * columns + columns - 1];
        // Stored one place up, so that the sums below turn lengths 5, 3 and 4 into 0, 5, 8 and 12:
        // each piece's start, then the total. Each piece writes its own entry, so no lock is
        // needed.
        offsets[i + 1] = bytes;
    });
    for (std::size_t i = 0; i < count; ++i)
        offsets[i + 1] += offsets[i];
    return offsets;
}

void CellsChange::take(const ListboxModel &table, Text &text,
                       std::vector<std::uint32_t> &ends) const
{
    // One block for the whole step; offsets count from each row's start, so
    // a row's cells stay under 4 GB as the table's rows do. Pieces of rows
    // on every core: first the ends, then each piece's text at its place.
    const std::size_t columns = m_columns.size();
    ends.assign(std::size_t(m_count) * columns, 0);
    ends.shrink_to_fit();
    const std::size_t count = pieces();
    Parallel::forEach(count, [&](std::size_t i) {
        for (int row = pieceStart(i), stop = pieceStart(i + 1); row < stop; ++row) {
            std::uint32_t end = 0;
            std::uint32_t *out = ends.data() + std::size_t(row - m_first) * columns;
            // Cells "ab", "" and "c" give the ends 2, 2 and 3.
            for (const int column : m_columns) {
                end += std::uint32_t(table.cellUtf8(row, column).size());
                *out++ = end;
            }
        }
    });
    const std::vector<std::size_t> offsets = pieceOffsets(ends);
    text.size = offsets.back();
    text.chars.reset(text.size ? new char[text.size] : nullptr);
    // The pieces write to separate stretches of the block. The table must not change between the
    // two passes, or the texts would no longer fit the measured places.
    Parallel::forEach(count, [&](std::size_t i) {
        char *out = text.chars.get() + offsets[i];
        for (int row = pieceStart(i), stop = pieceStart(i + 1); row < stop; ++row) {
            for (const int column : m_columns) {
                const std::string_view cell = table.cellUtf8(row, column);
                // An empty view may hold a null pointer, which memcpy must not be given even for
                // no bytes.
                if (!cell.empty())
                    std::memcpy(out, cell.data(), cell.size());
                out += cell.size();
            }
        }
    });
}

bool CellsChange::sameAs(const ListboxModel &table) const
{
    // A table that no longer reaches the end of the range counts as different.
    if (std::min(table.rowCount() - m_first, m_count) != m_count)
        return false;
    const std::vector<std::size_t> offsets = pieceOffsets(m_ends);
    std::atomic<bool> differs{false};
    Parallel::forEach(pieces(), [&](std::size_t i) {
        std::size_t start = offsets[i];
        std::size_t cell = std::size_t(pieceStart(i) - m_first) * m_columns.size();
        for (int row = pieceStart(i), stop = pieceStart(i + 1); row < stop; ++row) {
            // The flag only lets the other pieces stop early, so relaxed order is enough: seeing
            // it late costs some work, not the result.
            if (differs.load(std::memory_order_relaxed))
                return;
            std::uint32_t begin = 0;
            for (const int column : m_columns) {
                const std::uint32_t end = m_ends[cell++];
                if (table.cellUtf8(row, column)
                    != std::string_view(m_text.chars.get() + start + begin, end - begin)) {
                    differs.store(true, std::memory_order_relaxed);
                    return;
                }
                begin = end;
            }
            start += begin;
        }
    });
    return !differs.load();
}

// Exchanges the held text with the table's, so a second call reverses the first. The present text
// is taken before the first write, which would destroy it.
void CellsChange::swap(ListboxModel &table)
{
    Text text;
    std::vector<std::uint32_t> ends;
    take(table, text, ends);

    // Neighbouring columns are written together: one rebuild of the row each.
    const ListboxModel::Batch batch(table);
    std::vector<std::string_view> cells(m_columns.size());
    std::size_t start = 0;
    std::size_t cell = 0;
    for (int row = m_first; row < m_first + m_count; ++row) {
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const std::uint32_t end = m_ends[cell++];
            cells[i] = std::string_view(m_text.chars.get() + start + begin, end - begin);
            begin = end;
        }
        start += begin;
        // Columns 2, 3 and 5 make two calls, one for 2 and 3 and one for 5.
        for (std::size_t i = 0; i < m_columns.size();) {
            std::size_t j = i + 1;
            while (j < m_columns.size() && m_columns[j] == m_columns[j - 1] + 1)
                ++j;
            table.setCellsUtf8(row, m_columns[i], std::span(cells.data() + i, j - i));
            i = j;
        }
    }
    // Only now may the old block go, since `cells` pointed into it during the loop.
    m_text = std::move(text);
    m_ends.swap(ends);
}

std::size_t CellsChange::bytes() const
{
    return m_text.size + m_ends.capacity() * sizeof(std::uint32_t)
           + m_columns.capacity() * sizeof(int);
}

RowsRemoved::RowsRemoved(std::vector<ListboxModel::RowRun> runs, RowStore rows)
    : m_runs(std::move(runs)), m_rows(std::move(rows)), m_rowCount(m_rows.size())
{
    m_runs.shrink_to_fit();
}

void RowsRemoved::undo(ListboxModel &table)
{
    table.insertRowRuns(m_runs, std::move(m_rows));
    // Brings the moved-from store back to a definite empty state; the table has the rows now.
    m_rows.clear();
}

void RowsRemoved::redo(ListboxModel &table)
{
    // The call gets a copy of the runs, so m_runs stays as it is for the next undo.
    std::vector<ListboxModel::RowRun> runs = m_runs;
    m_rows = table.takeRowRuns(runs);
}

std::size_t RowsRemoved::bytes() const
{
    return m_runs.capacity() * sizeof(ListboxModel::RowRun) + m_rows.bytesHeldAlone();
}

void RowsAppended::undo(ListboxModel &table)
{
    std::vector<ListboxModel::RowRun> runs{{m_first, m_count}};
    m_rows = table.takeRowRuns(runs);
}

void RowsAppended::redo(ListboxModel &table)
{
    // The count comes from the rows that undo() took, so redo() has to follow an undo().
    const std::vector<ListboxModel::RowRun> runs{{m_first, int(m_rows.size())}};
    table.insertRowRuns(runs, std::move(m_rows));
    m_rows.clear();
}

std::size_t RowsAppended::bytes() const { return m_rows.bytesHeldAlone(); }

// `loc` and `hasHeaderLine` are not owned and must outlive the step. Either may be null, and
// swap() then leaves that setting out.
TableReplaced::TableReplaced(RowStore rows, TableShape shape,
                             std::array<std::int64_t, 6> *loc, bool *hasHeaderLine)
    : m_rows(std::move(rows)), m_shape(std::move(shape)), m_loc(loc), m_hasHeaderLine(hasHeaderLine)
{
}

// The model does not supply locColumns and hasHeaderLine; swap() adds them to the shape itself.
TableShape TableReplaced::shapeOf(const ListboxModel &table)
{
    TableShape shape;
    shape.columns = table.columnCount();
    for (int c = 0; c < shape.columns; ++c) {
        shape.headings.push_back(table.heading(c));
        shape.types.push_back(table.columnType(c));
    }
    shape.widths = table.columnWidths;
    return shape;
}

void TableReplaced::swap(ListboxModel &table)
{
    // The present shape is recorded before anything changes and becomes the held one at the end,
    // so the same method goes both ways.
    TableShape now = shapeOf(table);
    if (m_loc)
        now.locColumns = *m_loc;
    if (m_hasHeaderLine)
        now.hasHeaderLine = *m_hasHeaderLine;

    // Rows first: fewer columns then cut nothing of the rows coming back.
    table.swapRows(m_rows);
    table.columnWidths = m_shape.widths;
    table.setColumns(m_shape.columns);
    for (int c = 0; c < m_shape.columns; ++c) {
        table.setHeading(c, m_shape.headings[std::size_t(c)]);
        table.setColumnType(c, m_shape.types[std::size_t(c)]);
    }
    if (m_loc)
        *m_loc = m_shape.locColumns;
    if (m_hasHeaderLine)
        *m_hasHeaderLine = m_shape.hasHeaderLine;
    m_shape = std::move(now);
}

std::size_t TableReplaced::bytes() const { return m_rows.bytesHeldAlone(); }
