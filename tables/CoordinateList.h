// The text side of coordinate list files, free of any window: decoding, lines,
// tab-separated fields, header recognition, row numbers and the lines the
// writer builds. Data lines are handled as UTF-8 bytes so that a million-line
// list goes into the table without a detour through QString.
#pragma once

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CoordinateList {

// ---- Reading -------------------------------------------------------------

// The file's bytes as UTF-8 text. A file that starts with a UTF-16 byte-order
// mark (either byte order) is UTF-16. Otherwise valid UTF-8 sequences are
// kept and every other byte is taken as its Latin-1 character, so that valid
// text reads right and every byte survives a later save. Byte-order marks
// (U+FEFF) are dropped wherever they stand.
QByteArray decodeToUtf8(QByteArray bytes);
bool isValidUtf8(std::string_view bytes) noexcept;

// The same decoding a piece at a time, for text read as it comes. The
// encoding is told by the first bytes of the file (at least two of them, or
// all when it is shorter); `markLength` is the length of the UTF-16
// byte-order mark that told it.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE };
TextEncoding detectEncoding(std::string_view start, std::size_t &markLength) noexcept;
// A piece of the text after the mark, decoded as decodeToUtf8 decodes the
// whole. Pieces are cut just after a line ending (or at the end of the
// file), where no character can be split. Returns `piece` itself when it is
// UTF-8 already, else a view of `scratch`.
std::string_view decodePiece(std::string_view piece, TextEncoding encoding, QByteArray &scratch);

// Reads lines ended by CR LF, LF or CR alike; the ending is not part of the
// line. Reading past the end gives empty lines; a final line ending adds no
// line.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) noexcept : m_text(text) {}

    bool atEnd() const noexcept { return m_pos >= m_text.size(); }
    // Bytes not read yet.
    std::size_t remaining() const noexcept { return m_text.size() - std::min(m_pos, m_text.size()); }
    std::string_view next() noexcept;
    // The text not read yet, from the start of the next line.
    std::string_view rest() const noexcept { return m_text.substr(std::min(m_pos, m_text.size())); }
    // Takes the rest as read (a reader that splits it into pieces of its own).
    void skipToEnd() noexcept { m_pos = m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    // Where the next LF and CR stand (npos: none left); refreshed only once
    // passed, so that files with one kind of ending are not rescanned.
    std::size_t m_nextLf = 0;
    std::size_t m_nextCr = 0;
    bool m_scanned = false;
};

// Every line as the reader sees it: at least one, even for an empty text.
std::vector<std::string_view> splitLines(std::string_view text);

// Fields are separated by one tab and counted from 1; a field beyond the last
// is the empty text, and a line without tabs is one field.
std::string_view field(std::string_view line, int n) noexcept;
QStringView field(QStringView line, int n) noexcept;
int fieldCount(std::string_view line) noexcept;
int fieldCount(QStringView line) noexcept;

// Fills `first` with the leading fields (missing ones empty) and returns the
// line's field count, in one pass over the line.
int splitFields(std::string_view line, std::span<std::string_view> first) noexcept;

enum class InputKind { LL, UTM, Unknown };
// "LL", "UTM" or "?", as DataAsEntered holds it.
const char *inputKindText(InputKind kind) noexcept;

struct HeaderLayout {
    InputKind kind = InputKind::Unknown;
    bool zoneFirst = false;      // UTM lines of 3 fields start with their zone
    bool latitudeFirst = false;  // geographic lines hold latitude, longitude
    int fieldCount = 1;          // of the trimmed header
    bool asksZone = false;       // two UTM columns: the zone must be asked for
};

// Recognises the first line of a list (white space at its ends is ignored).
HeaderLayout recognizeHeader(QStringView header);

// Row number k right-aligned to three characters ("  1", " 99", "100",
// "1000"). `out` must hold 24 characters; returns the length written.
int rowNumberChars(std::int64_t k, char *out) noexcept;
QString rowNumberText(std::int64_t k);

// ---- Writing -------------------------------------------------------------

enum class SaveMode { All, UTM, LL };
// "all", "UTM" or "LL", in any letter case.
std::optional<SaveMode> saveModeFromText(QStringView text) noexcept;
// Fields joined by tabs, without the line ending.
std::string_view headerLine(SaveMode mode) noexcept;
// The entry table columns each data line holds, in order.
std::span<const int> savedColumns(SaveMode mode) noexcept;

#ifdef Q_OS_WIN
inline constexpr std::string_view kLineEnding = "\r\n";
#else
inline constexpr std::string_view kLineEnding = "\n";
#endif

// Appends the fields joined by tabs and the platform's line ending.
void appendLine(std::string &out, std::span<const std::string_view> fields);
void appendLine(std::string &out, std::string_view text);

} // namespace CoordinateList
