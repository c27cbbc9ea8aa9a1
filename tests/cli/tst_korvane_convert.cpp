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
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixtures' folder. It is also the working directory of the converter, so a test can pass a
// bare file name and expect that same name in the messages.
const QString dataDir = QStringLiteral(KORVANE_TEST_DATA);
const QString noZone =
    QStringLiteral("You can't enter UTM data without specifying a zone. Entry is canceled");
// Second line of each usage error; usageErrors adds it to the expected message and so compares
// standard error as a whole.
const QByteArray tryHelp = "Try 'korvane-convert --help' for more information.\n";

#ifdef Q_OS_WIN
// The ending expected of the converter's output lines on this platform, for a test that spells out
// a line instead of comparing two runs.
const QByteArray eol = "\r\n";
#else
const QByteArray eol = "\n";
#endif

// What one run of the converter left behind. The status stays at -1 if the program did not start,
// did not finish in time or crashed, so such a run matches none of the statuses 0, 1 and 2 that
// the tests expect.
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

// Runs the converter to its end and collects status, output and messages. It waits up to 10
// seconds for the start and 60 for the finish; after a timeout the QProcess destructor kills the
// program. An early return hands back the Run as it was made, with status -1 and empty texts.
Run convert(const QStringList &arguments, const Start &start = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(KORVANE_CONVERT));
    process.setArguments(arguments);
    process.setWorkingDirectory(dataDir);
    // A sanitizer's report must not pass for the exit status of failed lines.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // 86 lies outside the expected 0, 1 and 2, so a run ended by a sanitizer fails the status
    // check.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=86"));
    env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("print_stacktrace=1:exitcode=86"));
    process.setProcessEnvironment(env);
    if (!start.outputFile.isEmpty())
        process.setStandardOutputFile(start.outputFile);
    if (start.fileSizeLimit > 0) {
        // Copied into a local because the modifier runs in the child between fork and exec, where
        // little beyond plain system calls may be used; a lambda holding one number needs nothing
        // else.
        const rlim_t limit = start.fileSizeLimit;
        process.setChildProcessModifier([limit] {
            // Past the limit the program must not be killed: it ignores
            // SIGXFSZ itself and fails with the reason.
            std::signal(SIGXFSZ, SIG_DFL);
            // Soft and hard limit are equal, so an ordinary process cannot raise its limit again.
            // The limit survives exec and so holds for the converter itself.
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
        });
    }
    process.start();
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(start.input);
    // Closing the channel is what gives the program its end of input. Left open, a converter
    // reading standard input would wait for more until the 60 seconds are over.
    process.closeWriteChannel();
    // A crashed program has finished too, so the exit status is checked as well; exitCode() means
    // nothing after a crash.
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
    // The marker keeps a file that cannot be opened apart from an empty one; otherwise a
    // comparison with an empty expected output would pass.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString fixture(const QString &name) { return dataDir + QLatin1Char('/') + name; }

// Cuts after the first line feed. Without one, indexOf() gives -1 and the text comes back whole,
// since -1 + 1 is 0.
QByteArray withoutHeader(const QByteArray &output) { return output.mid(output.indexOf('\n') + 1); }

