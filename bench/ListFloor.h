// What any reader of a coordinate list must do, and nothing more: the file
// read, decoded, split into lines and fields, its numbers parsed, converted
// and formatted (the eastings and northings read too, which the reader
// shows as numbers); no table, no output. The reference the reader and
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
#include <initializer_list>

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
    QFile out(outPath);
    const bool writing = !outPath.isEmpty();
    if (writing && !out.open(QIODevice::WriteOnly))
        std::abort();
    std::string output;
    const auto put = [&](std::string_view text, char after) {
        output += text;
        output += after;
    };
    // Runs of lines parsed first and their points prepared together, as the
    // reader takes them.
    constexpr std::size_t kRun = 64;
    std::array<std::array<std::string_view, 3>, kRun> fields;
    std::array<double, kRun> first, second;
    std::array<Korvane::ZoneArray, kRun> zones;
    std::array<Korvane::PreparedPoint, kRun> points;
    std::array<Korvane::PreparedInverse, kRun> inverses;
    while (!lines.atEnd()) {
        std::size_t count = 0;
        for (; count < kRun && !lines.atEnd(); ++count) {
            std::array<std::string_view, 3> &f = fields[count];
            splitFields(lines.next(), f);
            if (utm) {
                const std::int64_t zone = Korvane::truncateToInt64(textToNumber(f[std::size_t(at[0])]));
                zones[count] = {0, zone, zone < 0 ? 5 : 15};
                first[count] = textToNumber(f[std::size_t(at[1])]);
                second[count] = textToNumber(f[std::size_t(at[2])]);
            } else {
                first[count] = textToNumber(f[std::size_t(at[0])]);
                second[count] = textToNumber(f[std::size_t(at[1])]);
            }
        }
        if (utm)
            Korvane::prepareInverses(first.data(), second.data(), zones.data(), count,
                                     inverses.data());
        else
            Korvane::prepareProjections(first.data(), second.data(), count, Korvane::utmZone,
                                        points.data());
        for (std::size_t i = 0; i < count; ++i) {
            const std::array<std::string_view, 3> &f = fields[i];
            double x, y;
            if (utm) {
                Korvane::utmZone[1] = zones[i][1];
                Korvane::utmZone[2] = zones[i][2];
                Korvane::utm2ll(first[i], second[i], x, y, Korvane::utmZone, inverses[i]);
            } else {
                Korvane::ll2utm(first[i], second[i], x, y, Korvane::utmZone, nullptr, points[i]);
            }
            const auto zone = std::size_t(
                std::to_chars(buffer, buffer + sizeof buffer, Korvane::utmZone[1]).ptr - buffer);
            produced += zone;
            if (utm) {
                // The zone, easting and northing that read are formatted as
                // numbers, as the reader shows them.
                if (writing)
                    put({buffer, zone}, '\t');
                for (const double read : {first[i], second[i]}) {
                    const auto text = std::size_t(numberToChars(read, buffer));
                    produced += text;
                    if (writing)
                        put({buffer, text}, '\t');
                }
            } else if (writing) {
                put(f[0], '\t');
                put(f[1], '\t');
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
        }
    }
    if (writing && out.write(output.data(), qint64(output.size())) != qint64(output.size()))
        std::abort();
    return produced;
}
