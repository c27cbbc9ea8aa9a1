// Coordinate lists converted as File > Open reads them and a save writes
// them, a piece at a time as the input comes.
#pragma once

#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "ListboxModel.h"
#include "Options.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

namespace Cli {

// The longest line a list may hold, in the file's bytes without the line
// ending. A longer one (or input that never ends a line) is refused as
// "line too long", so that memory stays bounded whatever comes in.
inline constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;

class Converter {
public:
    enum Result { Converted, LinesFailed, Refused, WriteFailed };

    // Selects the datum and installs the core's message handler, which names
    // the file and line of every message on standard error.
    explicit Converter(const Options &options);
    ~Converter();
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Reads the list from `fd` to its end, shown as `name` in messages, and
    // writes its lines to `out`, each piece as soon as its lines are whole.
    // The output layout's header goes out once, before the first list's
    // lines. Refused: refusal() says why (the file's name is not in it, or
    // it starts with FILE:LINE when it is about a line); the lines before the
    // refused one have been written. WriteFailed: `out` says why.
    Result convert(const QString &name, int fd, QIODevice &out);
    QString refusal() const { return m_refusal; }

private:
    // Takes the whole lines of m_buffer[m_start, m_end) that the search
    // reached; `atEnd`: the input is over, and what is left is the last line.
    bool process(bool atEnd, QIODevice &out);
    // The header read: the zone prompt's answer, the fixed zone, the output's
    // header line. False when the list is refused (or the write failed).
    bool startList(QIODevice &out);
    bool refuseNoList();  // false, with the refusal
    // Whole lines of decoded text.
    bool convertPiece(std::string_view text, QIODevice &out);
    static bool writeAll(QIODevice &out, std::string_view text);
    // After the last line ending in [from, m_end) (units of the encoding),
    // or 0 when there is none.
    std::size_t lastLineEnd(std::size_t from) const;
    std::size_t firstLineEnd(std::size_t from) const;
    bool refuseLongLine(long long line);  // false, with the refusal

    const Options &m_options;
    ListboxModel m_table;  // the entry table, a piece of the list at a time
    std::string m_text;    // or the output's lines of a piece
    QByteArray m_name;     // of the list being read, for messages
    bool m_failed = false; // the core reported on a line of this list
    std::int64_t m_line = 0;  // number in the file of the line being read
    bool m_headerWritten = false;  // the output's, once for all lists
    QString m_refusal;

    // The list being read.
    std::vector<char> m_buffer;
    std::size_t m_start = 0;  // first byte not taken yet
    std::size_t m_end = 0;    // end of the bytes read
    std::size_t m_searched = 0;  // line endings looked for up to here
    bool m_encodingKnown = false;
    CoordinateList::TextEncoding m_encoding = CoordinateList::TextEncoding::Utf8;
    bool m_headerRead = false;
    bool m_skipLf = false;    // the last piece ended in CR: an LF next ends no line
    bool m_blankSoFar = false;  // no header, nothing but blank lines yet
    CoordinateList::ReadState m_state;
    bool m_reproject = false;
    CoordinateList::HeaderLayout m_layout;
    QByteArray m_decoded;     // scratch of the decoder
};

} // namespace Cli