// The lines of an output without their endings, split into fields.
QList<QStringList> table(const QByteArray &text)
{
    // Splitting leaves an empty piece after the last line feed; it is skipped, as blank lines are,
    // so row 0 is the header and row 1 the first point. Fields stay texts, which lets tests
    // compare digits exactly.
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
    // Counted from 0, the same number that --datum takes as an index: 2 means two steps down from
    // the first entry.
    int datum = 0;
    // Null means Escape, while an empty string would be typed as nothing and confirmed with
    // Return, so the two must not be mixed up.
    QString zone;
    QStringList shown;

    // Installed on the application object, so it sees the events of other objects too and picks
    // out the two dialogs by type. It returns false throughout: the event goes on to the dialog,
    // which still has to show.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<SelectDatumDialog *>(watched)) {
            shown << QStringLiteral("datum");
            // The answer is copied now and the keys wait for a zero timer, because at the Show
            // event the dialog is not yet running its own loop. The dialog is the timer's context:
            // if it is destroyed first, the keys are dropped.
            const int steps = datum;
            QTimer::singleShot(0, dialog, [dialog, steps] {
                dialog->PopupMenu1->setFocus();
                // Home first, so that the steps count from the first entry whatever the popup had
                // selected.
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

// Runs the converter as a child process and, where the two must agree, drives a Window1 in this
// process on the same file. The GUI side works on the Korvane globals, which guiSave sets afresh,
// while each converter run starts with its own. QTest calls a _data function before init(), so
// such a function may start the converter but must not count on dir.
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
    void zoneOptions_data();
    void zoneOptions();
    void polarZoneOption();
    void outputIntoPipesAndDevices();
    void outputThroughSymbolicLink();
    void longLines_data();
    void longLines();
    void gigabyteLineOnAPipe();
    void answersEachLineAsItComes();

private:
    // File > Open of `path` in the main window with the prompts answered as
    // given, then the save `item`; the saved bytes.
    QByteArray guiSave(const QString &path, int datum, const QString &zone, const QString &item);

    // A fresh folder for each test and each data row. init() replaces it and the old one goes with
    // its files, so nothing saved by one row is seen by the next.
    std::unique_ptr<QTemporaryDir> dir;
    // One object for the whole run, installed once as event filter; guiSave fills in the answers
    // before it opens a file.
    PromptAnswers answers;
    // Messages of the GUI side: the handler set in initTestCase appends those of the core, and
    // guiSave adds those of the scripted message box after them.
    QStringList guiMessages;
};

void TestKorvaneConvert::initTestCase()
{
    // Without the program each convert() would merely return -1. A failure here stops the whole
    // run at once and names the path.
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
    // The core keeps datum, zone mode, point count and zone in globals that outlive a Window1.
    // Without this reset a row would depend on what the row before it left, while the converter
    // starts fresh each time.
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    ScriptedUiServices ui;
    Window1 window(createMenuBar1());
    window.show();
    // Both answers must be set before FileOpen is triggered, since the prompts show during that
    // call.
    answers.datum = datum;
    answers.zone = zone;

    // The path has to be waiting before the item is triggered, as the file dialog is answered from
    // this list. The save follows directly, so opening has to be finished when trigger() returns.
    ui.openAnswers << path;
    window.menuBar1()->item(QStringLiteral("FileOpen"))->trigger();
    const QString out = dir->filePath(QStringLiteral("gui.txt"));
    // With the old file gone, a save that writes nothing gives an empty result instead of the
    // bytes of an earlier save.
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
    // Eastings and northings alone do not tell the hemisphere, so it has to come with the zone:
    // -19 and 19S both name the southern zone 19, 19N the northern one. The next two rows give the
    // letter forms.
    QTest::addRow("two columns, southern zone")
        << "two_columns.txt" << QStringList{"--zone", "-19"} << 0 << "-19" << table << 0;
    QTest::addRow("two columns, northern zone by letter")
        << "two_columns.txt" << QStringList{"--zone=19N", "--output=utm"} << 0 << "19" << utm << 0;
    QTest::addRow("two columns, zone with hemisphere letter")
        << "two_columns.txt" << QStringList{"--zone=19S", "--output=utm"} << 0 << "19S" << utm << 0;
    QTest::addRow("blank lines and trailing tabs")
        << "blank_lines.txt" << QStringList() << 0 << none << table << 0;
    QTest::addRow("degrees, minutes and seconds, decimal commas")
        << "degrees.txt" << QStringList() << 0 << none << table << 1;
    // This list brings its own zones and the GUI asks for none, so the option must change nothing
    // and cause no error.
    QTest::addRow("--zone ignored where no zone is asked")
        << "zone_last.txt" << QStringList{"--zone", "5"} << 0 << none << table << 0;
    // Status 1 means that at least one line failed. The output is still compared in full, so the
    // failed line must look as it does in the GUI's save.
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

    // The program gets the bare name, which it finds in its working directory; the GUI opens the
    // same file by its full path.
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
        // In "failing_line.txt:3: Not a coordinate" the name has 16 characters and the first ": "
        // stands at 18, so mid(17, 1) gives "3" and the text starts at 20. The colon right after
        // the name is followed by a digit, not a space, and so is not taken for it.
        const qsizetype textAt = line.indexOf(": ");
        const std::int64_t number = line.mid(file.size() + 1, textAt - file.size() - 1).toLongLong();
        const std::string text = line.mid(textAt + 2).toStdString();
        // Groups by text and keeps the order of first appearance, in which the GUI's messages are
        // compared. For four_fields.txt the four lines of standard error become two entries, each
        // with the numbers 2 and 3.
        auto same = std::find_if(told.begin(), told.end(),
                                 [&text](const Told &t) { return t.text == text; });
        if (same == told.end())
            same = told.insert(told.end(), Told{text, {}});
        same->lines.push_back(number);
    }
    QStringList messages;
    for (const Told &t : told) {
        // summary() gets the full count but just the first line numbers, so the span is cut at
        // kShownNumbers, or at the end of a shorter list.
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
    QCOMPARE(rows.size(), 7);  // header and 6 points; a blank line is none
    // Writes the bytes to a file and converts it with default options, so whichever layout goes
    // in, a table comes back. It uses qFatal because QVERIFY returns without a value and this
    // lambda has to return a Run.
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
    const QList<QStringList> backRows = table(back.out);
    QCOMPARE(backRows.size(), rows.size());
    // Starts at 1 to pass over the header. Columns 2 to 4 are zone, easting and northing and must
    // match as texts. Columns 0 and 1 went through the projection and back, so they get a
    // tolerance of 1e-7 degrees, about a centimetre on the ground.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (int c = 2; c < 5; ++c)
            QCOMPARE(backRows[r][c], rows[r][c]);
        for (int c = 0; c < 2; ++c) {
            QVERIFY2(std::abs(textToNumber(backRows[r][c]) - textToNumber(rows[r][c])) < 1e-7,
                     qPrintable(backRows[r].join(u' ') + " | " + rows[r].join(u' ')));
        }
    }
    // Polar rows come back too: their zone says "UPS N" or "UPS S".
    QCOMPARE(back.status, 0);
    QCOMPARE(back.err, QByteArray());
}

void TestKorvaneConvert::fixedZone_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("zones");  // zone column of each point

    // Zone 11 reaches from 120 to 114 degrees west, so -118 lies in it while -114 already starts
    // zone 12; with the zone fixed, both are written in 11. The sign follows the latitude: -33
    // gives -11, and the equator counts as north, so 0 gives 11.
    QTest::addRow("points of zones 11 and 12 in zone 11")
        << QByteArray("Longitude\tLatitude\n-118\t34\n-114\t34\n-116\t-33\n-117\t0\n") << "11"
        << QStringList{"11", "11", "-11", "11"};
    QTest::addRow("zone 10 by its band letter")
        << QByteArray("Latitude\tLongitude\n40\t-121\n") << "10T" << QStringList{"10"};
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
    // Central meridian of the zone: 6 * 11 - 183 = -117, and 6 * 18 - 183 = -75. left(2) drops a
    // band letter, so "10T" gives 10 and -123; a zone with a letter therefore needs two digits in
    // the test data.
    const double meridian = 6 * zone.left(2).toInt() - 183;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // The points stay; only their zone, easting and northing change.
        QCOMPARE(rows[r][0], ownRows[r][0]);
        QCOMPARE(rows[r][1], ownRows[r][1]);
        QCOMPARE(rows[r][2], zones[r - 1]);
        double x, y;
        const double latitude = textToNumber(rows[r][1]);
        // Forward() takes central meridian, latitude and longitude in that order and returns
        // metres from the meridian and the equator. UTM adds 500000 to the easting and, in the
        // south, 10000000 to the northing, which keeps both positive. The printed values may be a
        // millimetre off.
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
    // 1 stands for failed lines in lists that were otherwise converted; fileErrors and usageErrors
    // expect 2.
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
    // The missing file does not stop the run: the next one is converted in full, and the status
    // still tells of the failure.
    QTest::addRow("missing file among others: the others are converted")
        << QStringList{"missing.txt", "geographic.txt"}
        << QByteArray("korvane-convert: missing.txt: No such file or directory\n") << geographic;
    QTest::addRow("neither keyword: no coordinate list")
        << QStringList{"no_keyword.txt"}
        << QByteArray("korvane-convert: no_keyword.txt: does not start with a coordinate list header\n")
        << QByteArray();
    QTest::addRow("two columns without --zone")
        << QStringList{"two_columns.txt"}
        << "korvane-convert: two_columns.txt: " + noZone.toUtf8() + "\n" << QByteArray();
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
    // Datum names are matched with their spaces, so "WGS84" is refused, while "grs 80" in
    // matchesGuiSaves shows that case does not matter.
    QTest::addRow("datum name") << QStringList{"--datum", "WGS84"}
                                << QByteArray("invalid datum 'WGS84' for '--datum': use a datum "
                                              "name or an index from 0 to 4");
    QTest::addRow("datum index") << QStringList{"--datum=5"}
                                 << QByteArray("invalid datum '5' for '--datum': use a datum name "
                                               "or an index from 0 to 4");
    QTest::addRow("zone") << QStringList{"--zone", "19.9"}
                          << QByteArray("invalid zone '19.9' for '--zone': use a zone from 1 to "
                                        "60 with a sign or a hemisphere or band letter (-19, 19S, "
                                        "19H)");
    QTest::addRow("fixed zone 0") << QStringList{"--fixed-zone=0"}
                                  << QByteArray("invalid zone '0' for '--fixed-zone': use a zone "
                                                "from 1 to 60");
    QTest::addRow("fixed zone 60.5") << QStringList{"--fixed-zone", "60.5"}
                                     << QByteArray("invalid zone '60.5' for '--fixed-zone': use "
                                                   "a zone from 1 to 60");
    // The hemisphere comes from the latitude of each point, so a southern zone is refused here
    // although --zone takes the same text.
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
    // Must be empty even where a valid file comes before the wrong option, as in the row with the
    // missing value: a usage error is found before a file is converted.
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
    // Indents each line that has text by four spaces. A help text ending in a line feed splits
    // into a last empty piece: "a" and a line feed would come out with two line feeds, and chop(1)
    // takes the extra one off again.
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
    // A blank input is an empty list; a blank first line with text after it
    // is no coordinate list.
    const Run blank = convert({}, withInput(" \n\t\r\n"));
    QCOMPARE(blank.status, 0);
    QCOMPARE(blank.out, "Longitude\tLatitude\tUTM Zone\tEastings\tNorthings" + eol);
    const Run late = convert({}, withInput("\nLongitude\tLatitude\n-70\t-33\n"));
    QCOMPARE(late.status, 2);
    QCOMPARE(late.out, QByteArray());
    QCOMPARE(late.err, QByteArray("korvane-convert: (standard input): does not start with a coordinate "
                                  "list header\n"));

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
    // The last --output holds for every file; each file starts afresh with
    // its own header, and the output has one header line.
    const Run firstUtm = convert({QStringLiteral("--output=utm"), QStringLiteral("geographic.txt")});
    QCOMPARE(both.out, firstUtm.out + withoutHeader(second.out));
    // Guards the comparison above: were the two layouts the same, it could not show that an option
    // after the first file still holds for it.
    QVERIFY(first.out != firstUtm.out);

    // The zone in force and the line count start afresh with each file: the
    // last zone of the first file does not rescue the lines of the second,
    // and its messages name their own file and line.
    const Run alone = convert({QStringLiteral("four_fields.txt")});
    const Run after = convert({QStringLiteral("zone_first.txt"), QStringLiteral("four_fields.txt")});
    QCOMPARE(after.status, 1);
    QCOMPARE(after.out, convert({QStringLiteral("zone_first.txt")}).out + withoutHeader(alone.out));
    QCOMPARE(after.err, alone.err);

    // Standard input among files, and a list with a header of another kind:
    // still one header, the output layout's.
    const QByteArray input = "Zone\tEastings\tNorthings\n18\t500000\t0\nx\t500000\t0\n";
    const Run mixed = convert({QStringLiteral("failing_line.txt"), QStringLiteral("-"),
                               QStringLiteral("geographic.txt")},
                              withInput(input));
    QCOMPARE(mixed.status, 1);
    // The expected output is put together from three single runs, with the header kept from the
    // first alone.
    QCOMPARE(mixed.out, convert({QStringLiteral("failing_line.txt")}).out
                            + withoutHeader(convert({}, withInput(input)).out)
                            + withoutHeader(first.out));
    QCOMPARE(mixed.err, QByteArray("failing_line.txt:3: Not a coordinate\n"
                                   "(standard input):3: Not a coordinate\n"));

    // A refused list adds nothing, not even the header.
    const Run refusedFirst = convert({QStringLiteral("two_columns.txt"), QStringLiteral("geographic.txt")});
    QCOMPARE(refusedFirst.status, 2);
    QCOMPARE(refusedFirst.out, first.out);
}

