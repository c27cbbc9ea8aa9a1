/*
 * Turns the program's argument list into a ParseResult: an action, the option values and the files
 * to read. One pass over the arguments sorts them into files and options, and each option's value
 * goes through a reader that gives nullopt for text it can't take. The first refused argument ends
 * the pass with its message, and a request for help or the version ends it too, so nothing after
 * either is looked at. The texts printed for those two requests stand at the end.
 */
#include "Options.h"

#include "CoordinateText.h"
#include "Korvane.h"


namespace Cli {

namespace {

// OutputFile has no row in the table below: it is reached only through -o.
enum class Id { Datum, Zone, FixedZone, Output, OutputFile, Help, Version };

// The name is held without its dashes. takesValue decides whether the next argument may be
// consumed as the value.
struct LongOption {
    const char *name;
    Id id;
    bool takesValue;
};

// Abbreviations are matched against these names, so a new one that shares its first letters with
// another makes the short forms of both ambiguous. Today the first letters all differ, and one
// letter is enough: --d is --datum.
constexpr LongOption kLongOptions[] = {
    {"datum", Id::Datum, true},         {"zone", Id::Zone, true},
    {"fixed-zone", Id::FixedZone, true}, {"output", Id::Output, true},
    {"help", Id::Help, false},          {"version", Id::Version, false},
};

// Quoted as GNU programs quote names in messages.
QString quoted(const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

} // namespace

// The index is compared as text, not read as a number: "1" picks the second datum, while "01" and
// "+1" are refused.
std::optional<int> datumFromText(const QString &text)
{
    for (std::size_t i = 0; i < Korvane::datums.size(); ++i) {
        if (text.compare(QLatin1String(Korvane::datums[i].name), Qt::CaseInsensitive) == 0
            || text == QString::number(i))
            return int(i);
    }
    return std::nullopt;
}

std::optional<Korvane::ZoneArray> zoneFromText(const QString &text)
{
    // As the zone prompt reads it, with the one reader of zone texts; "UPS N"
    // and "UPS S" name the polar grid (zone 0).
    const CoordinateText::Zone zone = CoordinateText::readZone(QStringView(text));
    if (!zone.ok())
        return std::nullopt;
    return zone.zone;
}

std::optional<std::int64_t> fixedZoneFromText(const QString &text)
{
    // A projection's zone has no hemisphere: a southern zone is refused
    // rather than taken for its northern twin, and the polar grid is no zone
    // to project into.
    const std::optional<Korvane::ZoneArray> zone = zoneFromText(text);
    // The sign carries the hemisphere, so one range check refuses both cases: 19S, read as -19,
    // and the polar 0 both fall below 1. The test for nullopt must come first, as the rest
    // dereferences it.
    if (!zone || (*zone)[1] < 1 || (*zone)[1] > 60)
        return std::nullopt;
    return (*zone)[1];
}

// Unlike an option's name, a layout must be given as the whole word; only letter case is free.
std::optional<Output> outputFromText(const QString &text)
{
    if (text.compare(u"table", Qt::CaseInsensitive) == 0)
        return Output::Table;
    if (text.compare(u"utm", Qt::CaseInsensitive) == 0)
        return Output::UTM;
    if (text.compare(u"ll", Qt::CaseInsensitive) == 0)
        return Output::LL;
    return std::nullopt;
}

// An option given twice keeps its last value. On an error the options hold whatever was set before
// it, so the action must be looked at first.
ParseResult parseArguments(const QStringList &arguments)
{
    ParseResult result;
    Options &options = result.options;
    // Changes the shared result and also returns a copy of it. The loop returns that copy
    // directly; apply drops it and relies on the change, its false telling the loop to return the
    // result.
    const auto fail = [&result](const QString &message) {
        result.action = ParseResult::Error;
        result.error = message;
        return result;
    };

    // Sets an option's value; false with the message when it is refused.
    const auto apply = [&](Id id, const QString &name, const QString &value) -> bool {
        switch (id) {
        case Id::Datum:
            if (const auto datum = datumFromText(value)) {
                options.datum = *datum;
                return true;
            }
            fail(QStringLiteral("invalid datum %1 for %2: use a datum name or an index from 0 to 4")
                     .arg(quoted(value), quoted(name)));
            return false;
        case Id::Zone:
            // The test asks whether a zone was read, not whether it is nonzero, so the polar
            // grid's zone 0 passes.
            if ((options.zone = zoneFromText(value)))
                return true;
            fail(QStringLiteral("invalid zone %1 for %2: use a zone from 1 to 60 with a sign or "
                                "a hemisphere or band letter (-19, 19S, 19H)")
                     .arg(quoted(value), quoted(name)));
            return false;
        case Id::FixedZone:
            if ((options.fixedZone = fixedZoneFromText(value)))
                return true;
            fail(QStringLiteral("invalid zone %1 for %2: use a zone from 1 to 60")
                     .arg(quoted(value), quoted(name)));
            return false;
        case Id::Output:
            if (const auto output = outputFromText(value)) {
                options.output = *output;
                return true;
            }
            fail(QStringLiteral("invalid layout %1 for %2: use table, utm or ll")
                     .arg(quoted(value), quoted(name)));
            return false;
        case Id::OutputFile:
            // Reached by -o followed by an empty argument; a bare -o at the end is refused
            // earlier, for want of a value.
            if (value.isEmpty()) {
                fail(QStringLiteral("empty file name for %1").arg(quoted(name)));
                return false;
            }
            options.outputFile = value;
            return true;
        // The loop answers these two itself, before any value is applied.
        case Id::Help:
        case Id::Version:
            break;
        }
        return true;
    };

    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // An empty argument counts as a file name here. Whatever passes this test starts with a
        // dash and has at least one more character, which the short options below count on when
        // they read the second one.
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            options.files << argument;
            continue;
        }
        // Only the first one is dropped; a second "--" is taken as a file name by the test above.
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }

