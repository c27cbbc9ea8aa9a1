#include "NumberText.h"

#include "Korvane.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

const char *skipDigits(const char *p, const char *end) noexcept
{
    while (p != end && isDigit(*p))
        ++p;
    return p;
}

}  // namespace

double textToNumber(std::string_view text) noexcept
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;

    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // The extent is found here, not by from_chars: it would also take "inf",
    // "nan" and, after a sign we stripped, forms we do not want.
    const char *const first = p;
    const char *q = skipDigits(p, end);
    bool digits = q != first;
    if (q != end && *q == '.') {
        const char *afterPoint = skipDigits(q + 1, end);
        digits = digits || afterPoint != q + 1;
        q = afterPoint;
    }
    if (!digits)
        return 0.0;
    if (q != end && (*q == 'e' || *q == 'E')) {
        // An exponent counts only when it has digits: "1e" and "1e+" read as 1.
        const char *e = q + 1;
        if (e != end && (*e == '+' || *e == '-'))
            ++e;
        const char *exponentEnd = skipDigits(e, end);
        if (exponentEnd != e)
            q = exponentEnd;
    }

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, q, value, std::chars_format::general);
    if (ec != std::errc() || ptr != q || !std::isfinite(value))
        return 0.0;
    // "-0" reads as plain 0, so that no cell ever shows a signed zero.
    return negative ? -value + 0.0 : value;
}

double textToNumber(QStringView text) noexcept
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;

    // Only the characters a number can be made of are copied; the first other
    // character ends the number anyway.
    auto numberChar = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e'
            || c == u'E';
    };
    qsizetype last = i;
    while (last < n && numberChar(text[last].unicode()))
        ++last;

    constexpr qsizetype kStack = 128;
    const qsizetype length = last - i;
    if (length <= kStack) {
        char buffer[kStack];
        for (qsizetype k = 0; k < length; ++k)
            buffer[k] = static_cast<char>(text[i + k].unicode());
        return textToNumber(std::string_view(buffer, static_cast<size_t>(length)));
    }
    try {
        std::string buffer(static_cast<size_t>(length), '\0');
        for (qsizetype k = 0; k < length; ++k)
            buffer[static_cast<size_t>(k)] = static_cast<char>(text[i + k].unicode());
        return textToNumber(std::string_view(buffer));
    } catch (...) {
        return 0.0;
    }
}

std::int64_t textToInteger(QStringView text) noexcept
{
    return Korvane::truncateToInt64(textToNumber(text));
}

