// What any reader of a coordinate list must do, and nothing more: the file
// read, decoded, split into lines and fields, its numbers parsed, converted
// and formatted; no table, no output. The reference the reader and
// korvane-convert are measured against.
#pragma once

#include "CoordinateList.h"
#include "Korvane.h"
#include "NumberText.h"

#include <QFile>
#include <QString>

#include <array>
#include <charconv>
#include <cstdlib>

// Returns the number of characters formatted, so that nothing is optimised away.
inline std::size_t listFloor(const QString &path)
{
    using namespace CoordinateList;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray text = decodeToUtf8(file.readAll());
    LineSplitter lines(std::string_view(text.constData(), std::size_t(text.size())));
    const std::string_view header = lines.next();
    const HeaderLayout layout =
        recognizeHeader(QString::fromUtf8(header.data(), qsizetype(header.size())));
    const bool utm = layout.kind == InputKind::UTM;
    // Field positions of zone, easting and northing, or of longitude and latitude.
    const std::array<int, 3> at = utm ? (layout.zoneFirst ? std::array{0, 1, 2} : std::array{2, 0, 1})
                                      : (layout.latitudeFirst ? std::array{1, 0, 0} : std::array{0, 1, 0});

    std::size_t produced = 0;
    char buffer[kNumberTextMax];
    std::array<std::string_view, 3> f;
    do {
        splitFields(lines.next(), f);
        double x, y;
        if (utm) {
            Korvane::utmZone[1] = Korvane::truncateToInt64(textToNumber(f[std::size_t(at[0])]));
            Korvane::utmZone[2] = Korvane::utmZone[1] < 0 ? 5 : 15;
            Korvane::utm2ll(textToNumber(f[std::size_t(at[1])]), textToNumber(f[std::size_t(at[2])]), x, y,
                            Korvane::utmZone);
        } else {
            Korvane::ll2utm(textToNumber(f[std::size_t(at[0])]), textToNumber(f[std::size_t(at[1])]), x, y,
                            Korvane::utmZone);
        }
        produced += std::size_t(numberToChars(x, buffer));
        produced += std::size_t(numberToChars(y, buffer));
        produced += std::size_t(
            std::to_chars(buffer, buffer + sizeof buffer, Korvane::utmZone[1]).ptr - buffer);
    } while (!lines.atEnd());
    return produced;
}
