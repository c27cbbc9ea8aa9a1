#include "CoordinateText.h"

#include <QByteArray>

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace CoordinateText {

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool isAsciiBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Length of the white space at the start of s: ASCII blanks and the no-break
// spaces that spreadsheets put into numbers (U+00A0, U+202F).
std::size_t blankAt(std::string_view s) noexcept
{
    if (s.empty())
        return 0;
    if (isAsciiBlank(s[0]))
        return 1;
    if (s.starts_with("\xC2\xA0"))
        return 2;
    if (s.starts_with("\xE2\x80\xAF"))
        return 3;
    return 0;
}

std::string_view skipBlanks(std::string_view s) noexcept
{
    while (std::size_t n = blankAt(s))
        s.remove_prefix(n);
    return s;
}

std::string_view trimmed(std::string_view s) noexcept
{
    s = skipBlanks(s);
    for (;;) {
        if (!s.empty() && isAsciiBlank(s.back()))
            s.remove_suffix(1);
        else if (s.ends_with("\xC2\xA0"))
            s.remove_suffix(2);
        else if (s.ends_with("\xE2\x80\xAF"))
            s.remove_suffix(3);
        else
            return s;
    }
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Digits without a sign ("12", "12.5", ".5", "12."), and an exponent with
// digits; the value is the nearest double. False unless all of it is such a
// number with a finite value.
bool unsignedDecimal(const char *first, const char *end, double &value) noexcept
{
    // The digits are gathered while they are checked, in one loop for both
    // sides of the point: up to 19 fit in 64 bits.
    std::uint64_t mantissa = 0;
    const char *point = nullptr;
    const char *q = first;
    for (; q != end; ++q) {
        const unsigned digit = unsigned(static_cast<unsigned char>(*q)) - '0';
        if (digit < 10)
            mantissa = mantissa * 10 + digit;
        else if (*q == '.' && point == nullptr)
            point = q;
        else
            break;
    }
    const std::ptrdiff_t decimals = point != nullptr ? q - point - 1 : 0;
    const std::ptrdiff_t digits = q - first - (point != nullptr);
    if (digits == 0)
        return false;
    std::ptrdiff_t exponent = 0;
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char *e = q + 1;
        const bool negative = e != end && *e == '-';
        if (e != end && (*e == '+' || *e == '-'))
            ++e;
        const char *const exponentDigits = e;
        for (; e != end && isDigit(*e); ++e) {
            if (exponent < 100000)  // far beyond any double; no overflow
                exponent = exponent * 10 + (*e - '0');
        }
        if (e == exponentDigits)
            return false;
        exponent = negative ? -exponent : exponent;
        q = e;
    }
    if (q != end)
        return false;
    // Most texts are short: the digits and the power of ten are then both
    // exact in a double, and one multiplication or division rounds their
    // value correctly, as from_chars would.
    const std::ptrdiff_t power = exponent - decimals;
    if (FLT_EVAL_METHOD == 0 && digits <= 19 && mantissa <= (std::uint64_t(1) << 53)
        && power >= -22 && power <= 22) {
        const auto exact = static_cast<double>(mantissa);
        value = power < 0 ? exact / kExactPowersOfTen[-power] : exact * kExactPowersOfTen[power];
        return true;
    }
    const auto [ptr, ec] = std::from_chars(first, end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// An optional sign and unsignedDecimal; -0 reads as 0.
bool plainDecimal(std::string_view s, double &value) noexcept
{
    const char *p = s.data();
    const char *const end = p + s.size();
    if (p == end)
        return false;
    // No branches on the sign: in a column of longitudes it comes and goes.
    const bool negative = *p == '-';
    p += negative || *p == '+';
    if (!unsignedDecimal(p, end, value))
        return false;
    // The sign set by a bit, again without a branch; -0 reads as 0.
    value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value)
                                  | std::uint64_t(negative) << 63)
        + 0.0;
    return true;
}

// The text with its separators turned into a plain decimal in `out`, when it
// is a decimal comma ("-70,6693": one comma, no dot) or thousands separators
// ("6,297,700.156", "1,234,567": commas between groups of three digits, at
// least two groups or a dot decimal after them).
bool separatedDecimal(std::string_view s, double &value) noexcept
{
    const std::size_t comma = s.find(',');
    if (comma == std::string_view::npos || s.size() > 400)
        return false;
    char buffer[400];
    std::size_t n = 0;
    const bool oneComma = s.find(',', comma + 1) == std::string_view::npos;
    if (oneComma && s.find('.') == std::string_view::npos) {
        // Digits on both sides: "5," is no number.
        if (comma == 0 || !isDigit(s[comma - 1]) || comma + 1 >= s.size() || !isDigit(s[comma + 1]))
            return false;
        std::memcpy(buffer, s.data(), s.size());
        buffer[comma] = '.';
        return plainDecimal({buffer, s.size()}, value);
    }
    // Thousands: sign, 1 to 3 digits, then ",ddd" groups, then the rest.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        buffer[n++] = s[i++];
    const std::size_t lead = i;
    while (i < s.size() && isDigit(s[i]))
        buffer[n++] = s[i++];
    if (i - lead < 1 || i - lead > 3)
        return false;
    int groups = 0;
    while (i < s.size() && s[i] == ',') {
        if (i + 4 > s.size() || !isDigit(s[i + 1]) || !isDigit(s[i + 2]) || !isDigit(s[i + 3]))
            return false;
        std::memcpy(buffer + n, s.data() + i + 1, 3);
        n += 3;
        i += 4;
        ++groups;
    }
    if (i < s.size() && isDigit(s[i]))
        return false;  // a group of four digits
    const bool dot = i < s.size() && s[i] == '.';
    if (groups < 1 || (groups < 2 && !dot))
        return false;
    if (dot) {
        buffer[n++] = s[i++];
        const std::size_t fraction = i;
        while (i < s.size() && isDigit(s[i]))
            buffer[n++] = s[i++];
        if (i == fraction)
            return false;
    }
    return i == s.size() && plainDecimal({buffer, n}, value);
}

// One mark from the list at the start of s; its length, or 0.
std::size_t markAt(std::string_view s, std::initializer_list<std::string_view> marks) noexcept
{
    for (std::string_view mark : marks) {
        if (s.starts_with(mark))
            return mark.size();
    }
    return 0;
}

// Degree, minute and second marks with their usual stand-ins. The double
// forms come first, so that '' is a second mark and not two minute marks.
const std::initializer_list<std::string_view> kDegreeMarks = {"\xC2\xB0", "\xC2\xBA", "\xCB\x9A"};
const std::initializer_list<std::string_view> kSecondMarks = {
    "\"", "\xE2\x80\xB3", "\xE2\x80\x9D", "''", "\xE2\x80\xB2\xE2\x80\xB2",
    "\xE2\x80\x99\xE2\x80\x99"};
const std::initializer_list<std::string_view> kMinuteMarks = {"'", "\xE2\x80\xB2", "\xE2\x80\x99",
                                                              "\xC2\xB4"};

// The sign of a hemisphere letter allowed in the kind: +1, -1, or 0 when the
// character is no such letter.
int hemisphereSign(char c, Kind kind) noexcept
{
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (kind == Kind::Latitude)
        return upper == 'N' ? 1 : upper == 'S' ? -1 : 0;
    if (kind == Kind::Longitude)
        return upper == 'E' ? 1 : upper == 'W' ? -1 : 0;
    return 0;
}

bool isLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A component of degrees, minutes or seconds: digits with an optional
// fraction after a dot or a comma. Returns its length, 0 for none.
std::size_t componentAt(std::string_view s, double &value, bool &fraction) noexcept
{
    std::size_t i = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    const std::size_t whole = i;
    fraction = false;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        std::size_t j = i + 1;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        if (j > i + 1) {
            fraction = true;
            i = j;
        }
    }
    if (whole == 0 && !fraction)
        return 0;
    if (i > 64)
        return 0;
    char buffer[64];
    std::memcpy(buffer, s.data(), i);
    if (fraction)
        buffer[whole] = '.';
    return unsignedDecimal(buffer, buffer + i, value) ? i : 0;
}

