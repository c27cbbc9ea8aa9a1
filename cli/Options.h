// The command line of korvane-convert, parsed as GNU programs parse theirs.
#pragma once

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
    // The answer to the zone prompt of a two-column UTM list; 0 answers
    // nothing, as the prompt's own 0 does.
    std::optional<std::int64_t> zone;
    std::optional<std::int64_t> fixedZone;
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
std::optional<std::int64_t> zoneFromText(const QString &text);
std::optional<std::int64_t> fixedZoneFromText(const QString &text);
std::optional<Output> outputFromText(const QString &text);

} // namespace Cli