        if (argument.startsWith(u"--")) {
            const qsizetype equals = argument.indexOf(u'=');
            // In --zone=19S the sign is at 6, so 4 characters from 2 give "zone". Without a sign,
            // -1 takes all the rest.
            const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            // An exact name, or an abbreviation that fits one option alone.
            const LongOption *match = nullptr;
            QStringList candidates;
            for (const LongOption &option : kLongOptions) {
                const QString full = QLatin1String(option.name);
                // An exact name wins over longer names that begin with it, whatever the table's
                // order, so earlier candidates are thrown away.
                if (full == name) {
                    match = &option;
                    candidates = {full};
                    break;
                }
                if (full.startsWith(name)) {
                    match = &option;
                    candidates << full;
                }
            }
            if (candidates.isEmpty())
                return fail(QStringLiteral("unrecognized option %1").arg(quoted(argument)));
            // An empty name, as in --=5, begins every option and so lists them all.
            if (candidates.size() > 1) {
                return fail(QStringLiteral("option %1 is ambiguous; possibilities: %2")
                                .arg(quoted(QStringLiteral("--") + name),
                                     QStringLiteral("'--") + candidates.join(QStringLiteral("' '--"))
                                         + QLatin1Char('\'')));
            }
            const QString shown = QStringLiteral("--") + QLatin1String(match->name);
            if (!match->takesValue) {
                if (equals >= 0)
                    return fail(QStringLiteral("option %1 doesn't allow an argument").arg(quoted(shown)));
                result.action = match->id == Id::Help ? ParseResult::Help : ParseResult::Version;
                return result;
            }
            QString value;
            // A sign with nothing after it gives an empty value and leaves the next argument
            // alone.
            if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Taken even when it starts with a dash, so that --zone -19 works; the step keeps
                // the loop from reading it again as an option.
                value = arguments[++i];
            } else {
                return fail(QStringLiteral("option %1 requires an argument").arg(quoted(shown)));
            }
            if (!apply(match->id, shown, value))
                return result;
            continue;
        }

        // Short options: only -o, with its value attached or following.
        const QChar letter = argument[1];
        if (letter != u'o')
            return fail(QStringLiteral("invalid option -- %1").arg(quoted(QString(letter))));
        QString value;
        // Everything after the letter belongs to the name: -oout.txt writes to out.txt, and -o=x
        // to "=x".
        if (argument.size() > 2)
            value = argument.mid(2);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return fail(QStringLiteral("option requires an argument -- 'o'"));
        if (!apply(Id::OutputFile, QStringLiteral("-o"), value))
            return result;
    }
    // Standard input is the default, also when only options were given.
    if (options.files.isEmpty())
        options.files << QStringLiteral("-");
    return result;
}

