/*
 * Reads a whole file into memory and prepares its text as a coordinate list. readWholeFile gives
 * either the bytes or an error message with no bytes. ListText decodes such bytes, takes the first
 * line as the header and keeps the rest as data.
 */
#include "CoordinateListFile.h"

#include "MemoryBudget.h"

#include <QDir>
#include <QFile>

namespace CoordinateList {

WholeFile readWholeFile(const QString &path)
{
    WholeFile whole;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const qint64 size = file.size();
        // Without a usable size, as for a pipe, there is nothing to allocate up front, so the file
        // is read until it ends.
        if (size > 0 && !file.isSequential()) {
            whole.bytes = QByteArray(size, Qt::Uninitialized);
            MemoryBudget::populate(whole.bytes.data(), std::size_t(size));
            qint64 got = 0;
            // One read may return less than was asked for, so reading goes on behind what has
            // arrived.
            while (got < size) {
                const qint64 n = file.read(whole.bytes.data() + got, size - got);
                if (n <= 0)
                    break;  // the file shrank meanwhile, or an error told below
                got += n;
            }
            // Cuts off the uninitialized tail left by a short read.
            whole.bytes.truncate(got);
            // A file that grew meanwhile is read to its end.
            if (file.error() == QFileDevice::NoError && got == size)
                whole.bytes += file.readAll();
        } else {
            whole.bytes = file.readAll();
        }
    }
    // Catches a failed open as well as a failed read, and drops any part already read.
    if (file.error() != QFileDevice::NoError) {
        whole.bytes.clear();
        whole.error = QStringLiteral("The file \"%1\" could not be read: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return whole;
}

ListText::ListText(QByteArray bytes) : m_text(decodeToUtf8(std::move(bytes)))
{
    LineSplitter lines(std::string_view(m_text.constData(), std::size_t(m_text.size())));
    const std::string_view header = lines.next();
    // A view into `m_text`, valid only while that buffer stays unchanged.
    m_data = lines.rest();
    m_layout = recognizeHeader(QString::fromUtf8(header.data(), qsizetype(header.size())));
    // A spreadsheet's CSV names its columns too, but parted by commas or
    // semicolons: its lines are no tab-separated points.
    if (header.find('\t') == std::string_view::npos
        && header.find_first_of(",;") != std::string_view::npos)
        m_layout = HeaderLayout{};
    // Blank text is not refused, but a first line such as "Longitude,Latitude", reset just above,
    // is.
    if (m_layout.kind == InputKind::Unknown)
        m_refused = !QByteArrayView(m_text).trimmed().isEmpty();
}

QString importInsteadQuestion(const QString &fileName)
{
    return QStringLiteral("\"%1\" does not start with a coordinate list header. Import it as a "
                          "table?")
        .arg(fileName);
}

} // namespace CoordinateList
