// The cells behind a Listbox. Each row is one allocation holding every cell's
// UTF-8 text and its check state, so a table of a million rows costs little
// more than its text.
#pragma once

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

// One row: [column count][end offset of each cell][check bits][text], or no
// block at all for a row whose cells are all empty and unchecked. The end
// offsets are 32-bit: a change that would take a row's text past kMaxText
// bytes is refused and leaves the row as it was.
class RowCells {
public:
    static constexpr std::size_t kMaxText = UINT32_MAX;
    // Whether cells of these sizes fit into one row under `limit`.
    static bool fits(std::span<const std::size_t> sizes, std::size_t limit = kMaxText) noexcept;

    RowCells() = default;
    RowCells(RowCells &&other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    RowCells &operator=(RowCells &&other) noexcept;
    RowCells(const RowCells &) = delete;
    RowCells &operator=(const RowCells &) = delete;
    ~RowCells();

    int columns() const noexcept;
    std::string_view text(int column) const noexcept;
    bool check(int column) const noexcept;
    // False, and nothing changed, when the row's text would pass `limit`
    // (at most kMaxText).
    bool setText(int column, std::string_view text, std::size_t limit = kMaxText);
    // Cells first, first + 1, ... at once: one rebuild instead of one per cell.
    bool setTexts(int first, std::span<const std::string_view> texts,
                  std::size_t limit = kMaxText);
    void setCheck(int column, bool checked);
    // Drops the cells from `columns` on.
    void truncate(int columns);

private:
    std::uint32_t *ends() const noexcept;
    unsigned char *checks() const noexcept;
    char *textStart() const noexcept;
    std::uint32_t textSize() const noexcept;
    // Rebuilds the block with `columns` cells, the cells from `first` on
    // replaced by `texts` (none when `texts` is empty).
    bool rebuild(int columns, int first, std::span<const std::string_view> texts,
                 std::size_t limit = kMaxText);

    static constexpr std::size_t kCountSize = sizeof(std::uint32_t);
    static std::size_t headerSize(int columns) noexcept
    {
        const auto n = static_cast<std::size_t>(columns);
        return kCountSize + n * sizeof(std::uint32_t) + (n + 7) / 8;
    }

    unsigned char *m_block = nullptr;
};

// The accessors are inline: the reader and the writer call them for every
// cell of a million rows.
inline int RowCells::columns() const noexcept
{
    if (!m_block)
        return 0;
    std::uint32_t n;
    std::memcpy(&n, m_block, sizeof n);
    return static_cast<int>(n);
}

inline std::uint32_t *RowCells::ends() const noexcept
{
    return reinterpret_cast<std::uint32_t *>(m_block + kCountSize);
}

inline unsigned char *RowCells::checks() const noexcept
{
    return m_block + kCountSize + static_cast<std::size_t>(columns()) * sizeof(std::uint32_t);
}

inline char *RowCells::textStart() const noexcept
{
    return reinterpret_cast<char *>(m_block + headerSize(columns()));
}

inline std::uint32_t RowCells::textSize() const noexcept
{
    const int n = columns();
    return n == 0 ? 0 : ends()[n - 1];
}

inline std::string_view RowCells::text(int column) const noexcept
{
    if (column < 0 || column >= columns())
        return {};
    const std::uint32_t *e = ends();
    const std::uint32_t begin = column == 0 ? 0 : e[column - 1];
    return {textStart() + begin, e[column] - begin};
}

inline bool RowCells::check(int column) const noexcept
{
    if (column < 0 || column >= columns())
        return false;
    return (checks()[column / 8] >> (column % 8)) & 1u;
}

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
    void replaceRows(std::vector<RowCells> rows);

    // Rows first to first + count - 1.
    struct RowRun {
        int first;
        int count;
    };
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
    std::vector<RowCells> takeRowRuns(std::vector<RowRun> &runs);
    // Puts rows that takeRowRuns took back at the same places.
    void insertRowRuns(const std::vector<RowRun> &runs, std::vector<RowCells> rows);
    // Exchanges every row of the table with `rows`.
    void swapRows(std::vector<RowCells> &rows);

    bool contains(int row, int column) const noexcept
    {
        return row >= 0 && column >= 0 && row < static_cast<int>(m_rows.size())
            && column < m_columns;
    }
    std::string_view cellUtf8(int row, int column) const noexcept
    {
        return contains(row, column) ? m_rows[static_cast<std::size_t>(row)].text(column)
                                     : std::string_view();
    }
    // False when the row cannot hold the text (rowTextLimit): nothing changes.
    bool setCellUtf8(int row, int column, std::string_view text);
    bool setCellsUtf8(int row, int first, std::span<const std::string_view> texts);
    bool setCellsUtf8(int row, int first, std::initializer_list<std::string_view> texts)
    {
        return setCellsUtf8(row, first, std::span(texts.begin(), texts.size()));
    }
    // The most text one row holds, in bytes: RowCells::kMaxText, or less
    // where a test asks for it.
    std::size_t rowTextLimit() const noexcept { return m_rowTextLimit; }
    void setRowTextLimit(std::size_t limit) noexcept
    {
        m_rowTextLimit = std::min(limit, RowCells::kMaxText);
    }
    bool cellCheck(int row, int column) const noexcept
    {
        return contains(row, column) && m_rows[static_cast<std::size_t>(row)].check(column);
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
    std::size_t m_rowTextLimit = RowCells::kMaxText;
    std::vector<QString> m_headings;
    std::vector<ColumnType> m_types;
    std::vector<RowCells> m_rows;
};
