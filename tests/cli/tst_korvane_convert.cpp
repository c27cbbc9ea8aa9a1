// korvane-convert run as a user runs it, on fixtures: its output compared
// byte for byte with what File > Open and the saves of the main window write
// for the same file, its messages, exit statuses and output file.
#include "Korvane.h"
#include "MenuBar.h"
#include "MenuBar1.h"
#include "NumberText.h"
#include "PassMessages.h"
#include "ScriptedUiServices.h"
#include "SelectDatumDialog.h"
#include "UTMZoneDialog.h"
#include "Window1.h"

#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

const QString dataDir = QStringLiteral(KORVANE_TEST_DATA);
const QString noZone =
    QStringLiteral("You can't enter UTM data without specifying a zone. Entry is canceled");
const QByteArray tryHelp = "Try 'korvane-convert --help' for more information.\n";

#ifdef Q_OS_WIN
const QByteArray eol = "\r\n";
#else
const QByteArray eol = "\n";
#endif

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// How the program is started besides its arguments.
struct Start {
    QByteArray input;          // written to its standard input
    QString outputFile;        // its standard output goes here instead of a pipe
    rlim_t fileSizeLimit = 0;  // bytes a file may grow to (0: no limit)
};

Start withInput(const QByteArray &input)
{
    Start start;
    start.input = input;
    return start;
}

Run convert(const QStringList &arguments, const Start &start = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(KORVANE_CONVERT));
    process.setArguments(arguments);
    process.setWorkingDirectory(dataDir);
    // A sanitizer's report must not pass for the exit status of failed lines.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=86"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("print_stacktrace=1:exitcode=86"));
    process.setProcessEnvironment(env);
    if (!start.outputFile.isEmpty())
        process.setStandardOutputFile(start.outputFile);
    if (start.fileSizeLimit > 0) {
        const rlim_t limit = start.fileSizeLimit;
        process.setChildProcessModifier([limit] {
            // Past the limit a write fails with EFBIG instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
        });
    }
    process.start();
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(start.input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString fixture(const QString &name) { return dataDir + QLatin1Char('/') + name; }

// The lines of an output without their endings, split into fields.
QList<QStringList> table(const QByteArray &text)
{
    QList<QStringList> rows;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            rows << QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line).split(u'\t');
    }
    return rows;
}

// Answers the prompts of File > Open the moment they show, with real keys:
// the datum by its position in the popup, the zone by typing it (Escape when
// there is none to give).
class PromptAnswers : public QObject {
public:
    int datum = 0;
    QString zone;
    QStringList shown;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<SelectDatumDialog *>(watched)) {
            shown << QStringLiteral("datum");
            const int steps = datum;
            QTimer::singleShot(0, dialog, [dialog, steps] {
                dialog->PopupMenu1->setFocus();
                QTest::keyClick(dialog->PopupMenu1, Qt::Key_Home);
                for (int i = 0; i < steps; ++i)
                    QTest::keyClick(dialog->PopupMenu1, Qt::Key_Down);
                QTest::keyClick(dialog, Qt::Key_Return);
            });
        } else if (auto *dialog = qobject_cast<UTMZoneDialog *>(watched)) {
            shown << QStringLiteral("zone");
            const QString typed = zone;
            QTimer::singleShot(0, dialog, [dialog, typed] {
                if (typed.isNull()) {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                    return;
                }
                QTest::keyClicks(dialog->TextField1, typed);
                QTest::keyClick(dialog->TextField1, Qt::Key_Return);
            });
        }
        return false;
    }
};

} // namespace

class TestKorvaneConvert : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void matchesGuiSaves_data();
    void matchesGuiSaves();
    void outputsReadBack();
    void fixedZone_data();
    void fixedZone();

    void lineMessages_data();
    void lineMessages();
    void fileErrors_data();
    void fileErrors();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();

    void standardInput();
    void severalFiles();
    void outputFile();
    void outputFileNotReplacedOnFailure_data();
    void outputFileNotReplacedOnFailure();
    void standardOutputWriteError();

private:
    // File > Open of `path` in the main window with the prompts answered as
    // given, then the save `item`; the saved bytes.
    QByteArray guiSave(const QString &path, int datum, const QString &zone, const QString &item);

    std::unique_ptr<QTemporaryDir> dir;
    PromptAnswers answers;
    QStringList guiMessages;
};