void TestKorvaneConvert::outputFile()
{
    const Run expected = convert({QStringLiteral("zone_first.txt")});
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // If the program wrote over the start of the file instead of replacing it, a tail of these
    // dots could remain and the comparison would fail.
    old.write("a longer file that is replaced as a whole..................................."
              "..........................................................................\n");
    old.close();

    // Gives -o once with the name as a separate argument before the input, and once joined to the
    // name after it.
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
    // One file in the folder means that nothing the program may have made on its way to out.txt
    // was left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void TestKorvaneConvert::outputFileNotReplacedOnFailure_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("limit");        // file size limit of the process, bytes
    QTest::addColumn<QByteArray>("reason");  // in the message after the file's name

    // The output is longer than 200 bytes, so writing it breaks off part way. The other rows fail
    // on the input side: one list can be converted and the other cannot, and the good one must not
    // reach the output file either.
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
    // Rows with an empty reason skip this check; their message names the input file, and
    // fileErrors compares messages of that kind.
    if (!reason.isEmpty())
        QCOMPARE(run.err, "korvane-convert: " + out.toUtf8() + ": " + reason + "\n");
    // The old contents stand whole and no second file lies beside them: a failed run must neither
    // touch the target nor leave a partial copy.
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
    // On Linux, /dev/full fails each write with "No space left on device". Here it is the standard
    // output itself, so the message speaks of a write error; given with -o, as in
    // outputIntoPipesAndDevices, the device is named instead.
    start.outputFile = QStringLiteral("/dev/full");
    const Run run = convert({QStringLiteral("geographic.txt")}, start);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, QByteArray("korvane-convert: write error: No space left on device\n"));
}