// Degrees, minutes and seconds with a sign or a hemisphere letter in front or
// behind: 33°26'56.1"S, 33 26 56.1 S, S33 26.935, 33:26:56.1S, -33°26.935'.
bool degreesMinutesSeconds(std::string_view s, Kind kind, double &value) noexcept
{
    int sign = 0;        // from a minus or plus
    int hemisphere = 0;  // from a letter
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        sign = s[0] == '-' ? -1 : 1;
        s.remove_prefix(1);
    } else if (!s.empty() && hemisphereSign(s[0], kind) != 0) {
        hemisphere = hemisphereSign(s[0], kind);
        s = skipBlanks(s.substr(1));
    }

    std::array<double, 3> parts{};
    int count = 0;
    bool marked = false;  // a mark or colon: blanks alone could part two numbers
    for (;;) {
        double part = 0;
        bool fraction = false;
        const std::size_t length = componentAt(s, part, fraction);
        if (length == 0)
            return false;
        parts[std::size_t(count++)] = part;
        s.remove_prefix(length);
        const std::size_t blanksBefore = blankAt(s);
        s = skipBlanks(s);
        // The mark names the component: it must be the one standing here.
        std::size_t mark = 0;
        if (std::size_t m = markAt(s, kDegreeMarks)) {
            if (count != 1)
                return false;
            mark = m;
        } else if (std::size_t m = markAt(s, kSecondMarks)) {
            if (count != 3)
                return false;
            mark = m;
        } else if (std::size_t m = markAt(s, kMinuteMarks)) {
            if (count != 2)
                return false;
            mark = m;
        } else if (!s.empty() && s[0] == ':') {
            if (count == 3)
                return false;
            mark = 1;
        }
        const bool colon = mark == 1 && s[0] == ':';
        if (mark) {
            marked = true;
            s = skipBlanks(s.substr(mark));
        }
        if (colon && (s.empty() || isLetter(s[0])))
            return false;  // a colon stands between two numbers
        if (s.empty() || isLetter(s[0]))
            break;
        if (fraction || count == 3)
            return false;  // only the last component has a fraction
        if (!mark && blanksBefore == 0)
            return false;
        if (mark == 1 && s[0] == ':')
            return false;
    }
    if (!s.empty()) {
        if (hemisphere != 0 || sign != 0 || s.size() != 1)
            return false;
        hemisphere = hemisphereSign(s[0], kind);
        if (hemisphere == 0)
            return false;
    }
    if (count > 1 && !marked && hemisphere == 0)
        return false;  // "33 26" could as well be two numbers
    if (count == 1 && hemisphere == 0 && !marked)
        return false;  // a plain number, which the plain reader refused
    if ((count > 1 && parts[1] >= 60) || (count > 2 && parts[2] >= 60))
        return false;
    const double magnitude = parts[0] + parts[1] / 60 + parts[2] / 3600;
    if (!std::isfinite(magnitude))
        return false;
    value = (sign < 0 || hemisphere < 0) ? -magnitude + 0.0 : magnitude;
    return true;
}

} // namespace

