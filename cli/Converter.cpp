#include "Converter.h"

#include "CoordinateListFile.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "PointRows.h"

#include <QIODevice>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Cli {

namespace {

using namespace CoordinateList;

// Bytes asked of each read. A file comes in pieces this large; a pipe or a
// terminal gives what it holds, so that each line is answered as it comes.
constexpr std::size_t kReadBytes = kMaxLineBytes;
constexpr std::size_t npos = std::size_t(-1);

// As a whole file is taken for blank: nothing but ASCII white space.
bool isBlank(std::string_view text) noexcept
{
    return QByteArrayView(text.data(), qsizetype(text.size())).trimmed().isEmpty();
}

SaveMode saveMode(Output output)
{
    switch (output) {
    case Output::Table:
        return SaveMode::All;
    case Output::UTM:
        return SaveMode::UTM;
    case Output::LL:
        break;
    }
    return SaveMode::LL;
}

} // namespace

Converter::Converter(const Options &options) : m_options(options)
{
    Korvane::selectDatum(options.datum);
    Korvane::setMessageHandler([this](const std::string &text) {
        m_failed = true;
        std::fprintf(stderr, "%s:%lld: %s\n", m_name.constData(), static_cast<long long>(m_line),
                     text.c_str());
    });
    m_table.setColumns(6);
    // Room for the longest line and one more read after it.
    m_buffer.resize(kMaxLineBytes + kReadBytes + 4);
}

Converter::~Converter() { Korvane::setMessageHandler(nullptr); }

Converter::Result Converter::convert(const QString &name, int fd, QIODevice &out)
{
    m_name = name.toLocal8Bit();
    m_failed = false;
    m_refusal.clear();
    m_start = m_end = m_searched = 0;
    m_encodingKnown = false;
    m_encoding = TextEncoding::Utf8;
    m_headerRead = false;
    m_skipLf = false;
    m_blankSoFar = false;
    m_state = ReadState{};
    m_reproject = false;

    // As File > Open starts: no rows, no zone, every point in its own zone.
    clearEntryTable(m_table);
    Korvane::utmZone[1] = 0;
    Korvane::FixedUTMZone = false;

    Result result = Converted;
    for (;;) {
        // What is left is part of one line: moved to the front, so that the
        // next read always has room.
        if (m_start > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
            m_end -= m_start;
            m_searched -= std::min(m_searched, m_start);
            m_start = 0;
        }
        const ssize_t got = ::read(fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_refusal = QString::fromLocal8Bit(std::strerror(errno));
            result = Refused;
            break;
        }
        m_end += std::size_t(got);
        const bool atEnd = got == 0;
        if (!process(atEnd, out)) {
            result = m_refusal.isEmpty() ? WriteFailed : Refused;
            break;
        }
        if (atEnd) {
            result = m_failed ? LinesFailed : Converted;
            break;
        }
        if (m_end - m_start > kMaxLineBytes) {
            refuseLongLine(m_headerRead ? m_state.line + 1 : 1);
            result = Refused;
            break;
        }
    }
    Korvane::FixedUTMZone = false;
    return result;
}

std::size_t Converter::firstLineEnd(std::size_t from) const
{
    const char *p = m_buffer.data();
    if (m_encoding == TextEncoding::Utf8) {
        for (std::size_t i = from; i < m_end; ++i) {
            if (p[i] == '\n' || p[i] == '\r')
                return i;
        }
        return npos;
    }
    const std::size_t low = m_encoding == TextEncoding::Utf16LE ? 0 : 1;
    from = m_start + (from - m_start) / 2 * 2;
    for (std::size_t i = from; i + 2 <= m_end; i += 2) {
        if (p[i + 1 - low] == 0 && (p[i + low] == '\n' || p[i + low] == '\r'))
            return i;
    }
    return npos;
}

std::size_t Converter::lastLineEnd(std::size_t from) const
{
    const char *p = m_buffer.data();
    if (m_encoding == TextEncoding::Utf8) {
        for (std::size_t i = m_end; i > from; --i) {
            if (p[i - 1] == '\n' || p[i - 1] == '\r')
                return i;
        }
        return npos;
    }
    const std::size_t low = m_encoding == TextEncoding::Utf16LE ? 0 : 1;
    from = m_start + (from - m_start) / 2 * 2;
    for (std::size_t i = m_start + (m_end - m_start) / 2 * 2; i >= from + 2; i -= 2) {
        if (p[i - 1 - low] == 0 && (p[i - 2 + low] == '\n' || p[i - 2 + low] == '\r'))
            return i;
    }
    return npos;
}

