// The command line of korvane-convert, parsed as GNU programs parse theirs.
#pragma once

#include "Korvane.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Cli {

// Exit statuses.
inline constexpr int kAllConverted = 0;
inline constexpr int kLinesFailed = 1;
inline constexpr int kTrouble = 2;  // usage, file or write errors

enum class Output { Table, UTM, LL };

struct Options {
    int datum = 0;  // row of Korvane::datums
    // The answer to the zone prompt of a two-column UTM list.
    std::optional<Korvane::ZoneArray> zone;
    std::optional<std::int64_t> fixedZone;  // 1 to 60
    Output output = Output::Table;
    QString outputFile;  // empty: standard output
    QStringList files;   // "-" is standard input; none given reads it too
};

struct ParseResult {
    enum Action { Run, Help, Version, Error } action = Run;
    Options options;
    QString error;  // the message for Error, without the program's name
};

ParseResult parseArguments(const QStringList &arguments);

QString helpText();
QString versionText();

// The value checks, exposed for their own tests. Each returns nothing for a
// text it refuses.
std::optional<int> datumFromText(const QString &text);
// A zone as the zone prompt takes it (CoordinateText::readZone): 1 to 60
// with a sign, a hemisphere letter (N, S) or a latitude band letter.
std::optional<Korvane::ZoneArray> zoneFromText(const QString &text);
// A zone for every point: 1 to 60, northern or unsigned.
std::optional<std::int64_t> fixedZoneFromText(const QString &text);
std::optional<Output> outputFromText(const QString &text);

} // namespace Cli
