// The cells behind a Listbox. Each row is one allocation holding every cell's
// UTF-8 text and its check state, so a table of a million rows costs little
// more than its text.
#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <climits>
#include <cstdint>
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

    unsigned char *m_block = nullptr;
};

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

    bool contains(int row, int column) const noexcept
    {
        return row >= 0 && column >= 0 && row < static_cast<int>(m_rows.size())
            && column < m_columns;
    }
    std::string_view cellUtf8(int row, int column) const noexcept;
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
    bool cellCheck(int row, int column) const noexcept;
    void setCellCheck(int row, int column, bool checked);

    void beginBatch();
    void endBatch();
    bool inBatch() const noexcept { return m_batchDepth > 0; }

    // While a Batch lives, added rows and set cells are announced to the views
    // once, when it ends.
    class Batch {
    public:
        explicit Batch(ListboxModel &model) : m_model(model) { m_model.beginBatch(); }
        ~Batch() { m_model.endBatch(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ListboxModel &m_model;
    };

    // Widths asked for by Listbox::setColumnWidths, also for columns added later.
    std::vector<int> columnWidths;

private:
    enum class Changed { Text, Check };
    void announceCells(int row, int first, int last, Changed what);

    int m_columns = 0;
    int m_batchDepth = 0;
    std::size_t m_rowTextLimit = RowCells::kMaxText;
    std::vector<QString> m_headings;
    std::vector<ColumnType> m_types;
    std::vector<RowCells> m_rows;
};
