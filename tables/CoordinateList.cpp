/*
 * Decodes list files to UTF-8, cuts the text into lines and tab-separated fields, recognises the
 * header, and builds the header, data lines and row numbers for writing. The first bytes decide
 * the encoding; UTF-8 that is valid and free of byte-order marks passes through uncopied, and
 * other text is rewritten. Lines and fields are views into the text they were cut from, so that
 * text must outlive them. LineSplitter carries the reading position from one call to the next,
 * while the other functions keep no state.
 */
#include "CoordinateList.h"

#include "NumberText.h"
#include "Parallel.h"

#include <QString>

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>

namespace CoordinateList {

namespace {
constexpr std::size_t npos = std::string_view::npos;

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }
} // namespace

namespace {

// Length of the valid UTF-8 sequence at p[i] (p[i] >= 0x80), or 0 when the
// byte starts none. The range of the second byte rules out overlong forms,
// surrogates and code points past U+10FFFF.
std::size_t sequenceLength(const unsigned char *p, std::size_t i, std::size_t n) noexcept
{
    const unsigned char c = p[i];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would encode less than U+0800, and after ED one above 9F
        // would encode a surrogate, from U+D800 on.
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // F0 90 starts at U+10000, the first code point that needs four bytes, and F4 8F ends at
        // U+10FFFF.
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so neither the second byte nor the later ones are read past the
    // end.
    if (n - i < length || p[i + 1] < low || p[i + 1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(p[i + k]))
            return 0;
    }
    return length;
}

bool isByteOrderMark(const unsigned char *p, std::size_t i, std::size_t length) noexcept
{
    return length == 3 && p[i] == 0xEF && p[i + 1] == 0xBB && p[i + 2] == 0xBF;
}

// Whether the text is valid UTF-8 (and, with `noMarks`, holds no U+FEFF).
bool scanUtf8(std::string_view bytes, bool noMarks) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time: the bulk of any coordinate list.
        if (i + 8 <= n) {
            // Copying with memcpy allows any alignment. The mask picks the top bit of each of the
            // eight bytes, which is clear in ASCII, so byte order does not matter.
            std::uint64_t chunk;
            std::memcpy(&chunk, p + i, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        // With `noMarks` a byte-order mark fails the scan although it is valid, which sends the
        // text to decodeMixedUtf8, where marks are dropped.
        const std::size_t length = sequenceLength(p, i, n);
        if (length == 0 || (noMarks && isByteOrderMark(p, i, length)))
            return false;
        i += length;
    }
    return true;
}

// Expects a code point up to U+10FFFF that is no surrogate; the callers replace surrogates
// beforehand. U+00E9 takes the second branch: C0 | 3 gives C3 and 80 | 29 gives A9.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark. A lone surrogate or an odd last byte
// becomes U+FFFD; byte-order marks are dropped as in UTF-8 text.
QByteArray decodeUtf16(std::string_view bytes, bool bigEndian)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // Rounds down, so an odd last byte is not read as a unit; it is dealt with after the loop.
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) -> char16_t {
        const unsigned char b0 = p[2 * k], b1 = p[2 * k + 1];
        return bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
    };
    QByteArray out;
    // One and a half bytes per unit is only an estimate. A unit can need three, and the array then
    // grows.
    out.reserve(qsizetype(units + units / 2));
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        // A high surrogate joins the low one after it: D83D DE00 gives 10000 + F400 + 200 =
        // U+1F600. Both units are then consumed.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // A high surrogate without its partner consumes only itself, so the unit after it is still
        // decoded on its own.
        if (u >= 0xD800 && u <= 0xDFFF)
            appendUtf8(out, 0xFFFD);
        else if (u != 0xFEFF)
            appendUtf8(out, u);
    }
    if (bytes.size() % 2 != 0)
        appendUtf8(out, 0xFFFD);
    return out;
}

} // namespace

bool isValidUtf8(std::string_view bytes) noexcept
{
    return scanUtf8(bytes, false);
}

namespace {

// Valid sequences stay as they are, each other byte is taken as the Latin-1
// character of the same value, so every byte survives a save. Byte-order
// marks carry nothing and are dropped wherever they stand, so that a cell's
// text and the number read from it agree.
QByteArray decodeMixedUtf8(std::string_view view)
{
    const auto *p = reinterpret_cast<const unsigned char *>(view.data());
    const std::size_t n = view.size();
    QByteArray out;
    // The extra eighth leaves room for single bytes that grow to two.
    out.reserve(qsizetype(n + n / 8));
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && p[run] < 0x80)
            ++run;
        out.append(view.data() + i, qsizetype(run - i));
        i = run;
        if (i >= n)
            break;
        const std::size_t length = sequenceLength(p, i, n);
        // Only one byte is consumed, so a valid sequence right behind it is still found. E9
        // followed by a space starts no sequence and becomes C3 A9.
        if (length == 0) {
            appendUtf8(out, p[i]);
            ++i;
        } else {
            if (!isByteOrderMark(p, i, length))
                out.append(view.data() + i, qsizetype(length));
            i += length;
        }
    }
    return out;
}

} // namespace