// ---- Zone options ----------------------------------------------------------

void TestKorvaneConvert::zoneOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("zone");  // of the output's points; null: a usage error

    // Null and not just empty, because zoneOptions tells an expected usage error by isNull().
    const QString refused;
    // S is read as south, not as the band letter S, which lies north of the equator; C, H and M
    // are southern bands. A minus sign together with S says the same thing twice and is accepted,
    // while -19N further down contradicts itself and is refused.
    for (const char *text : {"-19", "19S", "19s", "19 S", "19H", "19c", "19M", "-19S"})
        QTest::addRow("--zone %s", text) << "--zone" << text << "-19";
    // N and the later band letters are north. Outer spaces, a plus sign and a leading zero are
    // allowed.
    for (const char *text : {"19", "+19", "19N", "19n", "19P", "19X", " 19 ", "019", "+19N"})
        QTest::addRow("--zone %s", text) << "--zone" << text << "19";
    QTest::addRow("--zone 1") << "--zone" << "1" << "1";
    QTest::addRow("--zone -60") << "--zone" << "-60" << "-60";
    // Refused are numbers outside 1 to 60, decimal points even in 19.0, other number notations,
    // the letters I, O and Y, which are no UTM bands, and text left over after the letter.
    for (const char *text : {"0", "-0", "61", "62", "99", "-61", "19.9", "19.0", "1e1", "19I", "19O",
                             "19Y", "-19N", "19SS", "S19", "", "x", "0x13", "UPS X", "100"})
        QTest::addRow("--zone '%s'", text) << "--zone" << text << refused;

    // A zone to project every point into; the points lie south.
    for (const char *text : {"19", "+19", "19N", "19X"})
        QTest::addRow("--fixed-zone %s", text) << "--fixed-zone" << text << "-19";
    QTest::addRow("--fixed-zone 1") << "--fixed-zone" << "1" << "-1";
    QTest::addRow("--fixed-zone 60") << "--fixed-zone" << "60" << "-60";
    for (const char *text : {"0", "61", "62", "99", "19.9", "60.5", "-19", "19S", "19H", "", "UPS S"})
        QTest::addRow("--fixed-zone '%s'", text) << "--fixed-zone" << text << refused;
}