namespace {

// Every form but a bare plain decimal. Kept out of line, so that the common
// case does not pay for what these need.
[[gnu::noinline]] Number readOtherNumber(std::string_view text, Kind kind) noexcept
{
    double value = 0;
    const std::string_view s = trimmed(text);
    if (s.empty())
        return {Status::Empty, 0};
    if (s.size() != text.size() && plainDecimal(s, value))
        return {Status::Ok, value};
    if (separatedDecimal(s, value))
        return {Status::Ok, value};
    if (kind != Kind::Metres && degreesMinutesSeconds(s, kind, value))
        return {Status::Ok, value};
    return {Status::Unreadable, 0};
}

} // namespace

Number readNumber(std::string_view text, Kind kind) noexcept
{
    // The common case, a plain decimal with nothing around it, is decided
    // without a second look at the text.
    double value = 0;
    if (plainDecimal(text, value))
        return {Status::Ok, value};
    return readOtherNumber(text, kind);
}

namespace {

// A short text as UTF-8 on the stack, a long one on the heap.
template<typename F>
auto withUtf8(QStringView text, F read) noexcept -> decltype(read(std::string_view()))
{
    constexpr qsizetype kStack = 128;
    if (text.size() <= kStack) {
        char buffer[kStack * 3];
        std::size_t n = 0;
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c < 0x80) {
                buffer[n++] = char(c);
            } else if (c < 0x800) {
                buffer[n++] = char(0xC0 | (c >> 6));
                buffer[n++] = char(0x80 | (c & 0x3F));
            } else {
                // Surrogates are no part of any number: any bytes do here.
                buffer[n++] = char(0xE0 | (c >> 12));
                buffer[n++] = char(0x80 | ((c >> 6) & 0x3F));
                buffer[n++] = char(0x80 | (c & 0x3F));
            }
        }
        return read(std::string_view(buffer, n));
    }
    try {
        const QByteArray utf8 = text.toUtf8();
        return read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    } catch (...) {
        return read(std::string_view("\x01", 1));  // unreadable
    }
}

} // namespace