QByteArray decodeToUtf8(QByteArray bytes)
{
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    std::size_t mark = 0;
    const TextEncoding encoding = detectEncoding(view, mark);
    if (encoding != TextEncoding::Utf8)
        return decodeUtf16(view.substr(mark), encoding == TextEncoding::Utf16BE);
    // The common case, nothing to change and nothing copied, checked on every
    // core: no sequence spans a line ending, so pieces cut there are checked
    // apart.
    const std::vector<std::string_view> pieces =
        Parallel::cutAtLines(view, Parallel::piecesFor(view.size(), 1 << 20));
    // One failed piece settles the answer, and pieces not yet scanned are then skipped. Relaxed
    // order is enough because the flag guards no other data.
    std::atomic<bool> valid{true};
    Parallel::forEach(pieces.size(), [&](std::size_t i) {
        if (valid.load(std::memory_order_relaxed) && !scanUtf8(pieces[i], true))
            valid.store(false, std::memory_order_relaxed);
    });
    // `bytes` is a parameter held by value, so returning it moves the buffer instead of copying
    // the text.
    if (valid)
        return bytes;
    return decodeMixedUtf8(view);
}

TextEncoding detectEncoding(std::string_view start, std::size_t &markLength) noexcept
{
    // Holds for both UTF-16 marks and is reset below when neither is found. A start shorter than
    // two bytes matches neither and counts as UTF-8.
    markLength = 2;
    if (start.starts_with("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (start.starts_with("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    markLength = 0;  // a UTF-8 mark is dropped with every other
    return TextEncoding::Utf8;
}

// The result may point into `piece` or into `scratch`, so both must stay unchanged while it is
// used. `scratch` is overwritten only when the piece has to be rewritten.
std::string_view decodePiece(std::string_view piece, TextEncoding encoding, QByteArray &scratch)
{
    if (encoding != TextEncoding::Utf8)
        scratch = decodeUtf16(piece, encoding == TextEncoding::Utf16BE);
    else if (scanUtf8(piece, true))
        return piece;
    else
        scratch = decodeMixedUtf8(piece);
    return {scratch.constData(), std::size_t(scratch.size())};
}

std::string_view LineSplitter::next() noexcept
{
    if (atEnd())
        return {};
    // A position is looked up again only when reading has passed it, and npos is final, so an
    // absent kind of ending is searched for once. `m_scanned` forces the first search, since the
    // initial 0 is not below `m_pos`.
    if (!m_scanned || (m_nextLf != npos && m_nextLf < m_pos))
        m_nextLf = m_text.find('\n', m_pos);
    if (!m_scanned || (m_nextCr != npos && m_nextCr < m_pos))
        m_nextCr = m_text.find('\r', m_pos);
    m_scanned = true;

    // npos is the largest value, so the minimum is the nearer ending, and is npos only when
    // neither is left.
    const std::size_t end = std::min(m_nextLf, m_nextCr);
    if (end == npos) {
        const std::string_view line = m_text.substr(m_pos);
        m_pos = m_text.size();
        return line;
    }
    const std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    // CR LF counts as one ending. In "a\r\nb" the CR at 1 ends "a", the LF at 2 is stepped over,
    // and the next line starts at 3.
    if (m_text[end] == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n')
        ++m_pos;
    return line;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    LineSplitter splitter(text);
    // The body runs before the test, so an empty text still gives its one empty line.
    do {
        lines.push_back(splitter.next());
    } while (!splitter.atEnd());
    return lines;
}

std::string_view field(std::string_view line, int n) noexcept
{
    if (n < 1)
        return {};
    std::size_t start = 0;
    // Tabs are not merged: in "a\t\tc" field 2 is empty and field 3 is "c".
    for (int i = 1; i < n; ++i) {
        const std::size_t tab = line.find('\t', start);
        if (tab == npos)
            return {};
        start = tab + 1;
    }
    const std::size_t tab = line.find('\t', start);
    return line.substr(start, tab == npos ? npos : tab - start);
}

QStringView field(QStringView line, int n) noexcept
{
    if (n < 1)
        return {};
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype tab = line.indexOf(u'\t', start);
    return tab < 0 ? line.sliced(start) : line.sliced(start, tab - start);
}

int fieldCount(std::string_view line) noexcept
{
    int count = 1;
    for (std::size_t tab = line.find('\t'); tab != npos; tab = line.find('\t', tab + 1))
        ++count;
    return count;
}

int fieldCount(QStringView line) noexcept
{
    return int(line.count(u'\t')) + 1;
}

int splitFields(std::string_view line, std::span<std::string_view> first) noexcept
{
    // Cleared first, so entries beyond the line's last field do not keep values from an earlier
    // line.
    for (auto &f : first)
        f = {};
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        // After a trailing tab `start` equals the line's size. No search is made then, and the
        // last, empty field is still counted: "a\t" has two fields.
        const void *hit = line.size() > start
                              ? std::memchr(line.data() + start, '\t', line.size() - start)
                              : nullptr;
        const std::size_t end =
            hit ? std::size_t(static_cast<const char *>(hit) - line.data()) : line.size();
        // Fields beyond the span are counted but not stored, so the result can be larger than the
        // span.
        if (std::size_t(count) < first.size())
            first[std::size_t(count)] = line.substr(start, end - start);
        ++count;
        if (!hit)
            return count;
        start = end + 1;
    }
}

const char *inputKindText(InputKind kind) noexcept
{
    switch (kind) {
    case InputKind::LL:
        return "LL";
    case InputKind::UTM:
        return "UTM";
    case InputKind::Unknown:
        break;
    }
    return "?";
}

HeaderLayout recognizeHeader(QStringView header)
{
    // Trimming also removes tabs at the ends, so empty columns there do not enter the field count.
    const QStringView h = header.trimmed();
    HeaderLayout layout;
    layout.fieldCount = fieldCount(h);
    const QStringView first = field(h, 1);

    // Tested before "Longitude" because the full header that headerLine writes holds both words.
    if (containsIgnoreCase(h, u"Eastings")) {
        // What Save Table writes: longitude and latitude lead, so read them
        // as the points and recompute the rest.
        if (equalsIgnoreCase(first, u"Longitude") && equalsIgnoreCase(field(h, 2), u"Latitude")) {
            layout.kind = InputKind::LL;
            return layout;
        }
        // "UTM Zone\tEastings\tNorthings" has three fields and sets `zoneFirst`;
        // "Eastings\tNorthings" has two and sets `asksZone`. With any other count both flags stay
        // false.
        layout.kind = InputKind::UTM;
        if (layout.fieldCount == 3)
            layout.zoneFirst = equalsIgnoreCase(first, u"zone") || equalsIgnoreCase(first, u"utm zone");
        else if (layout.fieldCount == 2)
            layout.asksZone = true;
    } else if (containsIgnoreCase(h, u"Longitude")) {
        layout.kind = InputKind::LL;
        layout.latitudeFirst = equalsIgnoreCase(first, u"Latitude");
    }
    // A header with neither word leaves the kind Unknown, with the field count still filled in.
    return layout;
}

// A 64-bit number takes at most 20 characters, so both buffers of 24 are large enough. 42 has two
// digits and gets one space, while 12345 gets none. No terminating zero is written, so callers
// must use the returned length.
int rowNumberChars(std::int64_t k, char *out) noexcept
{
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, k);
    const int length = int(res.ptr - digits);
    const int pad = length < 3 ? 3 - length : 0;
    std::memset(out, ' ', std::size_t(pad));
    std::memcpy(out + pad, digits, std::size_t(length));
    return pad + length;
}

QString rowNumberText(std::int64_t k)
{
    char buffer[24];
    // The argument fills `buffer` and gives its length before fromLatin1 reads it.
    return QString::fromLatin1(buffer, rowNumberChars(k, buffer));
}

std::optional<SaveMode> saveModeFromText(QStringView text) noexcept
{
    if (equalsIgnoreCase(text, u"all"))
        return SaveMode::All;
    if (equalsIgnoreCase(text, u"UTM"))
        return SaveMode::UTM;
    if (equalsIgnoreCase(text, u"LL"))
        return SaveMode::LL;
    return std::nullopt;
}

std::string_view headerLine(SaveMode mode) noexcept
{
    switch (mode) {
    case SaveMode::All:
        return "Longitude\tLatitude\tUTM Zone\tEastings\tNorthings";
    case SaveMode::UTM:
        return "UTM Zone\tEastings\tNorthings";
    case SaveMode::LL:
        break;
    }
    return "Longitude\tLatitude";
}

// The arrays are static so that the returned span stays valid after the call. Their order must
// match the names in headerLine, or the values would stand under the wrong headings. Column 0, the
// row number, is not saved.
std::span<const int> savedColumns(SaveMode mode) noexcept
{
    static constexpr std::array<int, 5> all{1, 2, 3, 4, 5};
    static constexpr std::array<int, 3> utm{3, 4, 5};
    static constexpr std::array<int, 2> ll{1, 2};
    switch (mode) {
    case SaveMode::All:
        return all;
    case SaveMode::UTM:
        return utm;
    case SaveMode::LL:
        break;
    }
    return ll;
}

void appendLine(std::string &out, std::span<const std::string_view> fields)
{
    // Tracked by a flag and not by whether `out` is empty, since `out` may already hold earlier
    // lines. Empty fields still get their tab, which keeps later ones in their columns.
    bool firstField = true;
    for (std::string_view f : fields) {
        if (!firstField)
            out += '\t';
        out += f;
        firstField = false;
    }
    out += kLineEnding;
}

void appendLine(std::string &out, std::string_view text)
{
    out += text;
    out += kLineEnding;
}

} // namespace CoordinateList