namespace {

constexpr int kSignificant = 12;  // what the formulas are good for: about a millimetre
constexpr int kMaxDecimals = 12;

// Exact in a double: 10^0 to 10^12.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6,
                                   1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// Decimals for 12 significant digits of a magnitude below 1e12: 12 below 1,
// else 11 less the decimal exponent. The binary exponent (0 to 39) gives the
// decimal one or one less, and one comparison decides.
int decimalsFor(double magnitude) noexcept
{
    if (magnitude < 1)
        return kMaxDecimals;
    const int binary = int(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
    const int estimate = binary * 1233 >> 12;  // floor(binary * log10(2)) for binary < 40
    // A branch, not arithmetic: in a column it goes mostly one way, and a
    // guess lets the work that depends on it start at once.
    if (magnitude >= kPowersOfTen[estimate + 1])
        return kSignificant - 2 - estimate;
    return kSignificant - 1 - estimate;
}

// The magnitude below 1e12 as an integer count of 10^-decimals, rounded once
// from the exact binary value (ties to even). Adding 2^52 rounds the product
// (below 2^40) to an integer, ties to even, and leaves that integer in the
// low bits. Only a product that lands on a tie needs the rounding error of
// the product, to tell which way the exact value lies.
std::uint64_t scaledRounded(double magnitude, int decimals) noexcept
{
    constexpr double kTwo52 = 4503599627370496.0;
    const double scale = kPowersOfTen[decimals];
    const double product = magnitude * scale;
    const double shifted = product + kTwo52;
    std::uint64_t q = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(kTwo52);
    if (std::fabs(product - (shifted - kTwo52)) == 0.5) [[unlikely]] {
        const double error = std::fma(magnitude, scale, -product);
        q = static_cast<std::uint64_t>(product);  // floor: product >= 0
        q += error > 0 || (error == 0 && (q & 1));
    }
    return q;
}

// Two groups of four decimal digits, the first in the low 32 bits, as eight
// byte values 0 to 9, the most significant digit in the lowest byte: each
// group split into pairs and the pairs into digits, all lanes at once
// (divisions by 100 and by 10 as multiplications that are exact here).
std::uint64_t eightDigits(std::uint64_t groups) noexcept
{
    const std::uint64_t hundreds = ((groups * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t pairs = ((groups - 100 * hundreds) << 16) | hundreds;
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | (pairs - 10 * tens) << 8;
}

// Sixteen characters, the lowest byte of `low` first.
struct SixteenChars {
    std::uint64_t low, high;

    // The characters from position n on (n < 16), zeros after them.
    SixteenChars from(int n) const noexcept
    {
        if (n >= 8)
            return {high >> (8 * (n - 8)), 0};
        // Two shifts, so that n = 0 shifts by no more than 63.
        return {(low >> (8 * n)) | ((high << 1) << (63 - 8 * n)), high >> (8 * n)};
    }

    void store(char *out) const noexcept
    {
        std::uint64_t words[2] = {low, high};
        if constexpr (std::endian::native == std::endian::big) {
            for (std::uint64_t &w : words) {
                std::uint64_t swapped = 0;
                for (int i = 0; i < 8; ++i)
                    swapped |= ((w >> (8 * i)) & 0xFF) << (8 * (7 - i));
                w = swapped;
            }
        }
        std::memcpy(out, words, 16);
    }
};

// Plain text of q * 10^-decimals, trailing zeros of the fraction dropped, for
// q from scaledRounded (0 < q <= 10^12) with the decimals of decimalsFor. q is laid out as 16 digits with the point before digit
// 16 - decimals; the integer part and the fraction are then stored 16
// characters at a time from registers, so up to 31 characters of `p` may be
// written.
char *writeScaled(char *p, std::uint64_t q, int decimals) noexcept
{
    // Four groups of four digits, each from q directly rather than one after another.
    const std::uint64_t q4 = q / 10000, q8 = q / 100000000, q12 = q / 1000000000000;
    const std::uint64_t front = eightDigits(q12 | (q8 - 10000 * q12) << 32);
    const std::uint64_t back = eightDigits((q4 - 10000 * q8) | (q - 10000 * q4) << 32);
    const int end = back != 0 ? 16 - std::countl_zero(back) / 8 : 8 - std::countl_zero(front) / 8;
    const int point = 16 - decimals;
    // From 1 on, q has 12 digits, 13 when rounding carried it to 10^12; below
    // 1 the point stands after digit 4, with one zero before it ("0.5").
    const int first = decimals == kMaxDecimals || q >= 1000000000000 ? 3 : 4;

    constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte
    const SixteenChars digits{front + kZeros, back + kZeros};
    digits.from(first).store(p);
    p += point - first;
    if (end > point) {
        *p++ = '.';
        digits.from(point).store(p);
        p += end - point;
    }
    return p;
}

// From 1e12 on no decimal is left: the 12 significant digits come from the
// exact scientific form, written plain below 1e15 and with an exponent above.
char *writeLarge(char *p, double magnitude) noexcept
{
    char text[kNumberTextMax];
    const auto end = std::to_chars(text, text + sizeof text, magnitude,
                                   std::chars_format::scientific, kSignificant - 1).ptr;
    // "d.ddddddddddde+XX"
    int exponent = 0;
    std::from_chars(text + kSignificant + 3, end, exponent);
    char mantissa[kSignificant];
    mantissa[0] = text[0];
    std::memcpy(mantissa + 1, text + 2, kSignificant - 1);
    int length = kSignificant;
    while (length > 1 && mantissa[length - 1] == '0')
        --length;
    if (exponent < 15) {
        std::memcpy(p, mantissa, static_cast<std::size_t>(length));
        std::memset(p + length, '0', static_cast<std::size_t>(exponent + 1 - length));
        return p + exponent + 1;
    }
    *p++ = mantissa[0];
    if (length > 1) {
        *p++ = '.';
        std::memcpy(p, mantissa + 1, static_cast<std::size_t>(length - 1));
        p += length - 1;
    }
    *p++ = 'e';
    *p++ = '+';
    return std::to_chars(p, p + 4, exponent).ptr;
}

} // namespace

int numberToChars(double value, char *out) noexcept
{
    const double magnitude = std::fabs(value);
    // NaN and infinity never come out of the program's arithmetic on valid
    // input; should one slip through it is written as 0, which reads back.
    if (!(magnitude < std::numeric_limits<double>::infinity())) {
        out[0] = '0';
        return 1;
    }
    out[0] = '-';
    char *p = out + (value < 0);  // no branch: signs come mixed
    if (magnitude >= 1e12)
        return static_cast<int>(writeLarge(p, magnitude) - out);

    const int decimals = decimalsFor(magnitude);
    const std::uint64_t q = scaledRounded(magnitude, decimals);
    if (q == 0) {  // -0 and whatever rounds to zero
        out[0] = '0';
        return 1;
    }
    return static_cast<int>(writeScaled(p, q, decimals) - out);
}

QString numberToText(double value)
{
    char buffer[kNumberTextMax];
    const int length = numberToChars(value, buffer);
    return QString::fromLatin1(buffer, length);
}

QString integerToText(std::int64_t value)
{
    return QString::number(static_cast<qlonglong>(value));
}

bool equalsIgnoreCase(QStringView a, QStringView b) noexcept
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsIgnoreCase(QStringView text, QStringView word) noexcept
{
    return text.contains(word, Qt::CaseInsensitive);
}