// The datum indexes and the line limit are written out by hand: they must follow Korvane::datums
// and kMaxLineBytes (1 << 20 = 1048576) when those change.
QString helpText()
{
    return QStringLiteral(
        "Usage: korvane-convert [OPTION]... [FILE]...\n"
        "Convert coordinate lists between geographic coordinates (longitude, latitude)\n"
        "and UTM/UPS (zone, easting, northing), as Korvane's File > Open and its saves do.\n"
        "\n"
        "With no FILE, or when FILE is -, read standard input. Several FILEs are\n"
        "converted one after the other, each a list with its own header line; the\n"
        "output has one header line. Each line is written as soon as it is read.\n"
        "\n"
        "      --datum=NAME|INDEX   the datum of the points, by name in any letter case\n"
        "                             or by index: 0 WGS 84 (the default), 1 GRS 80,\n"
        "                             2 CLARKE 1866, 3 International 1924,\n"
        "                             4 Prov. S. American 1956\n"
        "      --zone=Z             the UTM zone of a list of eastings and northings\n"
        "                             alone: 1 to 60, southern with a minus sign or a\n"
        "                             letter (-19, 19S or band letter 19H)\n"
        "      --fixed-zone=Z       project every point into zone Z (1 to 60) instead\n"
        "                             of its own zone\n"
        "      --output=LAYOUT      table: longitude, latitude, zone, easting and\n"
        "                             northing (the default); utm: zone, easting and\n"
        "                             northing; ll: longitude and latitude\n"
        "  -o OUT                   write to the file OUT, replaced only once the\n"
        "                             whole output is written (a named pipe or a\n"
        "                             device is written into)\n"
        "      --help               display this help and exit\n"
        "      --version            output version information and exit\n"
        "\n"
        "A list is tab-separated text whose first line names its columns:\n"
        "  Longitude<TAB>Latitude               (or Latitude<TAB>Longitude)\n"
        "  Zone<TAB>Eastings<TAB>Northings      (or Eastings<TAB>Northings<TAB>Zone)\n"
        "  Eastings<TAB>Northings               (needs --zone)\n"
        "A negative zone means the southern hemisphere. The output starts with a\n"
        "header line that Korvane and korvane-convert read back. A line may hold\n"
        "at most 1 MiB (1048576 bytes); a longer one ends its file with\n"
        "FILE:LINE: line too long.\n"
        "\n"
        "Exit status is 0 if every line converted, 1 if some lines did not (their\n"
        "output lines keep what was read and leave the computed fields empty, and\n"
        "standard error names them as FILE:LINE: message), and 2 for a usage, file\n"
        "or write error, a file whose first line is no such header, or a line too\n"
        "long.\n");
}

QString versionText()
{
    // KORVANE_VERSION has to be a quoted string literal, since it is joined to its neighbours at
    // compile time.
    return QStringLiteral("korvane-convert (Korvane) " KORVANE_VERSION "\n");
}

} // namespace Cli
