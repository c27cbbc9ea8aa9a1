// Text to number: never NaN or infinity, the same as strtod wherever strtod
// reads a finite decimal number, the same for every text form, and every
// number written reads back as a number that is written the same way.
#include "NumberText.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

bool same(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// What strtod reads where our rules start reading, or nothing where the rules
// differ on purpose: only blanks and tabs are skipped, and hexadecimal, "inf",
// "nan" and numbers a double cannot hold are not numbers.
bool strtodReading(std::string_view text, double &value, bool &underflow)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const std::string rest(text.substr(i, text.find('\0', i) - i));
    if (rest.empty() || !(rest[0] == '+' || rest[0] == '-' || rest[0] == '.'
                          || (rest[0] >= '0' && rest[0] <= '9')))
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(rest.c_str(), &end);
    const std::string_view read(rest.c_str(), static_cast<std::size_t>(end - rest.c_str()));
    if (read.find_first_of("xX") != std::string_view::npos || !std::isfinite(value))
        return false;
    underflow = errno == ERANGE;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const double number = textToNumber(text);
    check(std::isfinite(number), "finite");
    check(!(number == 0 && std::signbit(number)), "no negative zero");

    double expected = 0;
    bool underflow = false;
    if (strtodReading(text, expected, underflow))
        check(number == expected || (underflow && number == 0), "agrees with strtod");
    else if (text.find_first_of("0123456789") == std::string_view::npos)
        check(number == 0, "no digits reads as 0");

    // Every byte as one character, and the bytes as UTF-8: ASCII stays where it was.
    check(same(textToNumber(QString::fromLatin1(text.data(), qsizetype(size))), number),
          "Latin-1 form agrees");
    check(same(textToNumber(QString::fromUtf8(text.data(), qsizetype(size))), number),
          "UTF-8 form agrees");

    // The bytes as UTF-16: a character beyond ASCII ends a number even when
    // its low byte is a digit.
    const QStringView utf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    std::string narrowed;
    for (QChar c : utf16)
        narrowed.push_back(c.unicode() < 0x80 ? char(c.unicode()) : '\x80');
    check(same(textToNumber(utf16), textToNumber(narrowed)), "UTF-16 form agrees");
    (void)textToInteger(utf16);

    // Writing rounds to twelve significant digits, so the text need not give
    // back the number itself, but the rounded value must survive another round.
    char written[kNumberTextMax];
    const int length = numberToChars(number, written);
    const std::string_view first(written, std::size_t(length));
    const double reread = textToNumber(first);
    check(std::isfinite(reread), "written number reads back finite");
    char again[kNumberTextMax];
    const int againLength = numberToChars(reread, again);
    check(first == std::string_view(again, std::size_t(againLength)),
          "written number reads back as the same text");
    return 0;
}