void TestKorvaneConvert::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(KORVANE_CONVERT)), KORVANE_CONVERT);
    qApp->installEventFilter(&answers);
    Korvane::setMessageHandler(
        [this](const std::string &text) { guiMessages << QString::fromStdString(text); });
}

void TestKorvaneConvert::init()
{
    dir = std::make_unique<QTemporaryDir>();
    guiMessages.clear();
    answers.shown.clear();
}

QByteArray TestKorvaneConvert::guiSave(const QString &path, int datum, const QString &zone,
                                       const QString &item)
{
    guiMessages.clear();
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    ScriptedUiServices ui;
    Window1 window(createMenuBar1());
    window.show();
    answers.datum = datum;
    answers.zone = zone;

    ui.openAnswers << path;
    window.menuBar1()->item(QStringLiteral("FileOpen"))->trigger();
    const QString out = dir->filePath(QStringLiteral("gui.txt"));
    QFile::remove(out);
    ui.saveAnswers << out;
    window.menuBar1()->item(item)->trigger();
    // The core's messages came to guiMessages; the prompt's refusal is the program's.
    guiMessages += ui.messages;
    return QFile::exists(out) ? readAll(out) : QByteArray();
}

// ---- Output --------------------------------------------------------------

void TestKorvaneConvert::matchesGuiSaves_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("datum");      // answered in the datum prompt
    QTest::addColumn<QString>("zone");   // typed into the zone prompt (null: Escape)
    QTest::addColumn<QString>("item");   // the save
    QTest::addColumn<int>("status");

    const QString table = QStringLiteral("FileSaveTable");
    const QString utm = QStringLiteral("FileSaveUTM");
    const QString ll = QStringLiteral("FileSaveLongLatitude");
    const QString none;
    QTest::addRow("geographic, table") << "geographic.txt" << QStringList() << 0 << none << table << 0;
    QTest::addRow("geographic, utm") << "geographic.txt" << QStringList{"--output", "utm"} << 0
                                     << none << utm << 0;
    QTest::addRow("geographic, ll") << "geographic.txt" << QStringList{"--output=LL"} << 0 << none
                                    << ll << 0;
    QTest::addRow("latitude first, CR LF, GRS 80 by name")
        << "latitude_first.txt" << QStringList{"--datum", "grs 80"} << 1 << none << table << 0;
    QTest::addRow("identifier first, CLARKE 1866 by index")
        << "identifier_first.txt" << QStringList{"--datum=2"} << 2 << none << table << 1;
    QTest::addRow("Save Table's own header")
        << "save_table.txt" << QStringList() << 0 << none << table << 0;
    QTest::addRow("zone first, International 1924 by name")
        << "zone_first.txt" << QStringList{"--datum=INTERNATIONAL 1924"} << 3 << none << table << 0;
    QTest::addRow("zone first, utm, Prov. S. American 1956 by index")
        << "zone_first.txt" << QStringList{"--datum", "4", "--output", "utm"} << 4 << none << utm
        << 0;
    QTest::addRow("zone last, ll") << "zone_last.txt" << QStringList{"--output", "ll"} << 0 << none
                                   << ll << 0;
    QTest::addRow("two columns, southern zone")
        << "two_columns.txt" << QStringList{"--zone", "-19"} << 0 << "-19" << table << 0;
    QTest::addRow("two columns, zone with hemisphere letter")
        << "two_columns.txt" << QStringList{"--zone=19S", "--output=utm"} << 0 << "19S" << utm << 0;
    QTest::addRow("blank lines and trailing tabs")
        << "blank_lines.txt" << QStringList() << 0 << none << table << 0;
    QTest::addRow("degrees, minutes and seconds, decimal commas")
        << "degrees.txt" << QStringList() << 0 << none << table << 1;
    QTest::addRow("--zone ignored where no zone is asked")
        << "zone_last.txt" << QStringList{"--zone", "5"} << 0 << none << table << 0;
    QTest::addRow("failing line") << "failing_line.txt" << QStringList() << 0 << none << table << 1;
    QTest::addRow("four-field header: every line fails")
        << "four_fields.txt" << QStringList{"--output", "utm"} << 0 << none << utm << 1;
    QTest::addRow("empty file") << "empty.txt" << QStringList{"--output", "ll"} << 0 << none << ll << 0;
    QTest::addRow("header alone") << "header_only.txt" << QStringList() << 0 << none << table << 0;
}