bool Converter::process(bool atEnd, QIODevice &out)
{
    const std::size_t unit = m_encoding == TextEncoding::Utf8 ? 1 : 2;
    if (!m_encodingKnown) {
        if (m_end - m_start < 2 && !atEnd)
            return true;
        std::size_t mark = 0;
        m_encoding = detectEncoding({m_buffer.data() + m_start, m_end - m_start}, mark);
        m_start += mark;
        m_searched = m_start;
        m_encodingKnown = true;
        return process(atEnd, out);
    }
    const auto unitIs = [&](std::size_t at, char c) {
        const char *p = m_buffer.data() + at;
        switch (m_encoding) {
        case TextEncoding::Utf8:
            return p[0] == c;
        case TextEncoding::Utf16LE:
            return p[0] == c && p[1] == 0;
        case TextEncoding::Utf16BE:
            break;
        }
        return p[0] == 0 && p[1] == c;
    };
    // A CR just before the bytes read so far: an LF now is part of its ending.
    if (m_skipLf) {
        if (m_end - m_start < unit && !atEnd)
            return true;
        if (m_end - m_start >= unit && unitIs(m_start, '\n'))
            m_start += unit;
        m_searched = std::max(m_searched, m_start);
        m_skipLf = false;
    }

    if (!m_headerRead) {
        const std::size_t ending = firstLineEnd(m_searched);
        if (ending == npos && !atEnd) {
            m_searched = m_end;
            return true;
        }
        const std::size_t headerEnd = ending == npos ? m_end : ending;
        if (headerEnd - m_start > kMaxLineBytes)
            return refuseLongLine(1);
        const std::string_view header =
            decodePiece({m_buffer.data() + m_start, headerEnd - m_start}, m_encoding, m_decoded);
        m_layout = recognizeHeader(QString::fromUtf8(header.data(), qsizetype(header.size())));
        if (m_layout.kind == InputKind::Unknown) {
            // No coordinate list, unless the whole file is blank.
            if (!isBlank(header))
                return refuseNoList();
            m_blankSoFar = true;
        } else if (!startList(out)) {
            return false;
        }
        m_headerRead = true;
        m_start = ending == npos ? m_end : ending + unit;
        m_searched = m_start;
        m_skipLf = ending != npos && unitIs(ending, '\r');
        return process(atEnd, out);
    }

    const std::size_t cut = lastLineEnd(m_searched);
    // What was left before this read holds no line ending, and one read is
    // no longer than a line may be: only the piece's first line can be too
    // long, when it ends only now.
    if (cut != npos && cut - m_start > kMaxLineBytes) {
        const std::size_t firstEnd = firstLineEnd(m_searched);
        if (firstEnd - m_start > kMaxLineBytes)
            return refuseLongLine(m_state.line + 1);
    }
    if (cut != npos) {
        const std::string_view text =
            decodePiece({m_buffer.data() + m_start, cut - m_start}, m_encoding, m_decoded);
        if (!convertPiece(text, out))
            return false;
        // A CR that ends what was read may be the first half of CR LF.
        m_skipLf = cut == m_end && unitIs(cut - unit, '\r');
        m_start = cut;
    }
    m_searched = m_end;
    if (atEnd) {
        const std::string_view rest =
            decodePiece({m_buffer.data() + m_start, m_end - m_start}, m_encoding, m_decoded);
        m_start = m_end;
        if (!convertPiece(rest, out))
            return false;
        if (m_blankSoFar) {
            // A blank file is an empty list.
            m_layout.kind = InputKind::LL;
            if (!startList(out))
                return false;
        }
    }
    return true;
}

bool Converter::refuseLongLine(long long line)
{
    m_refusal = QStringLiteral("%1:%2: line too long").arg(QString::fromLocal8Bit(m_name)).arg(line);
    return false;
}

bool Converter::refuseNoList()
{
    m_refusal = QString::fromUtf8(kNoListHeader);
    return false;
}

bool Converter::startList(QIODevice &out)
{
    Korvane::DataAsEntered = inputKindText(m_layout.kind);
    if (m_layout.asksZone) {
        // --zone answers the zone prompt; a list without it is refused, as
        // the prompt refuses no zone.
        if (!m_options.zone) {
            m_refusal = QStringLiteral(
                "You can't enter UTM data without specifying a zone. Entry is canceled");
            return false;
        }
        Korvane::utmZone = *m_options.zone;
        m_state.zoneInForce = {CoordinateText::Status::Ok, Korvane::utmZone};
    }
    // Geographic points go straight into the fixed zone; UTM points are read
    // in their own zones and then re-projected from their longitude and
    // latitude, as the Fixed command does with a table that was opened.
    const bool fixed = m_options.fixedZone.has_value();
    m_reproject = fixed && m_layout.kind == InputKind::UTM;
    if (fixed && m_layout.kind == InputKind::LL) {
        Korvane::FixedUTMZone = true;
        Korvane::utmZone[1] = *m_options.fixedZone;
    }
    if (m_headerWritten)
        return true;
    std::string header;
    appendLine(header, headerLine(saveMode(m_options.output)));
    m_headerWritten = true;
    return out.write(header.data(), qint64(header.size())) == qint64(header.size());
}

bool Converter::writeAll(QIODevice &out, std::string_view text)
{
    // A full disk may show first as a short write: offer the rest until the
    // device takes it or says why not.
    while (!text.empty()) {
        const qint64 n = out.write(text.data(), qint64(text.size()));
        if (n <= 0)
            return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

bool Converter::convertPiece(std::string_view text, QIODevice &out)
{
    LineSplitter lines(text);
    if (m_blankSoFar) {
        // Only blank lines may follow a blank first line.
        while (!lines.atEnd()) {
            ++m_state.line;
            if (!isBlank(lines.next()))
                return refuseNoList();
        }
        return true;
    }
    const auto atLine = [this](std::int64_t line) { m_line = line; };
    if (!m_reproject) {
        // Straight to the output's lines: no table needed.
        m_text.clear();
        readDataLinesAsText(m_text, lines, m_layout, m_state, saveMode(m_options.output), atLine);
        return writeAll(out, m_text);
    }
    m_table.clearRows();
    readDataLines(m_table, lines, m_layout, m_state, atLine);
    {
        // The zone in force stays for the next lines.
        const Korvane::ZoneArray inForce = Korvane::utmZone;
        Korvane::FixedUTMZone = true;
        Korvane::utmZone[1] = *m_options.fixedZone;
        reprojectTable(m_table, entryTablePoint, PointSource::Geographic);
        Korvane::FixedUTMZone = false;
        Korvane::utmZone = inForce;
    }
    return writeEntryRows(out, m_table, saveMode(m_options.output)).written;
}

} // namespace Cli
