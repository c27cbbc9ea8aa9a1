#include "NumberText.h"

#include "Korvane.h"

#include <charconv>
#include <cmath>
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

int numberToChars(double value, char *out) noexcept
{
    // NaN and infinity never come out of the program's arithmetic on valid
    // input; should one slip through it is written as 0, which reads back.
    if (value == 0.0 || !std::isfinite(value)) {
        out[0] = '0';
        return 1;
    }
    // Shortest round-trip digits, but in plain notation over the range that
    // coordinates live in: an easting of 500000 reads "500000", not "5e+05".
    const double magnitude = std::fabs(value);
    const auto format = magnitude >= 1e-5 && magnitude < 1e15 ? std::chars_format::fixed
                                                              : std::chars_format::general;
    const auto result = std::to_chars(out, out + kNumberTextMax, value, format);
    return static_cast<int>(result.ptr - out);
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
