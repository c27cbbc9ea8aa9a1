#include "CoordinateListWriter.h"

#include "ListboxModel.h"

#include <QIODevice>

#include <array>
#include <vector>

namespace CoordinateList {

namespace {
// Lines are gathered and handed to the device in large pieces.
class ChunkedWriter {
public:
    explicit ChunkedWriter(QIODevice &out) : m_out(out) { m_buffer.reserve(kChunk + 4096); }
    ~ChunkedWriter() { flush(); }

    std::string &buffer() { return m_buffer; }
    void lineDone()
    {
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void flush()
    {
        // A file device reports a short write (a full disk, a size limit)
        // without an error; writing the rest makes it say why.
        const char *data = m_buffer.data();
        qint64 left = qint64(m_buffer.size());
        while (left > 0) {
            const qint64 written = m_out.write(data, left);
            if (written <= 0)
                break;
            data += written;
            left -= written;
        }
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    QIODevice &m_out;
    std::string m_buffer;
};

std::int64_t appendEntryRows(ChunkedWriter &writer, const ListboxModel &table, SaveMode mode)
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
        writer.lineDone();
    }
    return skipped;
}

} // namespace

std::int64_t writeEntryTable(QIODevice &out, const ListboxModel &table, SaveMode mode)
{
    ChunkedWriter writer(out);
    appendLine(writer.buffer(), headerLine(mode));
    return appendEntryRows(writer, table, mode);
}

std::int64_t writeEntryRows(QIODevice &out, const ListboxModel &table, SaveMode mode)
{
    ChunkedWriter writer(out);
    return appendEntryRows(writer, table, mode);
}

void writeWholeTable(QIODevice &out, const ListboxModel &table)
{
    ChunkedWriter writer(out);
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    std::vector<std::string_view> fields(std::size_t(std::max(columns - 1, 0)));
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column < columns; ++column)
            fields[std::size_t(column - 1)] = table.cellUtf8(row, column);
        appendLine(writer.buffer(), fields);
        writer.lineDone();
    }
}

} // namespace CoordinateList
