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

// Returns the number of characters formatted, so that nothing is optimised
// away. With `outPath`, each line's fields and the formatted numbers are also
// written there, tab-separated, in large pieces: the floor of a converter
// that writes what it converts.
inline std::size_t listFloor(const QString &path, const QString &outPath = {})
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
    QFile out(outPath);
    const bool writing = !outPath.isEmpty();
    if (writing && !out.open(QIODevice::WriteOnly))
        std::abort();
    std::string output;
    const auto put = [&](std::string_view text, char after) {
        output += text;
        output += after;
    };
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
        const auto zone = std::size_t(
            std::to_chars(buffer, buffer + sizeof buffer, Korvane::utmZone[1]).ptr - buffer);
        produced += zone;
        if (writing) {
            put(f[0], '\t');
            put(f[1], '\t');
            if (utm)
                put(f[2], '\t');
            else
                put({buffer, zone}, '\t');
        }
        const auto xText = std::size_t(numberToChars(x, buffer));
        produced += xText;
        if (writing)
            put({buffer, xText}, '\t');
        const auto yText = std::size_t(numberToChars(y, buffer));
        produced += yText;
        if (writing) {
            put({buffer, yText}, '\n');
            if (output.size() >= (1 << 20)) {
                if (out.write(output.data(), qint64(output.size())) != qint64(output.size()))
                    std::abort();
                output.clear();
            }
        }
    } while (!lines.atEnd());
    if (writing && out.write(output.data(), qint64(output.size())) != qint64(output.size()))
        std::abort();
    return produced;
}