void TestKorvaneConvert::matchesGuiSaves()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, datum);
    QFETCH(QString, zone);
    QFETCH(QString, item);

    const Run run = convert(arguments << file);
    QTEST(run.status, "status");
    const QByteArray gui = guiSave(fixture(file), datum, zone, item);
    QCOMPARE(run.out, gui);

    // Standard error names each failing line; the GUI tells each text once
    // for the whole file, with the count and the first line numbers.
    struct Told {
        std::string text;
        std::vector<std::int64_t> lines;
    };
    std::vector<Told> told;
    for (const QByteArray &line : run.err.split('\n')) {
        if (line.isEmpty())
            continue;
        QVERIFY2(line.startsWith(file.toUtf8() + ':'), line.constData());
        const qsizetype textAt = line.indexOf(": ");
        const std::int64_t number = line.mid(file.size() + 1, textAt - file.size() - 1).toLongLong();
        const std::string text = line.mid(textAt + 2).toStdString();
        auto same = std::find_if(told.begin(), told.end(),
                                 [&text](const Told &t) { return t.text == text; });
        if (same == told.end())
            same = told.insert(told.end(), Told{text, {}});
        same->lines.push_back(number);
    }
    QStringList messages;
    for (const Told &t : told) {
        const std::size_t shown = std::min<std::size_t>(t.lines.size(), PassMessages::kShownNumbers);
        messages << PassMessages::summary(t.text, PassMessages::Unit::Lines,
                                          std::int64_t(t.lines.size()),
                                          std::span(t.lines.data(), shown));
    }
    QCOMPARE(messages, guiMessages);
}

void TestKorvaneConvert::outputsReadBack()
{
    const Run whole = convert({QStringLiteral("geographic.txt")});
    QCOMPARE(whole.status, 0);
    const QList<QStringList> rows = table(whole.out);
    QCOMPARE(rows.size(), 7);  // header and 6 points: the blank last line is none
    const auto readBack = [this](const QByteArray &saved) {
        const QString path = dir->filePath(QStringLiteral("saved.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(saved) != saved.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        return convert({path});
    };

    // The table output reads back as geographic and gives itself again.
    QCOMPARE(readBack(whole.out).out, whole.out);

    // The ll output: longitude and latitude texts unchanged, the rest recomputed alike.
    QCOMPARE(readBack(convert({QStringLiteral("--output=ll"), QStringLiteral("geographic.txt")}).out).out,
             whole.out);

    // The utm output: zone, easting and northing texts unchanged; the
    // longitude and latitude computed back to the points.
    const Run back =
        readBack(convert({QStringLiteral("--output=utm"), QStringLiteral("geographic.txt")}).out);
    // A zone text cannot say "polar" yet: the UPS point's easting is beyond
    // the UTM grid of its zone, so it is refused rather than put elsewhere.
    QCOMPARE(back.status, 1);
    const QList<QStringList> backRows = table(back.out);
    QCOMPARE(backRows.size(), rows.size());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (int c = 2; c < 5; ++c)
            QCOMPARE(backRows[r][c], rows[r][c]);
        const double latitude = textToNumber(rows[r][1]);
        if (latitude > 84 || latitude < -80) {
            QCOMPARE(backRows[r][0], QString());
            continue;
        }
        for (int c = 0; c < 2; ++c) {
            QVERIFY2(std::abs(textToNumber(backRows[r][c]) - textToNumber(rows[r][c])) < 1e-7,
                     qPrintable(backRows[r].join(u' ') + " | " + rows[r].join(u' ')));
        }
    }
}

void TestKorvaneConvert::fixedZone_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("zones");  // zone column of each point

    QTest::addRow("points of zones 11 and 12 in zone 11")
        << QByteArray("Longitude\tLatitude\n-118\t34\n-114\t34\n-116\t-33\n-117\t0\n") << "11"
        << QStringList{"11", "11", "-11", "11"};
    QTest::addRow("10.9 is zone 10")
        << QByteArray("Latitude\tLongitude\n40\t-121\n") << "10.9" << QStringList{"10"};
    QTest::addRow("UTM points re-projected from their longitude and latitude")
        << QByteArray("Zone\tEastings\tNorthings\n-19\t220000\t6347000\n18\t290000\t4649776\n")
        << "18" << QStringList{"-18", "18"};
}

