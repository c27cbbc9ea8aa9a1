// The reader of coordinate text: a text reads whole or not at all, never as
// NaN or infinity; what reads, written back as a cell would show it, reads
// as the same number; a plain decimal reads as strtod reads it.
#include "CoordinateText.h"
#include "NumberText.h"

#include <QString>

#include <cmath>
#include <cstdio>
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

bool plainDecimalOnly(std::string_view s)
{
    // A letter first or last is a hemisphere: "1e" and "E1" are one degree east.
    auto letter = [](char c) { return c == 'e' || c == 'E'; };
    if (s.empty() || letter(s.front()) || letter(s.back()))
        return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    return true;
}

void checkNumber(std::string_view text, CoordinateText::Kind kind)
{
    using namespace CoordinateText;
    const Number n = readNumber(text, kind);
    check(std::isfinite(n.value), "finite");
    if (!n.ok()) {
        check(n.value == 0, "no value without a reading");
        return;
    }
    // Whole or nothing: anything more after a reading is unreadable.
    const std::string longer = std::string(text) + "#";
    check(readNumber(longer, kind).status == Status::Unreadable, "text after a number");
    // The same number as the cell shows it, within its 12 significant digits.
    const QString shown = numberToText(n.value);
    const Number again = readNumber(QStringView(shown), kind);
    check(again.ok(), "written number reads");
    check(std::fabs(again.value - n.value) <= 1e-11 * std::fabs(n.value) + 5e-13,
          "written number reads back");
    // Both text forms agree.
    const QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (q.toUtf8() == QByteArray(text.data(), qsizetype(text.size()))) {
        const Number viaQString = readNumber(QStringView(q), kind);
        check(viaQString.status == n.status && viaQString.value == n.value, "same for QString");
    }
    // Metres take no hemisphere letter: there "1e" and "E1" are no degrees east.
    if (kind == CoordinateText::Kind::Metres && plainDecimalOnly(text)) {
        const std::string copy(text);
        char *end = nullptr;
        const double reference = std::strtod(copy.c_str(), &end);
        check(end == copy.c_str() + copy.size(), "strtod reads it whole");
        check(reference == n.value || (reference == 0 && n.value == 0), "same as strtod");
    }
}

void checkZone(std::string_view text)
{
    using namespace CoordinateText;
    const Zone z = readZone(text);
    if (!z.ok())
        return;
    check(z.zone[1] >= -60 && z.zone[1] <= 60, "zone in 1 to 60 or polar");
    check(z.zone[2] == 5 || z.zone[2] == 15, "band 5 or 15");
    check((z.zone[1] < 0) == (z.zone[2] == 5) || z.zone[1] == 0, "sign matches band");
    check(readZone(std::string(text) + "#").status != Status::Ok, "text after a zone");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    checkNumber(text, CoordinateText::Kind::Longitude);
    checkNumber(text, CoordinateText::Kind::Latitude);
    checkNumber(text, CoordinateText::Kind::Metres);
    checkZone(text);
    return 0;
}