void TestKorvaneConvert::zoneOptions()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, zone);
    const bool fixed = option == u"--fixed-zone";
    // The input fits the option: --zone matters for a list of eastings and northings alone, while
    // --fixed-zone is tried on longitudes and latitudes.
    const QByteArray input = fixed ? QByteArray("Longitude\tLatitude\n-70\t-33\n-68.5\t-34\n")
                                   : QByteArray("Eastings\tNorthings\n406000\t6347000\n500000\t4000000\n");
    // Gives the value as an argument of its own and after an equals sign. The first form shows
    // that a value such as -19 is not taken for an option.
    for (const QStringList &arguments : {QStringList{option, value}, QStringList{option + u'=' + value}}) {
        const Run run = convert(QStringList(arguments) << QStringLiteral("--output=utm"), withInput(input));
        if (zone.isNull()) {
            QCOMPARE(run.status, 2);
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(run.err.startsWith("korvane-convert: invalid zone '" + value.toUtf8() + "' for '"
                                        + option.toUtf8() + "'"),
                     run.err.constData());
            continue;
        }
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        const QList<QStringList> rows = table(run.out);
        QCOMPARE(rows.size(), 3);
        // The utm layout has the zone in its first column, and both points must carry it.
        QCOMPARE(rows[1][0], zone);
        QCOMPARE(rows[2][0], zone);
    }
}