void TestKorvaneConvert::fixedZone()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, zone);
    QFETCH(QStringList, zones);

    const Run own = convert({}, withInput(input));
    const Run fixed = convert({QStringLiteral("--fixed-zone"), zone}, withInput(input));
    QCOMPARE(fixed.status, 0);
    QCOMPARE(fixed.err, QByteArray());
    const QList<QStringList> ownRows = table(own.out);
    const QList<QStringList> rows = table(fixed.out);
    QCOMPARE(rows.size(), zones.size() + 1);
    QCOMPARE(rows[0].join(u'\t'), QStringLiteral("Longitude\tLatitude\tUTM Zone\tEastings\tNorthings"));

    const GeographicLib::TransverseMercator &tm = GeographicLib::TransverseMercator::UTM();
    const double meridian = 6 * std::trunc(zone.toDouble()) - 183;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // The points stay; only their zone, easting and northing change.
        QCOMPARE(rows[r][0], ownRows[r][0]);
        QCOMPARE(rows[r][1], ownRows[r][1]);
        QCOMPARE(rows[r][2], zones[r - 1]);
        double x, y;
        const double latitude = textToNumber(rows[r][1]);
        tm.Forward(meridian, latitude, textToNumber(rows[r][0]), x, y);
        x += 500000;
        if (latitude < 0)
            y += 10000000;
        QVERIFY2(std::abs(textToNumber(rows[r][3]) - x) < 1e-3, qPrintable(rows[r].join(u' ')));
        QVERIFY2(std::abs(textToNumber(rows[r][4]) - y) < 1e-3, qPrintable(rows[r].join(u' ')));
    }
}

// ---- Messages and exit statuses ------------------------------------------

void TestKorvaneConvert::lineMessages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("err");

    QTest::addRow("the failing line of a file")
        << QStringList{"failing_line.txt"} << QByteArray()
        << QByteArray("failing_line.txt:3: Not a coordinate\n");
    QTest::addRow("every line of a file")
        << QStringList{"four_fields.txt"} << QByteArray()
        << QByteArray("four_fields.txt:2: Invalid grid zone format\n"
                      "four_fields.txt:2: Unable to translate UTM to LL\n"
                      "four_fields.txt:3: Invalid grid zone format\n"
                      "four_fields.txt:3: Unable to translate UTM to LL\n");
    QTest::addRow("standard input")
        << QStringList() << QByteArray("Zone\tEastings\tNorthings\n18\t500000\t0\nx\t500000\t0\n")
        << QByteArray("(standard input):3: Not a coordinate\n");
    QTest::addRow("blank lines keep their numbers")
        << QStringList() << QByteArray("Longitude\tLatitude\n\n-70\t-33\n\n\n-70\t95\n")
        << QByteArray("(standard input):6: No point has these coordinates\n");
}

void TestKorvaneConvert::lineMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Run run = convert(arguments, withInput(input));
    QCOMPARE(run.status, 1);
    QTEST(run.err, "err");
}

void TestKorvaneConvert::fileErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("out");

    const QByteArray geographic = convert({QStringLiteral("geographic.txt")}).out;
    QTest::addRow("missing file")
        << QStringList{"missing.txt"}
        << QByteArray("korvane-convert: missing.txt: No such file or directory\n") << QByteArray();
    QTest::addRow("a folder") << QStringList{"."}
                              << QByteArray("korvane-convert: .: Is a directory\n") << QByteArray();
    QTest::addRow("missing file among others: the others are converted")
        << QStringList{"missing.txt", "geographic.txt"}
        << QByteArray("korvane-convert: missing.txt: No such file or directory\n") << geographic;
    QTest::addRow("two columns without --zone")
        << QStringList{"two_columns.txt"}
        << "korvane-convert: two_columns.txt: " + noZone.toUtf8() + "\n" << QByteArray();
    QTest::addRow("no coordinate list header")
        << QStringList{"no_keyword.txt"}
        << QByteArray("korvane-convert: no_keyword.txt: does not start with a coordinate list "
                      "header\n")
        << QByteArray();
}

