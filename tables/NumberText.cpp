#include "NumberText.h"

#include "Korvane.h"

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

// The magnitude below 1e12 as an integer count of 10^-decimals, rounded once
// from the exact binary value (ties to even): the product and its rounding
// error are both exact, so no second rounding creeps in.
std::uint64_t scaledRounded(double magnitude, int decimals) noexcept
{
    const double scale = kPowersOfTen[decimals];
    const double product = magnitude * scale;
    const double error = std::fma(magnitude, scale, -product);
    const double whole = std::floor(product);
    const double fraction = product - whole;  // exact: product < 2^40
    auto q = static_cast<std::uint64_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0 || (error == 0 && (q & 1)))))
        ++q;
    return q;
}

// Plain text of q * 10^-decimals, trailing zeros of the fraction dropped.
char *writeScaled(char *p, std::uint64_t q, int decimals) noexcept
{
    char digits[24] = {};  // to_chars always writes them; said for the compiler
    const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, q).ptr - digits);
    int last = n;  // drop zeros that only pad the fraction
    while (decimals > 0 && digits[last - 1] == '0') {
        --last;
        --decimals;
    }
    const int whole = last - decimals;
    if (whole <= 0) {
        *p++ = '0';
        *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(-whole));
        p += -whole;
        std::memcpy(p, digits, static_cast<std::size_t>(last));
        return p + last;
    }
    std::memcpy(p, digits, static_cast<std::size_t>(whole));
    p += whole;
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, digits + whole, static_cast<std::size_t>(decimals));
        p += decimals;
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
    char *p = out;
    if (value < 0)
        *p++ = '-';
    if (magnitude >= 1e12)
        return static_cast<int>(writeLarge(p, magnitude) - out);

    // Decimals: 12 below 1, else 11 less the decimal exponent.
    int decimals = kMaxDecimals;
    if (magnitude >= 1) {
        int exponent = 0;
        while (exponent < 11 && magnitude >= kPowersOfTen[exponent + 1])
            ++exponent;
        decimals = kSignificant - 1 - exponent;
    }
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
