// The cells behind a Listbox: UTF-8 texts and check states in a RowStore, so
// that a table of a million rows costs little more than its text.
#pragma once

#include "RowStore.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

class ListboxModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class ColumnType { Default, CheckBox, Editable };

    explicit ListboxModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setColumns(int count);
    QString heading(int column) const;
    void setHeading(int column, const QString &text);
    ColumnType columnType(int column) const;
    void setColumnType(int column, ColumnType type);

    void appendRow();
    void removeRowAt(int row);
    void clearRows();
    // All rows at once, as a table made elsewhere (the import) built them.
    void replaceRows(RowStore rows);
    // Rows made elsewhere (a chunk of a file) after the last one.
    void appendRows(RowStore rows);
    // Room for `count` more rows, so that rows coming in pieces grow the
    // table once.
    void reserveRows(std::size_t count) { m_rows.reserve(count, 0); }
    // Every row, for reading; changes go through the model.
    const RowStore &rows() const noexcept { return m_rows; }

    using RowRun = ::RowRun;
    // Removes the rows of every run (any order, overlaps allowed) and returns
    // how many rows went. A few runs are announced one by one, so that the
    // views keep their place; many are removed in one pass over the table and
    // the views start again, since each announcement costs them the whole table.
    int removeRowRuns(std::vector<RowRun> runs);
    // Clips runs to rows 0 to rowCount - 1, sorts them from the top and joins
    // those that overlap or touch.
    static void joinRowRuns(std::vector<RowRun> &runs, int rowCount);
    static constexpr std::size_t kRunsAnnouncedOneByOne = 16;

    // For undo: rows move out of the table and back in, never copied.
    // Takes the rows of the runs out, top to bottom; `runs` becomes the runs
    // as joinRowRuns leaves them, which insertRowRuns takes back.
    RowStore takeRowRuns(std::vector<RowRun> &runs);
    // The same in two steps, for a table too large to take its rows on the
    // window's thread: rows().prepareTake(runs) on another thread with the
    // runs joined (joinRowRuns), and this with the same runs once it is done.
    RowStore finishTakeRowRuns(const std::vector<RowRun> &runs, RowStore::Taking &&taking);
    // Puts rows that takeRowRuns took back at the same places.
    void insertRowRuns(const std::vector<RowRun> &runs, RowStore rows);
    // Exchanges every row of the table with `rows`.
    void swapRows(RowStore &rows);
    // The same, for rows of the same count and columns that differ only in
    // their cells (a pass and its undo): the views keep their selection.
    void exchangeRows(RowStore &rows);
    // The rows of rows().borrowRows() with the cells a pass rewrote in
    // them; the views keep their place.
    void adoptRewrites(RowStore rows);
    // RowStore::ownBorrowedRecords for rows this model borrowed from `lender`'s.
    void ownBorrowedRecords(const ListboxModel &lender, const WorkProgress *progress)
    {
        m_rows.ownBorrowedRecords(lender.m_rows, progress);
    }

    bool contains(int row, int column) const noexcept
    {
        return row >= 0 && column >= 0 && row < static_cast<int>(m_rows.size())
            && column < m_columns;
    }
    std::string_view cellUtf8(int row, int column) const noexcept
    {
        return contains(row, column) ? m_rows.text(static_cast<std::size_t>(row), column)
                                     : std::string_view();
    }
    // False when the row cannot hold the text (rowTextLimit): nothing changes.
    bool setCellUtf8(int row, int column, std::string_view text);
    bool setCellsUtf8(int row, int first, std::span<const std::string_view> texts);
    bool setCellsUtf8(int row, int first, std::initializer_list<std::string_view> texts)
    {
        return setCellsUtf8(row, first, std::span(texts.begin(), texts.size()));
    }
    // A pass that rewrites rows on several threads at once: each thread
    // writes cells of rows no other thread touches through a Writer of its
    // own, and nothing else changes the table meanwhile. The table takes the
    // written records, and the views hear of the cells, when the calling
    // thread joins each writer after every thread is done; every writer must
    // be joined, since the rows written point into its records.
    class Writer {
    public:
        explicit Writer(ListboxModel &model) : m_model(&model) {}
        // Plans one block for rewriting rows first to end - 1 once
        // (RowStore::planBlock), taken with the first record written.
        void planForRows(int first, int end);
        // As ListboxModel::setCellsUtf8.
        bool setCellsUtf8(int row, int first, std::span<const std::string_view> texts);

    private:
        friend class ListboxModel;
        ListboxModel *m_model;
        RowStore m_records;
        int m_top = INT_MAX, m_left = INT_MAX, m_bottom = -1, m_right = -1;
    };
    void join(Writer &writer);

    // The most text one row holds, in bytes: RowStore::kMaxText, or less
    // where a test asks for it.
    std::size_t rowTextLimit() const noexcept { return m_rowTextLimit; }
    void setRowTextLimit(std::size_t limit) noexcept
    {
        m_rowTextLimit = std::min(limit, RowStore::kMaxText);
    }
    bool cellCheck(int row, int column) const noexcept
    {
        return contains(row, column) && m_rows.check(static_cast<std::size_t>(row), column);
    }
    void setCellCheck(int row, int column, bool checked);

    void beginBatch();
    void endBatch();
    bool inBatch() const noexcept { return m_batchDepth > 0; }

    // While a Batch lives, changes are announced to the views once, when it
    // ends: as one block of changed cells when no row or column came or went
    // (the views keep their selection, current cell and scroll position), as a
    // new table otherwise.
    class Batch {
    public:
        explicit Batch(ListboxModel &model) : m_model(model) { m_model.beginBatch(); }
        ~Batch() { m_model.endBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ListboxModel &m_model;
    };

    // Why a cell's text cannot be used (nullptr: it can). The views show the
    // reason as the cell's tooltip and draw its text with problemForeground,
    // which the widget layer sets (colours are no part of Qt Core).
    std::function<const char *(int row, int column)> cellProblem;
    QVariant problemForeground;

    // Widths asked for by Listbox::setColumnWidths, also for columns added later.
    std::vector<int> columnWidths;

private:
    enum class Changed { Text, Check, Any };
    // removeRowRuns on joined runs.
    int removeJoinedRuns(const std::vector<RowRun> &runs);
    // Cells of rows top to bottom, columns left to right: now, or at the end of
    // the batch.
    void announceCells(int top, int bottom, int left, int right, Changed what);
    // Before rows or columns come or go: inside a batch the views are told
    // that the table starts again, once, before the first such change.
    bool announceStructure();

    // What a batch has changed so far.
    struct Pending {
        bool reset = false;  // beginResetModel has been called
        int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
        bool text = false, check = false, any = false;
        int firstHeading = INT_MAX, lastHeading = -1;
    };

    int m_columns = 0;
    int m_batchDepth = 0;
    Pending m_pending;
    std::size_t m_rowTextLimit = RowStore::kMaxText;
    std::vector<QString> m_headings;
    std::vector<ColumnType> m_types;
    RowStore m_rows;
};