void TestKorvaneConvert::fileErrors()
{
    QFETCH(QStringList, arguments);
    const Run run = convert(arguments);
    QCOMPARE(run.status, 2);
    QTEST(run.err, "err");
    QTEST(run.out, "out");
}

void TestKorvaneConvert::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::addRow("unknown option") << QStringList{"--bogus"}
                                    << QByteArray("unrecognized option '--bogus'");
    QTest::addRow("unknown short option") << QStringList{"-x", "geographic.txt"}
                                          << QByteArray("invalid option -- 'x'");
    QTest::addRow("datum name") << QStringList{"--datum", "WGS84"}
                                << QByteArray("invalid datum 'WGS84' for '--datum': use a datum "
                                              "name or an index from 0 to 4");
    QTest::addRow("datum index") << QStringList{"--datum=5"}
                                 << QByteArray("invalid datum '5' for '--datum': use a datum name "
                                               "or an index from 0 to 4");
    QTest::addRow("zone") << QStringList{"--zone", "19.8"}
                          << QByteArray("invalid zone '19.8' for '--zone'");
    QTest::addRow("zone 0") << QStringList{"--zone", "0"}
                            << QByteArray("invalid zone '0' for '--zone'");
    QTest::addRow("zone letter against its sign") << QStringList{"--zone", "-19N"}
                                                  << QByteArray("invalid zone '-19N' for '--zone'");
    QTest::addRow("fixed zone 0") << QStringList{"--fixed-zone=0"}
                                  << QByteArray("invalid zone '0' for '--fixed-zone': use a zone "
                                                "from 1 to 60");
    QTest::addRow("fixed zone 60.5") << QStringList{"--fixed-zone", "60.5"}
                                     << QByteArray("invalid zone '60.5' for '--fixed-zone': use "
                                                   "a zone from 1 to 60");
    QTest::addRow("southern fixed zone") << QStringList{"--fixed-zone", "-19"}
                                         << QByteArray("invalid zone '-19' for '--fixed-zone': "
                                                       "use a zone from 1 to 60");
    QTest::addRow("output layout") << QStringList{"--output", "out.txt"}
                                   << QByteArray("invalid layout 'out.txt' for '--output': use "
                                                 "table, utm or ll");
    QTest::addRow("missing value") << QStringList{"geographic.txt", "--datum"}
                                   << QByteArray("option '--datum' requires an argument");
    QTest::addRow("missing output file") << QStringList{"-o"}
                                         << QByteArray("option requires an argument -- 'o'");
    QTest::addRow("value for --help") << QStringList{"--help=all"}
                                      << QByteArray("option '--help' doesn't allow an argument");
}

void TestKorvaneConvert::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = convert(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, "korvane-convert: " + message + "\n" + tryHelp);
    QCOMPARE(run.out, QByteArray());
}