// A list of polar eastings and northings alone takes "UPS N" or "UPS S" as
// its zone, as the zone prompt does.
void TestKorvaneConvert::polarZoneOption()
{
    const QByteArray input("Eastings\tNorthings\n2000000\t2000000\n2077146.40315\t1562481.00635\n");
    for (const QString &value : {QStringLiteral("UPS N"), QStringLiteral("upsn"), QStringLiteral("n")}) {
        const Run run = convert({QStringLiteral("--zone"), value}, withInput(input));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        const QList<QStringList> rows = table(run.out);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][2], QStringLiteral("UPS N"));
        // The first point, at 2000000 and 2000000, is the pole itself. Its longitude is not
        // defined, so the latitude alone is checked; the second point, at longitude 10 and
        // latitude 86, tests both.
        QCOMPARE(textToNumber(rows[1][1]), 90.0);
        QVERIFY(std::abs(textToNumber(rows[2][0]) - 10) < 1e-9);
        QVERIFY(std::abs(textToNumber(rows[2][1]) - 86) < 1e-9);
    }
}

// ---- Output into what is not a regular file -----------------------------

namespace {

// True if the path exists and is of the given kind, one of the S_IF constants. stat() follows a
// symbolic link to its target; with followLinks false, lstat() looks at the link itself, which is
// the way to ask for S_IFLNK.
bool isKind(const QString &path, mode_t kind, bool followLinks = true)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    return (followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0
        && (info.st_mode & S_IFMT) == kind;
}

} // namespace

