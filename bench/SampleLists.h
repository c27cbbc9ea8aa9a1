// Coordinate lists for the benchmarks: points spread over every zone and
// both hemispheres, with the decimals files hold.
#pragma once

#include "Korvane.h"
#include "NumberText.h"

#include <QFile>
#include <QString>

#include <string>

// numberToChars returns the length it wrote, so the text is appended by count and needs no
// terminating zero.
inline void appendNumber(std::string &out, double value)
{
    char buffer[kNumberTextMax];
    out.append(buffer, std::size_t(numberToChars(value, buffer)));
}

// A list of `lines` points, geographic or UTM, written to `path`.
inline QString writeSampleList(const QString &path, int lines, bool utm)
{
    std::string text = utm ? "UTM Zone\tEastings\tNorthings\n" : "Longitude\tLatitude\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (int i = 0; i < lines; ++i) {
        const double longitude = -179.9 + (i % 35999) * 0.01 + (i % 7) * 1e-6;
        const double latitude = -79.5 + (i % 16300) * 0.01 + (i % 11) * 1e-6;
        if (utm) {
            // Zones cycle from 1 to 60, whatever the longitude; the latitude serves only to give
            // the zone its sign.
            const int zone = 1 + i % 60;
            text += std::to_string(Korvane::signedZone(zone, latitude));
            text += '\t';
            // Eastings run from 166000.125 to 833999.125 before they repeat.
            appendNumber(text, 166000.125 + (i % 668000));
            text += '\t';
            appendNumber(text, 1100000.5 + (i % 8000000) + 0.25);
        } else {
            appendNumber(text, longitude);
            text += '\t';
            appendNumber(text, latitude);
        }
        text += '\n';
        // Written in pieces of about 4 MiB, so a long list never sits in memory whole; the last
        // line flushes the rest.
        if (text.size() >= (1u << 22) || i + 1 == lines) {
            if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
                qFatal("cannot write %s", qPrintable(path));
            text.clear();
        }
    }
    // With no lines the loop never writes, so the header goes out here.
    if (lines == 0)
        file.write(text.data(), qint64(text.size()));
    return path;
}
