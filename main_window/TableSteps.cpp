#include "TableSteps.h"

#include <algorithm>
#include <iterator>

CellsChange::CellsChange(const ListboxModel &table, int firstRow, int endRow,
                         std::vector<int> columns)
    : m_first(std::max(firstRow, 0)),
      m_count(std::max(std::min(endRow, table.rowCount()) - m_first, 0)),
      m_columns(std::move(columns))
{
    std::sort(m_columns.begin(), m_columns.end());
    m_columns.erase(std::unique(m_columns.begin(), m_columns.end()), m_columns.end());
    take(table, m_text, m_ends);
    m_text.shrink_to_fit();
}

void CellsChange::take(const ListboxModel &table, std::string &text,
                       std::vector<std::uint32_t> &ends) const
{
    // One block for the whole step; offsets count from each row's start, so
    // a row's cells stay under 4 GB as the table's rows do.
    ends.clear();
    ends.reserve(std::size_t(m_count) * m_columns.size() + std::size_t(m_count));
    text.clear();
    for (int row = m_first; row < m_first + m_count; ++row) {
        const std::size_t start = text.size();
        for (const int column : m_columns) {
            const std::string_view cell = table.cellUtf8(row, column);
            text.append(cell);
            ends.push_back(std::uint32_t(text.size() - start));
        }
    }
}

bool CellsChange::sameAs(const ListboxModel &table) const
{
    if (std::min(table.rowCount() - m_first, m_count) != m_count)
        return false;
    std::size_t start = 0;
    std::size_t cell = 0;
    for (int row = m_first; row < m_first + m_count; ++row) {
        std::uint32_t begin = 0;
        for (const int column : m_columns) {
            const std::uint32_t end = m_ends[cell++];
            if (table.cellUtf8(row, column)
                != std::string_view(m_text).substr(start + begin, end - begin))
                return false;
            begin = end;
        }
        start += begin;
    }
    return true;
}

void CellsChange::swap(ListboxModel &table)
{
    std::string text;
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
            cells[i] = std::string_view(m_text).substr(start + begin, end - begin);
            begin = end;
        }
        start += begin;
        for (std::size_t i = 0; i < m_columns.size();) {
            std::size_t j = i + 1;
            while (j < m_columns.size() && m_columns[j] == m_columns[j - 1] + 1)
                ++j;
            table.setCellsUtf8(row, m_columns[i], std::span(cells.data() + i, j - i));
            i = j;
        }
    }
    m_text.swap(text);
    m_ends.swap(ends);
    m_text.shrink_to_fit();
}

std::size_t CellsChange::bytes() const
{
    return m_text.capacity() + m_ends.capacity() * sizeof(std::uint32_t)
           + m_columns.capacity() * sizeof(int);
}

RowsRemoved::RowsRemoved(ListboxModel &table, std::vector<ListboxModel::RowRun> runs)
    : m_runs(std::move(runs))
{
    m_rows = table.takeRowRuns(m_runs);
    m_rowCount = m_rows.size();
    m_runs.shrink_to_fit();
}

void RowsRemoved::undo(ListboxModel &table)
{
    table.insertRowRuns(m_runs, std::move(m_rows));
    m_rows.clear();
}

void RowsRemoved::redo(ListboxModel &table)
{
    std::vector<ListboxModel::RowRun> runs = m_runs;
    m_rows = table.takeRowRuns(runs);
}

std::size_t RowsRemoved::bytes() const
{
    return m_runs.capacity() * sizeof(ListboxModel::RowRun) + m_rows.bytes();
}

void RowsAppended::undo(ListboxModel &table)
{
    std::vector<ListboxModel::RowRun> runs{{m_first, m_count}};
    m_rows = table.takeRowRuns(runs);
}

void RowsAppended::redo(ListboxModel &table)
{
    const std::vector<ListboxModel::RowRun> runs{{m_first, int(m_rows.size())}};
    table.insertRowRuns(runs, std::move(m_rows));
    m_rows.clear();
}

std::size_t RowsAppended::bytes() const { return m_rows.bytes(); }

TableReplaced::TableReplaced(RowStore rows, TableShape shape,
                             std::array<std::int64_t, 6> *loc, bool *hasHeaderLine)
    : m_rows(std::move(rows)), m_shape(std::move(shape)), m_loc(loc), m_hasHeaderLine(hasHeaderLine)
{
}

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

std::size_t TableReplaced::bytes() const { return m_rows.bytes(); }