void TestKorvaneConvert::helpAndVersion()
{
    const Run help = convert({QStringLiteral("geographic.txt"), QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QCOMPARE(help.err, QByteArray());
    QVERIFY(help.out.startsWith("Usage: korvane-convert [OPTION]... [FILE]...\n"));

    // The README quotes the help text, indented as a code block.
    QByteArray quoted;
    for (const QByteArray &line : help.out.split('\n'))
        quoted += (line.isEmpty() ? QByteArray() : "    " + line) + '\n';
    quoted.chop(1);
    QVERIFY2(readAll(QStringLiteral(KORVANE_SOURCE_DIR "/README.md")).contains(quoted),
             "README.md does not quote korvane-convert --help");

    // Abbreviated, as GNU programs allow.
    const Run version = convert({QStringLiteral("--vers")});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QByteArray("korvane-convert (Korvane) " KORVANE_VERSION "\n"));
    QCOMPARE(version.err, QByteArray());
}

// ---- Input and output ----------------------------------------------------

void TestKorvaneConvert::standardInput()
{
    const QByteArray input = readAll(fixture(QStringLiteral("zone_first.txt")));
    const Run file = convert({QStringLiteral("zone_first.txt")});
    QCOMPARE(file.status, 0);
    QCOMPARE(convert({}, withInput(input)).out, file.out);
    QCOMPARE(convert({QStringLiteral("-")}, withInput(input)).out, file.out);
    // After --, a name that starts with a minus sign is a file.
    QCOMPARE(convert({QStringLiteral("--"), QStringLiteral("-")}, withInput(input)).out, file.out);
}

void TestKorvaneConvert::severalFiles()
{
    const Run first = convert({QStringLiteral("geographic.txt")});
    const Run second = convert({QStringLiteral("--output=utm"), QStringLiteral("zone_last.txt")});
    const Run both = convert({QStringLiteral("geographic.txt"), QStringLiteral("--output=utm"),
                              QStringLiteral("zone_last.txt")});
    QCOMPARE(both.status, 0);
    // The last --output holds for every file; each file starts afresh.
    const Run firstUtm = convert({QStringLiteral("--output=utm"), QStringLiteral("geographic.txt")});
    QCOMPARE(both.out, firstUtm.out + second.out);
    QVERIFY(first.out != firstUtm.out);

    // The zone in force and the line count start afresh with each file: the
    // last zone of the first file does not rescue the lines of the second.
    const Run alone = convert({QStringLiteral("four_fields.txt")});
    const Run after = convert({QStringLiteral("zone_first.txt"), QStringLiteral("four_fields.txt")});
    QCOMPARE(after.status, 1);
    QCOMPARE(after.out, convert({QStringLiteral("zone_first.txt")}).out + alone.out);
    QCOMPARE(after.err, alone.err);
}

void TestKorvaneConvert::outputFile()
{
    const Run expected = convert({QStringLiteral("zone_first.txt")});
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("a longer file that is replaced as a whole..................................."
              "..........................................................................\n");
    old.close();

    for (const QStringList &arguments :
         {QStringList{"-o", out, "zone_first.txt"}, QStringList{"zone_first.txt", "-o" + out}}) {
        const Run run = convert(arguments);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(readAll(out), expected.out);
    }

    // Failed lines are output too.
    const Run failing = convert({QStringLiteral("-o"), out, QStringLiteral("failing_line.txt")});
    QCOMPARE(failing.status, 1);
    QCOMPARE(readAll(out), convert({QStringLiteral("failing_line.txt")}).out);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void TestKorvaneConvert::outputFileNotReplacedOnFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("limit");        // file size limit of the process, bytes
    QTest::addColumn<QByteArray>("reason");  // in the message after the file's name

    QTest::addRow("file size limit") << QStringList{"geographic.txt"} << 200 << QByteArray("File too large");
    QTest::addRow("missing input") << QStringList{"zone_first.txt", "missing.txt"} << 0
                                   << QByteArray();
    QTest::addRow("no zone for an input")
        << QStringList{"two_columns.txt", "zone_first.txt"} << 0 << QByteArray();
}

void TestKorvaneConvert::outputFileNotReplacedOnFailure()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, limit);
    QFETCH(QByteArray, reason);
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents\n");
    old.close();

    Start start;
    start.fileSizeLimit = rlim_t(limit);
    const Run run = convert(arguments << QStringLiteral("-o") << out, start);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    if (!reason.isEmpty())
        QCOMPARE(run.err, "korvane-convert: " + out.toUtf8() + ": " + reason + "\n");
    QCOMPARE(readAll(out), QByteArray("old contents\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"out.txt"});

    const Run noFolder = convert({QStringLiteral("geographic.txt"), QStringLiteral("-o"),
                                  dir->filePath(QStringLiteral("no/such/folder.txt"))});
    QCOMPARE(noFolder.status, 2);
    QVERIFY2(noFolder.err.startsWith("korvane-convert: " + dir->filePath("no/such/folder.txt").toUtf8()
                                     + ": "),
             noFolder.err.constData());
}

void TestKorvaneConvert::standardOutputWriteError()
{
    Start start;
    start.outputFile = QStringLiteral("/dev/full");
    const Run run = convert({QStringLiteral("geographic.txt")}, start);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("korvane-convert: write error: No space left on device\n"));
}

QTEST_MAIN(TestKorvaneConvert)
#include "tst_korvane_convert.moc"