void TestKorvaneConvert::outputIntoPipesAndDevices()
{
    const Run expected = convert({QStringLiteral("zone_first.txt")});

    // A named pipe is written into, and its reader gets the whole output.
    const QString fifo = dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a named pipe blocks until the other end is opened too, so the reader needs its own
    // thread while convert() waits here. The received bytes are looked at after join(), when the
    // thread no longer writes them.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    const Run piped = convert({QStringLiteral("zone_first.txt"), QStringLiteral("-o"), fifo});
    reader.join();
    QCOMPARE(piped.status, 0);
    QCOMPARE(piped.err, QByteArray());
    QCOMPARE(received, expected.out);
    // Still a pipe: a program that writes a new file and renames it over this name would have left
    // a regular file.
    QVERIFY(isKind(fifo, S_IFIFO));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"pipe"});

    // /dev/null takes everything and stays the device it is.
    const Run null = convert({QStringLiteral("geographic.txt"), QStringLiteral("-o"), QStringLiteral("/dev/null")});
    QCOMPARE(null.status, 0);
    QCOMPARE(null.err, QByteArray());
    QVERIFY(isKind(QStringLiteral("/dev/null"), S_IFCHR));

    // A full device fails with its reason.
    const Run full = convert({QStringLiteral("geographic.txt"), QStringLiteral("-o"), QStringLiteral("/dev/full")});
    QCOMPARE(full.status, 2);
    QCOMPARE(full.err, QByteArray("korvane-convert: /dev/full: No space left on device\n"));
    QVERIFY(isKind(QStringLiteral("/dev/full"), S_IFCHR));

    // A device node of our own, where it can be made (as root), is the
    // case where a replacing save would turn it into a plain file.
    const QString node = dir->filePath(QStringLiteral("null"));
    // QSKIP ends the test here, so the checks that need no root come before it.
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("no scratch device node: making one needs root");
    if (::access(QFile::encodeName(node).constData(), W_OK) != 0 || !QFile(node).open(QIODevice::WriteOnly))
        QSKIP("the temporary folder's file system does not open device nodes (nodev)");
    const Run device = convert({QStringLiteral("geographic.txt"), QStringLiteral("-o"), node});
    QCOMPARE(device.status, 0);
    QCOMPARE(device.err, QByteArray());
    QVERIFY(isKind(node, S_IFCHR));
}

void TestKorvaneConvert::outputThroughSymbolicLink()
{
    const Run expected = convert({QStringLiteral("zone_first.txt")});
    const QString target = dir->filePath(QStringLiteral("target.txt"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents\n");
    old.close();
    // A distinct set of permissions, so that the check at the end can tell whether the target kept
    // its own or got those of a new file.
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = dir->filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(target, link));

    const Run run = convert({QStringLiteral("zone_first.txt"), QStringLiteral("-o"), link});
    QCOMPARE(run.status, 0);
    // Asks about the link itself. It must still be a link, with the new contents in the file it
    // points to.
    QVERIFY(isKind(link, S_IFLNK, false));
    QCOMPARE(readAll(target), expected.out);
    // QFile reports the rights of the user running the test as User flags as well, so the expected
    // set holds more flags than were set above.
    QCOMPARE(QFile::permissions(target),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser | QFileDevice::ReadGroup);
}

// ---- Long lines and endless input --------------------------------------

namespace {
// Must agree with the limit the help text and the manual page give.
constexpr qsizetype kLineLimit = 1 << 20;
}

void TestKorvaneConvert::longLines_data()
{
    QTest::addColumn<bool>("onPipe");
    QTest::addColumn<QByteArray>("ending");
    for (const bool pipe : {false, true}) {
        // A lone CR has to end a line as well. The ending is percent-encoded for the row's name,
        // so CR LF shows as %0D%0A.
        for (const char *ending : {"\n", "\r\n", "\r"})
            QTest::addRow("%s, %s", pipe ? "pipe" : "file", QByteArray(ending).toPercentEncoding().constData())
                << pipe << QByteArray(ending);
    }
}

// A line of exactly the limit is read; one byte more ends the file there.
void TestKorvaneConvert::longLines()
{
    QFETCH(bool, onPipe);
    QFETCH(QByteArray, ending);
    // Ties the manual page to kLineLimit, as 1 << 20 is 1048576: if one of them changes, this
    // check asks for the other.
    QVERIFY(readAll(QStringLiteral(KORVANE_SOURCE_DIR "/cli/korvane-convert.1.in"))
                .contains("at most 1 MiB (1048576 bytes"));
    // Pads a point with a third field to the wanted length, line ending not counted. "-71\t-34"
    // has 7 bytes and the tab after it 1, so 1048568 letters fill the line to 1048576.
    const auto line = [](const QByteArray &point, qsizetype length) {
        // Fields past the point's are ignored, whatever they hold.
        return point + '\t' + QByteArray(length - point.size() - 1, 'x');
    };
    const QByteArray input = "Longitude\tLatitude" + ending + "-70\t-33" + ending
                             + line("-71\t-34", kLineLimit) + ending
                             + line("-72\t-35", kLineLimit + 1) + ending + "-73\t-36" + ending;
    const QByteArray shortInput = "Longitude\tLatitude\n-70\t-33\n-71\t-34\n";
    const QString name = onPipe ? QStringLiteral("(standard input)") : dir->filePath(QStringLiteral("long.txt"));
    Run run;
    if (onPipe) {
        run = convert({}, withInput(input));
    } else {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(input), input.size());
        file.close();
        run = convert({name});
    }
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, name.toUtf8() + ":4: line too long\n");
    QCOMPARE(run.out, convert({}, withInput(shortInput)).out);

    // Without line endings, the header is the line too long.
    const Run endless = convert({}, withInput(QByteArray(kLineLimit + 1, 'x')));
    QCOMPARE(endless.status, 2);
    QCOMPARE(endless.err, QByteArray("(standard input):1: line too long\n"));
    QCOMPARE(endless.out, QByteArray());
}