Number readNumber(QStringView text, Kind kind) noexcept
{
    return withUtf8(text, [kind](std::string_view s) { return readNumber(s, kind); });
}

Zone readZone(std::string_view text) noexcept
{
    const std::string_view s = trimmed(text);
    if (s.empty())
        return {Status::Empty, {0, 0, 0}};
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };

    // The polar grid: "UPS N", "UPSN", "n" and their southern forms.
    const bool ups = s.size() >= 3 && upper(s[0]) == 'U' && upper(s[1]) == 'P' && upper(s[2]) == 'S';
    if (ups || (s.size() == 1 && isLetter(s[0]))) {
        const std::string_view pole = ups ? skipBlanks(s.substr(3)) : s;
        if (pole.size() == 1 && upper(pole[0]) == 'N')
            return {Status::Ok, {0, 0, 15}};
        if (pole.size() == 1 && upper(pole[0]) == 'S')
            return {Status::Ok, {0, 0, 5}};
        return {Status::Unreadable, {0, 0, 0}};
    }

    std::size_t i = 0;
    int sign = 0;
    if (s[0] == '-' || s[0] == '+') {
        sign = s[0] == '-' ? -1 : 1;
        ++i;
    }
    const std::size_t digits = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    if (i == digits)
        return {Status::Unreadable, {0, 0, 0}};
    // Leading zeros aside, a zone has at most two digits.
    std::size_t first = digits;
    while (first + 1 < i && s[first] == '0')
        ++first;
    const bool tooLong = i - first > 2;
    int number = 0;
    for (std::size_t k = first; !tooLong && k < i; ++k)
        number = number * 10 + (s[k] - '0');
    const std::string_view rest = skipBlanks(s.substr(i));

    int hemisphere = 0;  // from the letter
    if (!rest.empty()) {
        if (rest.size() != 1 || !isLetter(rest[0]))
            return {Status::Unreadable, {0, 0, 0}};
        const char letter = upper(rest[0]);
        // N and S name the hemisphere (as "UTM zone 19S" does); any other
        // latitude band letter names it by its band: C to M south, P to X
        // north. I and O are no bands, A, B, Y and Z polar ones.
        if (letter == 'N')
            hemisphere = 1;
        else if (letter == 'S')
            hemisphere = -1;
        else if (letter == 'I' || letter == 'O' || letter < 'C' || letter > 'X')
            return {Status::Invalid, {0, 0, 0}};
        else
            hemisphere = letter <= 'M' ? -1 : 1;
    }
    if (tooLong || number < 1 || number > 60 || (sign != 0 && hemisphere != 0 && sign != hemisphere))
        return {Status::Invalid, {0, 0, 0}};
    const bool south = sign < 0 || hemisphere < 0;
    return {Status::Ok, {0, south ? -number : number, south ? 5 : 15}};
}

Zone readZone(QStringView text) noexcept
{
    return withUtf8(text, [](std::string_view s) { return readZone(s); });
}

bool latitudeInRange(double latitude) noexcept
{
    return latitude >= -90 && latitude <= 90;
}

namespace {

struct GridLimits {
    double minE, maxE, minN, maxN;
};

GridLimits gridLimits(const Korvane::ZoneArray &zone) noexcept
{
    const bool south = zone[2] < 10;
    if (zone[1] == 0) {
        const double low = south ? 700e3 : 1200e3, high = south ? 3300e3 : 2800e3;
        return {low, high, low, high};
    }
    return {0, 1000e3, south ? 900e3 : -9100e3, south ? 19600e3 : 9600e3};
}

} // namespace

bool eastingInRange(const Korvane::ZoneArray &zone, double easting) noexcept
{
    const GridLimits g = gridLimits(zone);
    return easting >= g.minE && easting <= g.maxE;
}

bool northingInRange(const Korvane::ZoneArray &zone, double northing) noexcept
{
    const GridLimits g = gridLimits(zone);
    return northing >= g.minN && northing <= g.maxN;
}

bool gridInRange(const Korvane::ZoneArray &zone, double easting, double northing) noexcept
{
    return eastingInRange(zone, easting) && northingInRange(zone, northing);
}

} // namespace CoordinateText
