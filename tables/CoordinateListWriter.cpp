#include "CoordinateListWriter.h"

#include "ListboxModel.h"

#include <QIODevice>

#include <array>
#include <vector>

namespace CoordinateList {

namespace {
// Lines are gathered and handed to the device in large pieces. Every write is
// checked: a full disk or a file size limit often shows first as a short
// write without any error, so the rest is offered again until the device
// either takes it or reports why it cannot.
class ChunkedWriter {
public:
    explicit ChunkedWriter(QIODevice &out) : m_out(out) { m_buffer.reserve(kChunk + 4096); }

    std::string &buffer() { return m_buffer; }
    bool failed() const noexcept { return m_failed; }
    // False once a write has failed: the caller stops.
    bool lineDone()
    {
        if (m_buffer.size() >= kChunk)
            flush();
        return !m_failed;
    }
    bool flush()
    {
        const char *data = m_buffer.data();
        qint64 left = qint64(m_buffer.size());
        while (!m_failed && left > 0) {
            const qint64 n = m_out.write(data, left);
            if (n <= 0)
                m_failed = true;
            else {
                data += n;
                left -= n;
            }
        }
        m_buffer.clear();
        return !m_failed;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    QIODevice &m_out;
    std::string m_buffer;
    bool m_failed = false;
};

WriteResult appendEntryRows(ChunkedWriter &writer, const ListboxModel &table, SaveMode mode)
{
    const std::span<const int> columns = savedColumns(mode);
    std::array<std::string_view, 5> fields;
    std::int64_t skipped = 0;
    const int rows = table.rowCount();
    for (int row = 0; row < rows; ++row) {
        if (!table.cellCheck(row, 0)) {
            ++skipped;
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i)
            fields[i] = table.cellUtf8(row, columns[i]);
        appendLine(writer.buffer(), std::span(fields.data(), columns.size()));
        if (!writer.lineDone())
            return {false, skipped};
    }
    return {writer.flush(), skipped};
}

} // namespace

WriteResult writeEntryTable(QIODevice &out, const ListboxModel &table, SaveMode mode)
{
    ChunkedWriter writer(out);
    appendLine(writer.buffer(), headerLine(mode));
    return appendEntryRows(writer, table, mode);
}

WriteResult writeEntryRows(QIODevice &out, const ListboxModel &table, SaveMode mode)
{
    ChunkedWriter writer(out);
    return appendEntryRows(writer, table, mode);
}

WriteResult writeWholeTable(QIODevice &out, const ListboxModel &table)
{
    ChunkedWriter writer(out);
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    std::vector<std::string_view> fields(std::size_t(std::max(columns - 1, 0)));
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column < columns; ++column)
            fields[std::size_t(column - 1)] = table.cellUtf8(row, column);
        appendLine(writer.buffer(), fields);
        if (!writer.lineDone())
            return {false, 0};
    }
    return {writer.flush(), 0};
}

} // namespace CoordinateList