void TestKorvaneConvert::gigabyteLineOnAPipe()
{
    // /dev/zero never ends a line.
    const Run zero = convert({QStringLiteral("/dev/zero")});
    QCOMPARE(zero.status, 2);
    QCOMPARE(zero.err, QByteArray("/dev/zero:1: line too long\n"));

    // A gigabyte line made by a child process as it is read, never kept.
    QProcess generator;
    QProcess converter;
    // Joins the two processes as a shell pipe would, and has to be set before the generator
    // starts. The gigabyte does not pass through the test.
    generator.setStandardOutputProcess(&converter);
    // exec puts head in the shell's place, so head itself meets the broken pipe. The 1073741824
    // bytes are 1024 times the line limit.
    generator.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("printf 'Longitude\\tLatitude\\n-70\\t-33\\n'; "
                                    "exec head -c 1073741824 /dev/zero")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=86"));
    converter.setProcessEnvironment(env);
    converter.start(QStringLiteral(KORVANE_CONVERT), QStringList());
    QVERIFY(converter.waitForFinished(60000));
    QCOMPARE(converter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(converter.exitCode(), 2);
    QCOMPARE(converter.readAllStandardError(), QByteArray("(standard input):3: line too long\n"));
    QCOMPARE(converter.readAllStandardOutput(),
             convert({}, withInput("Longitude\tLatitude\n-70\t-33\n")).out);
    // Its reader gone, the generator ends on a broken pipe.
    QVERIFY(generator.waitForFinished(60000));
}

// Each line is answered as soon as it is whole, while the writer is still
// writing: the converter can serve as a coprocess.
void TestKorvaneConvert::answersEachLineAsItComes()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:exitcode=86"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVANE_CONVERT), {QStringLiteral("--output=utm")});
    QVERIFY(process.waitForStarted(10000));
    QByteArray out;
    // Reads until the wanted number of lines has come or 20 seconds are over, and returns the
    // total since the start. Callers compare for equality, so a missing line and one too many both
    // fail.
    const auto linesOut = [&](int lines) {
        QDeadlineTimer deadline(20000);
        while (out.count('\n') < lines && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        return out.count('\n');
    };
    process.write("Longitude\tLatitude\n");
    QCOMPARE(linesOut(1), 1);
    process.write("-70\t-33\n");
    QCOMPARE(linesOut(2), 2);
    // Half a line gives nothing yet; its end gives its answer.
    process.write("-71\t-3");
    // When nothing should come there is no signal to wait for, so a wrong early answer is simply
    // given time to arrive.
    QTest::qWait(300);
    out += process.readAllStandardOutput();
    QCOMPARE(out.count('\n'), 2);
    // Completes the latitude to -34, and the CR ends the line at once: the answer must come
    // without waiting to see whether a line feed follows.
    process.write("4\r");
    QCOMPARE(linesOut(3), 3);
    process.write("\n-72\t-35\n");  // the LF of CR LF ends no line of its own
    QCOMPARE(linesOut(4), 4);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(20000));
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitCode(), 0);
    // Fed in pieces, the input must give the same bytes as when it is written in one go.
    QCOMPARE(out, convert({QStringLiteral("--output=utm")},
                          withInput("Longitude\tLatitude\n-70\t-33\n-71\t-34\n-72\t-35\n"))
                      .out);
}

QTEST_MAIN(TestKorvaneConvert)
#include "tst_korvane_convert.moc"
