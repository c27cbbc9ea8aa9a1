// What undo keeps of a change to a table: only what the change touched. Rows
// that a step adds, removes or replaces move between the table and the step,
// never copied; a pass over the rows keeps the records it replaced.
#pragma once

#include "ListboxModel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TableChange {
public:
    virtual ~TableChange() = default;
    // Each puts the table into the other state and keeps what it took out.
    virtual void undo(ListboxModel &table) = 0;
    virtual void redo(ListboxModel &table) = 0;
    // Heap bytes the step alone holds, for the memory the history costs:
    // records it shares with the table cost nothing more.
    virtual std::size_t bytes() const = 0;
};

// The texts of some columns of rows first to first + count - 1, kept in one
// block. Swapping puts them into the table and keeps the table's instead.
class CellsChange final : public TableChange {
public:
    // Copies the cells as they are now.
    CellsChange(const ListboxModel &table, int firstRow, int endRow, std::vector<int> columns);
    // Whether the table's cells still equal the copy.
    bool sameAs(const ListboxModel &table) const;
    void undo(ListboxModel &table) override { swap(table); }
    void redo(ListboxModel &table) override { swap(table); }
    std::size_t bytes() const override;

private:
    struct Text {
        std::unique_ptr<char[]> chars;
        std::size_t size = 0;
    };
    // Rows are read and compared in pieces on every core.
    std::size_t pieces() const;
    int pieceStart(std::size_t piece) const;
    std::vector<std::size_t> pieceOffsets(const std::vector<std::uint32_t> &ends) const;
    void take(const ListboxModel &table, Text &text, std::vector<std::uint32_t> &ends) const;
    void swap(ListboxModel &table);

    int m_first;
    int m_count;
    std::vector<int> m_columns;
    Text m_text;                        // the cells' texts, row by row
    std::vector<std::uint32_t> m_ends;  // end of each cell from its row's start
};

// The rows as they were before a pass over them. The pass writes new
// records for the rows it changes and leaves the old ones where they are;
// the step keeps them, sharing the table's blocks instead of copying any
// cell, and undo and redo exchange the two sets of rows.
class RowsRewritten final : public TableChange {
public:
    explicit RowsRewritten(const ListboxModel &table) : m_rows(table.rows().shareRows()) {}
    // Whether the pass changed no row of the table.
    bool sameAs(const ListboxModel &table) const { return m_rows.sameRecords(table.rows()); }
    void undo(ListboxModel &table) override { table.exchangeRows(m_rows); }
    void redo(ListboxModel &table) override { table.exchangeRows(m_rows); }
    std::size_t bytes() const override { return m_rows.bytesHeldAlone(); }

private:
    RowStore m_rows;
};

// Rows the step removed (undo puts them back where they were).
class RowsRemoved final : public TableChange {
public:
    // The rows ListboxModel::takeRowRuns took out of the table for `runs`.
    RowsRemoved(std::vector<ListboxModel::RowRun> runs, RowStore rows);
    int count() const { return int(m_rowCount); }
    void undo(ListboxModel &table) override;
    void redo(ListboxModel &table) override;
    std::size_t bytes() const override;

private:
    std::vector<ListboxModel::RowRun> m_runs;
    RowStore m_rows;  // out of the table while the step is done
    std::size_t m_rowCount = 0;
};

// Rows the step added at the end of the table, from row `first` on.
class RowsAppended final : public TableChange {
public:
    RowsAppended(int first, int count) : m_first(first), m_count(count) {}
    void undo(ListboxModel &table) override;
    void redo(ListboxModel &table) override;
    std::size_t bytes() const override;

private:
    int m_first;
    int m_count;
    RowStore m_rows;  // out of the table while the step is undone
};

// A check box the user ticked or cleared.
class CheckToggled final : public TableChange {
public:
    CheckToggled(int row, int column) : m_row(row), m_column(column) {}
    void undo(ListboxModel &table) override { toggle(table); }
    void redo(ListboxModel &table) override { toggle(table); }
    std::size_t bytes() const override { return 0; }

private:
    void toggle(ListboxModel &table)
    {
        table.setCellCheck(m_row, m_column, !table.cellCheck(m_row, m_column));
    }
    int m_row;
    int m_column;
};

// What a table is besides its rows: columns, headings, kinds, widths, and for
// the Parsed File table where its points stand.
struct TableShape {
    int columns = 0;
    std::vector<QString> headings;
    std::vector<ListboxModel::ColumnType> types;
    std::vector<int> widths;
    std::array<std::int64_t, 6> locColumns{};
    bool hasHeaderLine = false;
};

// Every row (and the shape) replaced: New, Open, an import.
class TableReplaced final : public TableChange {
public:
    // `rows` and `shape`: the table before the step.
    TableReplaced(RowStore rows, TableShape shape, std::array<std::int64_t, 6> *loc,
                  bool *hasHeaderLine);
    void undo(ListboxModel &table) override { swap(table); }
    void redo(ListboxModel &table) override { swap(table); }
    std::size_t bytes() const override;

    static TableShape shapeOf(const ListboxModel &table);

private:
    void swap(ListboxModel &table);

    RowStore m_rows;
    TableShape m_shape;
    std::array<std::int64_t, 6> *m_loc;
    bool *m_hasHeaderLine;
};
