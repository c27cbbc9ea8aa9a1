// File > Open, New and the three saves, used through the menus of the main
// window with scripted file dialogs and the prompts answered as a user would.
#include "CoordinateList.h"
#include "CoordinateText.h"
#include "ParseTextFileWindow.h"
#include "ListboxModel.h"
#include "MenuBar1.h"
#include "SelectDatumDialog.h"
#include "UTMZoneDialog.h"
#include "Korvane.h"
#include "Window1.h"
#include "FileSizeLimit.h"
#include "KorvaneStateGuard.h"
#include "ModalHelper.h"
#include "PromptWatch.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "NumberText.h"

#include <GeographicLib/UTMUPS.hpp>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

// The message texts are compared whole, so a change of wording in the program fails here. After a
// read the bad lines are gathered into a suffix, as in invalidZone + " (1 line: 5)"; after a
// single cell edit the bare text is expected.
const QString invalidZone = QStringLiteral("Invalid grid zone format");
const QString unableToTranslate = QStringLiteral("Unable to translate UTM to LL");
const QString noZone =
    QStringLiteral("You can't enter UTM data without specifying a zone. Entry is canceled");
// Starts with a space because the count is put in front: "3" + skippedTail is the full message for
// three unchecked rows.
const QString skippedTail = QStringLiteral(
    " unchecked rows were skipped. To write these rows to a data file, make sure they are checked");

#ifdef Q_OS_WIN
// Saved files are compared byte for byte, so the expected line end has to follow the platform the
// program runs on.
const QByteArray eol = "\r\n";
#else
const QByteArray eol = "\n";
#endif

// An expected cell of the entry table. Rows and columns count from 0: column 0 holds the check box
// and row number, 1 the longitude, 2 the latitude, 3 the zone, 4 the eastings and 5 the northings.
// So {0, 3, "-19"} says that the first point lies in zone 19 south.
struct Cell {
    int row;
    int column;
    QString text;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one: a comparison
    // then fails and shows the word instead of an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Lets Cell, and with it QList<Cell>, travel through the test data tables by QVariant. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Cell)

class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, a _data function ahead of the test it is named after, and
    // init() and cleanup() around every data row. Each row therefore works on a new window, a new
    // folder and the same starting values.
    void initTestCase();
    void init();
    void cleanup();

    void openRecognisesHeaders_data();
    void openRecognisesHeaders();
    void openNumbersRows();
    void openAsksForZone_data();
    void openAsksForZone();
    void openAsksForPolarZone();
    void openRefusedZone_data();
    void openRefusedZone();
    void openResetsModeAndAsksDatum();
    void openCancelledChangesNothing();
    void openUnreadableChangesNothing_data();
    void openUnreadableChangesNothing();
    void openBadInput_data();
    void openBadInput();
    void openEncodings_data();
    void openEncodings();
    void openManyBadLinesShowsEachTextOnce_data();
    void openManyBadLinesShowsEachTextOnce();
    void openRefusesOverlongRow();
    void openOffersImport_data();
    void openOffersImport();

    void saveUtmSkipsUncheckedRows();
    void saveReadsBack_data();
    void saveReadsBack();
    void polarRowsReadBack_data();
    void polarRowsReadBack();
    void saveParsedFileTable();
    void saveEntryTableWhenParsedFileIsNotShown_data();
    void saveEntryTableWhenParsedFileIsNotShown();
    void saveUnwritableTarget_data();
    void saveUnwritableTarget();
    void saveUnderFileSizeLimit_data();
    void saveUnderFileSizeLimit();
    void saveIntoPipeAndThroughLink();

    void newTable_data();
    void newTable();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    // Chooses File > Open with `path` in the open dialog and answers the datum
    // prompt with Return (or Escape), and the zone prompt, when given, by
    // typing `zone` and Return.
    void open(const QString &path, bool datumOkay = true, const QString &zone = QString());
    // Chooses a save command with `path` in the save dialog.
    void save(const QString &item, const QString &path);
    // Registers what to do with the next dialog of type W. It has to be called before the command
    // that opens the dialog, because a modal dialog holds that command until it is closed.
    template <typename W>
    void answer(std::function<void(W *)> act);
    void trigger(const QString &item);
    QString cell(int row, int column) const { return w->Listbox1->cell(row, column); }
    QStringList row(int r) const;
    // Checks the cells marked "*": computed by the projection, compared with
    // GeographicLib's UTM on WGS 84.
    void checkComputed(int r, bool geographicInput) const;
    void toggleCheck(int r);

    // init() creates these in the order state, dir, ui, w, and cleanup() destroys them in reverse.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<Window1> w;
    // Lives as long as the test object, unlike its neighbours, so init() has to empty its lists.
    // `shown` holds the class names of the dialogs in the order they appeared; tests compare the
    // whole list, which also catches a prompt too many.
    PromptWatch watch;
    // Optional so that its lifetime can be set by hand: it is built before init() changes the
    // Korvane globals and destroyed after the window is gone.
    std::optional<KorvaneStateGuard> state;
};

void TestFileCommands::initTestCase()
{
    // Installed once for the whole run, while init() makes new scripted services for each test.
    // The handler therefore looks up UiServices::instance() at every message instead of capturing
    // an object that would soon be destroyed.
    Korvane::setMessageHandler(
        [](const std::string &text) { UiServices::instance().message(QString::fromStdString(text)); });
}

void TestFileCommands::init()
{
    // The guard comes before the assignments below, which overwrite global values that outlive the
    // test.
    state.emplace();
    // Known starting values: datum 0 (WGS 84), zones taken from the points, no points and no input
    // kind. They are set before the window is built, since it works on the same globals.
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    Korvane::DataAsEntered.clear();
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUiServices>();
    w = std::make_unique<Window1>(createMenuBar1());
    w->show();
    // Cleared after the window is shown, so that the lists hold just what the test's own commands
    // bring up.
    watch.shown.clear();
    watch.unexpected.clear();
}

void TestFileCommands::cleanup()
{
    // The window goes first, while the services, the folder and the global state it was working
    // with still exist.
    w.reset();
    ui.reset();
    dir.reset();
    state.reset();
}

// Puts the bytes into this test's temporary folder, replacing a file of the same name, and returns
// the full path. Callers pass exact bytes, so line ends, marks and encodings reach the program as
// written.
QString TestFileCommands::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole program, so no test goes on
    // with a missing or partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

template <typename W>
void TestFileCommands::answer(std::function<void(W *)> act)
{
    whenModal<W>(std::move(act));
}

void TestFileCommands::trigger(const QString &item)
{
    // The command is looked up by its item name and has to be enabled, as it would for a user.
    // QVERIFY2 returns from this helper alone: the failure is recorded with the item's name, but
    // the calling test runs on.
    QAction *action = w->menuBar1()->item(item);
    QVERIFY2(action && action->isEnabled(), qPrintable(item));
    action->trigger();
}

void TestFileCommands::open(const QString &path, bool datumOkay, const QString &zone)
{
    // The path and the dialog answers are queued before the trigger at the end, which returns when
    // the read is over. The handlers match the order of the prompts: datum first, then zone.
    ui->openAnswers << path;
    answer<SelectDatumDialog>([datumOkay](SelectDatumDialog *d) {
        QTest::keyClick(d, datumOkay ? Qt::Key_Return : Qt::Key_Escape);
    });
    // A null string means that no zone prompt is expected, and no handler is left waiting for one.
    // An empty string is not null: it would register a handler that types nothing and presses
    // Return.
    if (!zone.isNull()) {
        answer<UTMZoneDialog>([zone](UTMZoneDialog *d) {
            QTest::keyClicks(d->TextField1, zone);
            QTest::keyClick(d->TextField1, Qt::Key_Return);
        });
    }
    trigger(QStringLiteral("FileOpen"));
}

void TestFileCommands::save(const QString &item, const QString &path)
{
    // Registers no handler for a dialog: messages about a failed save or skipped rows are
    // collected in ui->messages and checked by the caller.
    ui->saveAnswers << path;
    trigger(item);
}

QStringList TestFileCommands::row(int r) const
{
    QStringList cells;
    for (int c = 0; c < 6; ++c)
        cells << cell(r, c);
    return cells;
}

void TestFileCommands::checkComputed(int r, bool geographicInput) const
{
    using CoordinateText::Kind;
    // Longitude and latitude cells may hold the file's own text, such as 70°40'09"W, so they go
    // through the coordinate reader instead of textToNumber. A cell that does not read ends the
    // run, since there would be nothing to compare with.
    const auto number = [this, r](int column, Kind kind) {
        const QString text = cell(r, column);
        const CoordinateText::Number read = CoordinateText::readNumber(QStringView(text), kind);
        if (!read.ok())
            qFatal("cell %d,%d does not read: %s", r, column, qPrintable(text));
        return read.value;
    };
    // The sign of the zone cell carries the hemisphere: -19 is zone 19 south, 19 is zone 19 north.
    // GeographicLib takes these as two arguments and uses zone 0 for the polar grid, so a "UPS N"
    // row relies on textToNumber giving 0 for that text.
    const double zone = textToNumber(cell(r, 3));
    const bool north = zone >= 0;
    if (geographicInput) {
        int z;
        bool northp;
        double x, y;
        // GeographicLib takes latitude before longitude, the reverse of the table's columns. The
        // last argument forces the zone shown in the table; otherwise the library would choose one
        // itself and the eastings might belong to another zone.
        GeographicLib::UTMUPS::Forward(number(2, Kind::Latitude), number(1, Kind::Longitude), z,
                                       northp, x, y, int(std::abs(zone)));
        QCOMPARE(northp, north);
        // Eastings and northings are in metres, so the tolerance is one millimetre.
        QVERIFY2(std::abs(textToNumber(cell(r, 4)) - x) < 1e-3, qPrintable(cell(r, 4)));
        QVERIFY2(std::abs(textToNumber(cell(r, 5)) - y) < 1e-3, qPrintable(cell(r, 5)));
    } else {
        double latitude, longitude;
        // The computed longitude and latitude are plain numbers, so textToNumber is enough here.
        // The tolerance of 1e-7 degrees is about one centimetre on the ground.
        GeographicLib::UTMUPS::Reverse(int(std::abs(zone)), north, textToNumber(cell(r, 4)),
                                       textToNumber(cell(r, 5)), latitude, longitude);
        QVERIFY2(std::abs(textToNumber(cell(r, 1)) - longitude) < 1e-7, qPrintable(cell(r, 1)));
        QVERIFY2(std::abs(textToNumber(cell(r, 2)) - latitude) < 1e-7, qPrintable(cell(r, 2)));
    }
}

// This toggles and does not set: a second call on the same row checks it again, which
// saveUtmSkipsUncheckedRows relies on.
void TestFileCommands::toggleCheck(int r)
{
    // Space on the focused check box cell, as a user toggles it.
    Listbox *table = w->Listbox1;
    table->setFocus();
    // The key acts on the current cell, so the row's first cell has to be made current before
    // Space is sent.
    table->setCurrentIndex(table->model()->index(r, 0));
    QTest::keyClick(table, Qt::Key_Space);
}

// ---- File > Open -----------------------------------------------------------

void TestFileCommands::openRecognisesHeaders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mode");  // radio button after the read: "geo", "utm", "-" unchanged
    QTest::addColumn<QStringList>("rows");  // cells joined by tabs; "*" computed
    QTest::addColumn<QStringList>("messages");

    // Zones are six degrees wide from 180 west: -70 gives floor(110 / 6) + 1 = 19, shown as -19
    // for latitude -33, and 0 gives 31. A point on the equator counts as north and has northings
    // of exactly 0.
    QTest::addRow("geographic")
        << QByteArray("Longitude\tLatitude\r\n-70\t-33\r\n0\t0\r\n") << "LL" << "geo"
        << QStringList{"  1\t-70\t-33\t-19\t*\t*", "  2\t0\t0\t31\t*\t0"} << QStringList();
    // The header decides which field is which: the first field, -33.5, ends in the latitude
    // column.
    QTest::addRow("latitude first, capitals")
        << QByteArray("LATITUDE\tLONGITUDE\n-33.5\t-70.25\n") << "LL" << "geo"
        << QStringList{"  1\t-70.25\t-33.5\t-19\t*\t*"} << QStringList();
    // The fields are taken by position, so "P1" lands in the longitude cell, -70 in the latitude
    // cell, and -33 is ignored as a third field. The texts stay visible while the computed cells
    // are empty.
    QTest::addRow("identifier before the coordinates: no longitude")
        << QByteArray("Id\tLongitude\tLatitude\nP1\t-70\t-33\n") << "LL" << "geo"
        << QStringList{"  1\tP1\t-70\t\t\t"} << QStringList{"Not a coordinate (1 line: 2)"};
    QTest::addRow("file texts kept in geographic cells")
        << QByteArray("longitude\tlatitude\n-70.10\t  -33.0  \textra\n") << "LL" << "geo"
        << QStringList{"  1\t-70.10\t  -33.0  \t-19\t*\t*"} << QStringList();
    QTest::addRow("byte-order mark dropped before the header")
        << QByteArray("\xEF\xBB\xBFLatitude\tLongitude\n-33\t-70\n") << "LL" << "geo"
        << QStringList{"  1\t-70\t-33\t-19\t*\t*"} << QStringList();
    // The zone, eastings and northings of the file are not trusted to fit the coordinates: 99, 1
    // and 2 are ignored and worked out again, giving zone -19.
    QTest::addRow("as Save Table writes: geographic")
        << QByteArray("Longitude\tLatitude\tUTM Zone\tEastings\tNorthings\n-70\t-33\t99\t1\t2\n")
        << "LL" << "geo" << QStringList{"  1\t-70\t-33\t-19\t*\t*"} << QStringList();
    // Unlike geographic cells, UTM cells are rewritten as numbers: 406000.50 becomes 406000.5 and
    // 06347000 loses its leading zero.
    QTest::addRow("zone first, numbers shown converted")
        << QByteArray("Zone\tEastings\tNorthings\n-19\t406000.50\t06347000\n") << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t-19\t406000.5\t6347000"} << QStringList();
    QTest::addRow("zone first, capitals, as Save UTM writes")
        << QByteArray("UTM ZONE\tEASTINGS\tNORTHINGS\n18\t500123\t4649776\n") << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t18\t500123\t4649776"} << QStringList();
    QTest::addRow("zone last")
        << QByteArray("Eastings\tNorthings\tZone\n406000\t6347000\t-19\n") << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t-19\t406000\t6347000"} << QStringList();
    QTest::addRow("a three-field line's zone stays in force")
        << QByteArray("Zone\tEastings\tNorthings\n-19\t406000\t6347000\n500123\t4649776\n"
                      "18\t500123\t4649776\n600321\t4649776\n")
        << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t-19\t406000\t6347000", "  2\t*\t*\t-19\t500123\t4649776",
                       "  3\t*\t*\t18\t500123\t4649776", "  4\t*\t*\t18\t600321\t4649776"}
        << QStringList();
    // With a fourth header field the first two fields of a line are read as eastings and
    // northings, so -19 lands in the eastings cell and 406000 in the northings cell. Neither line
    // has a zone, and no zone prompt comes up either.
    QTest::addRow("four-field header: no zone, conversion fails")
        << QByteArray("Zone\tEastings\tNorthings\tName\n406000\t6347000\n-19\t406000\t6347000\tA\n")
        << "UTM" << "utm"
        << QStringList{"  1\t\t\t\t406000\t6347000", "  2\t\t\t\t-19\t406000"}
        << QStringList{invalidZone + " (2 lines: 2, 3)", unableToTranslate + " (2 lines: 2, 3)"};
    // The second bad line has the letter O in place of zeros. Both bad lines follow one that
    // converts, so results left over from it would show in their longitude and latitude cells.
    QTest::addRow("line that does not read gets empty cells, not the previous point")
        << QByteArray("Zone\tEastings\tNorthings\n18\t500123\t4649776\nx\t500123\t4649776\n"
                      "18\t5OO123\t4649776\n")
        << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t18\t500123\t4649776", "  2\t\t\tx\t500123\t4649776",
                       "  3\t\t\t18\t5OO123\t4649776"}
        << QStringList{"Not a coordinate (2 lines: 3, 4)"};
    // A decimal comma reads as a number. "33S" fails because S belongs to a latitude, a missing
    // latitude fails in the same way, and latitude 95 reads but lies outside the globe, which has
    // its own message. Zones and grid values stay empty in all three cases.
    QTest::addRow("geographic lines that do not read")
        << QByteArray("Longitude\tLatitude\n-70,6693\t-33.4489\n33S\t-33\n-70\t95\n-70\n")
        << "LL" << "geo"
        << QStringList{"  1\t-70,6693\t-33.4489\t-19\t*\t*", "  2\t33S\t-33\t\t\t",
                       "  3\t-70\t95\t\t\t", "  4\t-70\t\t\t\t"}
        << QStringList{"Not a coordinate (2 lines: 3, 5)",
                       "No point has these coordinates (1 line: 4)"};
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows:
    // "\xB026" would be read as one escape. The hemisphere letter may stand before or after the
    // figures.
    QTest::addRow("degrees, minutes and seconds")
        << QByteArray("Latitude\tLongitude\n33\xC2\xB0" "26'56.1\"S\t70\xC2\xB0" "40'09\"W\n"
                      "S33 26.935\t70 40 9 W\n")
        << "LL" << "geo"
        << QStringList{QString::fromUtf8("  1\t70°40'09\"W\t33°26'56.1\"S\t-19\t*\t*"),
                       "  2\t70 40 9 W\tS33 26.935\t-19\t*\t*"}
        << QStringList();
    // H is a southern latitude band and S is taken as south, so both give -19, while N gives 19.
    // "-19N" names both hemispheres at once: its text is kept and the row is not converted.
    QTest::addRow("zone letters")
        << QByteArray("UTM Zone\tEastings\tNorthings\n19H\t346000\t6297000\n19 S\t346000\t6297000\n"
                      "19N\t346000\t4297000\n-19N\t346000\t6297000\n")
        << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t-19\t346000\t6297000", "  2\t*\t*\t-19\t346000\t6297000",
                       "  3\t*\t*\t19\t346000\t4297000", "  4\t\t\t-19N\t346000\t6297000"}
        << QStringList{invalidZone + " (1 line: 5)", unableToTranslate + " (1 line: 5)"};
    // An empty file still opens: it asks for the datum and sets the title, but leaves the entry
    // mode as it was, records "?" as the input kind and shows no rows.
    QTest::addRow("empty file") << QByteArray() << "?" << "-" << QStringList() << QStringList();
    QTest::addRow("header only, geographic")
        << QByteArray("Longitude\tLatitude\n") << "LL" << "geo" << QStringList() << QStringList();
    // Trailing tabs do not add fields, so the line with two of them still counts as three fields
    // with its zone first. A line of nothing but spaces and tabs is skipped like an empty one.
    QTest::addRow("blank lines and trailing tabs")
        << QByteArray("Zone\tEastings\tNorthings\n\n-19\t406000\t6347000\t\t\n  \t\n"
                      "18\t500123\t4649776\t\n\n")
        << "UTM" << "utm"
        << QStringList{"  1\t*\t*\t-19\t406000\t6347000", "  2\t*\t*\t18\t500123\t4649776"}
        << QStringList();
    QTest::addRow("blank lines are no points")
        << QByteArray("Longitude\tLatitude\n1\t2\n\n3\t4\n\n") << "LL" << "geo"
        << QStringList{"  1\t1\t2\t31\t*\t*", "  2\t3\t4\t31\t*\t*"}
        << QStringList();
    // A single CR ends a line here. Latitude "-0" keeps its text, yet the zone is a positive 31:
    // minus zero is not south.
    QTest::addRow("CR line endings")
        << QByteArray("Longitude\tLatitude\r-70\t-33\r1\t-0\r") << "LL" << "geo"
        << QStringList{"  1\t-70\t-33\t-19\t*\t*", "  2\t1\t-0\t31\t*\t0"} << QStringList();
}

void TestFileCommands::openRecognisesHeaders()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mode);
    QFETCH(QStringList, rows);
    // Start from the other entry mode, so that the header's choice shows.
    QTest::mouseClick(mode == "utm" ? w->RadioButton1 : w->RadioButton2, Qt::LeftButton);

    open(writeFile(QStringLiteral("list.txt"), content));

    QTEST(QString::fromStdString(Korvane::DataAsEntered), "kind");
    // For the mode "-" this expects the UTM button to have stayed on, because the click above
    // starts each case that is not "utm" from there.
    QCOMPARE(w->RadioButton1->isChecked(), mode == "geo");
    QCOMPARE(w->windowTitle(), QStringLiteral("list.txt[*]"));
    // Just the datum prompt: none of these headers brings up the zone prompt.
    QCOMPARE(watch.shown, QStringList{"SelectDatumDialog"});
    // The whole list is compared, so an extra message fails as surely as a missing one.
    QTEST(ui->messages, "messages");
    QCOMPARE(w->Listbox1->rowCount(), rows.size());
    QCOMPARE(Korvane::npts, rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList expected = rows[r].split(u'\t');
        const QStringList actual = row(r);
        for (int c = 0; c < 6; ++c) {
            if (expected[c] != "*")
                QCOMPARE(actual[c], expected[c]);
        }
        QVERIFY(w->Listbox1->cellCheck(r, 0));
        // Rows that did not convert have no "*", and their empty cells would make checkComputed
        // end the run. The input kind says which half of the row came from the file and which was
        // computed.
        if (expected.contains("*"))
            checkComputed(r, Korvane::DataAsEntered == "LL");
    }
}

// A file that is no coordinate list (a spreadsheet's CSV) is not shown as
// empty rows: nothing changes, and the import is offered in its place.
void TestFileCommands::openOffersImport_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("yes");
    // Starts with a byte-order mark and holds a quoted field with a comma in it. The header does
    // name latitude and longitude, but separated by commas instead of tabs.
    const QByteArray csv("\xEF\xBB\xBFStation,Latitude,Longitude\r\n\"Station, north\",-33.4,-70.6\r\n");
    QTest::addRow("CSV, declined") << csv << false;
    QTest::addRow("CSV, imported") << csv << true;
    QTest::addRow("header line only") << QByteArray("Points\n") << false;
    QFile binary(QStringLiteral(KORVANE_TEST_DATA "/binary.dat"));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    QTest::addRow("binary bytes") << binary.readAll() << false;
}

void TestFileCommands::openOffersImport()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, yes);
    // Puts one typed longitude into the table, so that a read which cleared or replaced it would
    // show.
    w->PushButton1_Action();
    w->Listbox1->setCell(0, 1, QStringLiteral("-70"));
    const QString title = w->windowTitle();
    const QString path = writeFile(QStringLiteral("stations.csv"), content);

    ui->questionAnswers << yes;
    // The import window is closed again at once: what counts is that it opened, and that nothing
    // changes when it is left without importing.
    if (yes)
        answer<ParseTextFileWindow>([](ParseTextFileWindow *d) { d->reject(); });
    // open() is not used here because it would register an answer for a datum prompt that must not
    // appear.
    ui->openAnswers << path;
    trigger(QStringLiteral("FileOpen"));

    QCOMPARE(ui->questions,
             QStringList{"\"stations.csv\" does not start with a coordinate list header. Import it "
                         "as a table?"});
    QCOMPARE(watch.shown, yes ? QStringList{"ParseTextFileWindow"} : QStringList());
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->Listbox1->rowCount(), 1);
    QCOMPARE(cell(0, 1), QStringLiteral("-70"));
    QCOMPARE(Korvane::npts, 1);
    QCOMPARE(ui->messages, QStringList());
}

void TestFileCommands::openNumbersRows()
{
    QByteArray content("Longitude\tLatitude\n");
    for (int i = 1; i <= 101; ++i)
        content += QByteArray::number(i % 7) + "\t10\n";
    open(writeFile(QStringLiteral("many.txt"), content));

    QCOMPARE(w->Listbox1->rowCount(), 101);
    QCOMPARE(Korvane::npts, 101);
    // Numbers are padded with spaces to three characters. The rows picked are those around the
    // steps from one to two digits and from two to three, where the padding changes.
    const QList<std::pair<int, QString>> numbers{
        {0, "  1"}, {8, "  9"}, {9, " 10"}, {98, " 99"}, {99, "100"}, {100, "101"}};
    for (const auto &[r, text] : numbers)
        QCOMPARE(cell(r, 0), text);
}

void TestFileCommands::openAsksForZone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("zones");
    // The typed zone serves the first point alone. The second line brings its own zone, 18, as a
    // third field, and the third line inherits it, so the expected zones are -19, 18, 18.
    QTest::addRow("south") << "-19" << QStringList{"-19", "18", "18"};
    QTest::addRow("hemisphere letter") << "19S" << QStringList{"-19", "18", "18"};
    QTest::addRow("band letter") << "19h" << QStringList{"-19", "18", "18"};
}

void TestFileCommands::openAsksForZone()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, zones);
    open(writeFile(QStringLiteral("en.txt"),
                   "Eastings\tNorthings\n406000\t6347000\n500123\t4649776\t18\n600321\t4649776\n"),
         true, typed);

    // The header names no zone, which is why the second prompt comes up, after the one for the
    // datum.
    QCOMPARE(watch.shown, (QStringList{"SelectDatumDialog", "UTMZoneDialog"}));
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(w->Listbox1->rowCount(), 3);
    QVERIFY(w->RadioButton2->isChecked());
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(cell(r, 3), zones[r]);
        checkComputed(r, false);
    }
}

// "UPS N" answers the prompt: the points are read in the north polar grid.
void TestFileCommands::openAsksForPolarZone()
{
    // On the polar grid the pole lies at 2000000, 2000000. The second point was worked out from
    // longitude 10 and latitude 86, which the last two checks expect back.
    open(writeFile(QStringLiteral("en.txt"),
                   "Eastings\tNorthings\n2000000\t2000000\n2077146.40315\t1562481.00635\n"),
         true, QStringLiteral("UPS N"));

    QCOMPARE(watch.shown, (QStringList{"SelectDatumDialog", "UTMZoneDialog"}));
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(w->Listbox1->rowCount(), 2);
    QCOMPARE(cell(0, 3), QStringLiteral("UPS N"));
    QCOMPARE(cell(1, 3), QStringLiteral("UPS N"));
    QCOMPARE(cell(0, 2), QStringLiteral("90"));  // the pole: any longitude
    // The pole itself is left out of this check, since its longitude may be anything.
    checkComputed(1, false);
    QVERIFY(std::abs(textToNumber(cell(1, 1)) - 10) < 1e-9);
    QVERIFY(std::abs(textToNumber(cell(1, 2)) - 86) < 1e-9);
}

void TestFileCommands::openRefusedZone_data()
{
    QTest::addColumn<QString>("typed");  // null: Cancel
    QTest::addRow("cancel") << QString();
    // None of these answers is a zone: UTM zones run from 1 to 60, and a hemisphere may be given
    // as a letter but not as a word.
    QTest::addRow("zero") << "0";
    QTest::addRow("small fraction") << "-0.5";
    QTest::addRow("no such zone") << "61";
    QTest::addRow("text after the zone") << "19 south";
}

// A refused zone changes nothing: the prompts come before the table, its
// title, the datum, the zone mode and the input kind are touched.
void TestFileCommands::openRefusedZone()
{
    QFETCH(QString, typed);
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n12.5\t45\n"));
    // Entry mode, zone mode and menu marks are moved away from what a successful read would set,
    // so that a partial change shows up in the checks below.
    QTest::mouseClick(w->RadioButton2, Qt::LeftButton);
    Korvane::FixedUTMZone = true;
    w->menuBar1()->setChecked(QStringLiteral("UTMZoneFixed"), true);
    w->menuBar1()->setChecked(QStringLiteral("UTMZoneVariable"), false);
    const QList<QStringList> before{row(0), row(1)};
    const Korvane::ZoneArray zone = Korvane::utmZone;
    const QString path = writeFile(QStringLiteral("en.txt"), "Eastings\tNorthings\n406000\t6347000\n");
    ui->openAnswers << path;
    answer<SelectDatumDialog>([](SelectDatumDialog *d) {
        d->PopupMenu1->setFocus();
        QTest::keyClick(d->PopupMenu1, Qt::Key_Down);  // GRS 80
        QTest::keyClick(d, Qt::Key_Return);
    });
    answer<UTMZoneDialog>([typed](UTMZoneDialog *d) {
        // Cancel is pressed with a usable zone already typed: the 17 must be dropped, not taken.
        if (typed.isNull()) {
            QTest::keyClicks(d->TextField1, "17");
            QTest::mouseClick(d->PushButton2, Qt::LeftButton);
        } else {
            QTest::keyClicks(d->TextField1, typed);
            QTest::keyClick(d->TextField1, Qt::Key_Return);
        }
    });

    // The action is called directly, not through the menu, to see its return value: false stands
    // for a read that did not take place.
    QCOMPARE(w->_FileOpen_Action(), false);
    // The first entry comes from the open() at the top of the test; the list was not cleared in
    // between.
    QCOMPARE(watch.shown, (QStringList{"SelectDatumDialog", "SelectDatumDialog", "UTMZoneDialog"}));
    QCOMPARE(ui->messages, QStringList{noZone});
    QCOMPARE(w->Listbox1->rowCount(), 2);
    QCOMPARE(Korvane::npts, 2);
    QCOMPARE(row(0), before[0]);
    QCOMPARE(row(1), before[1]);
    QCOMPARE(w->windowTitle(), QStringLiteral("ll.txt[*]"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    // GRS 80, picked in the prompt, has the same a as WGS 84. The two differ by about 0.1 mm in b,
    // so the next line is the one that tells them apart; QCOMPARE's relative tolerance of 1e-12
    // for doubles is fine enough for that.
    QCOMPARE(Korvane::a, 6378137.0);
    QCOMPARE(Korvane::b, 6356752.31425);
    QCOMPARE(Korvane::utmZone, zone);
    QCOMPARE(Korvane::FixedUTMZone, true);
    QVERIFY(w->menuBar1()->isChecked(QStringLiteral("UTMZoneFixed")));
    QVERIFY(!w->menuBar1()->isChecked(QStringLiteral("UTMZoneVariable")));
    QCOMPARE(QString::fromStdString(Korvane::DataAsEntered), QStringLiteral("LL"));
    QVERIFY(w->RadioButton2->isChecked());

    // The datum popup was put back quietly: a later datum change still
    // recalculates from the old table.
    w->PopupMenu1->setCurrentIndex(2);
    QCOMPARE(Korvane::a, 6378206.4);
    QCOMPARE(ui->messages, QStringList{noZone});
}

void TestFileCommands::openResetsModeAndAsksDatum()
{
    MenuBar *menu = w->menuBar1();
    // Fixed-zone mode with CLARKE 1866 in force before the read.
    Korvane::FixedUTMZone = true;
    menu->setChecked(QStringLiteral("UTMZoneFixed"), true);
    menu->setChecked(QStringLiteral("UTMZoneVariable"), false);
    w->PopupMenu1->setCurrentIndex(2);
    Korvane::selectDatum(2);
    // Leaves other zones behind. The point must still come out in -19, which shows that the read
    // worked the zone out from its longitude.
    Korvane::utmZone = {0, 25, 12};
    const QString path = writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n");

    // Cancel: the file is read with the datum in force, in the point's own zone.
    QString proposed;
    ui->openAnswers << path;
    answer<SelectDatumDialog>([&proposed](SelectDatumDialog *d) {
        proposed = d->PopupMenu1->currentText();
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    trigger(QStringLiteral("FileOpen"));
    QCOMPARE(proposed, QStringLiteral("CLARKE 1866"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 2);
    QCOMPARE(Korvane::a, 6378206.4);
    QCOMPARE(Korvane::FixedUTMZone, false);
    QVERIFY(menu->isChecked(QStringLiteral("UTMZoneVariable")));
    QVERIFY(!menu->isChecked(QStringLiteral("UTMZoneFixed")));
    QCOMPARE(cell(0, 3), QStringLiteral("-19"));
    // Kept for comparison: the same longitude and latitude have another easting on another
    // ellipsoid.
    const QString clarkeEasting = cell(0, 4);

    // Okay with WGS 84 chosen: the main popup follows and the point moves.
    ui->openAnswers << path;
    answer<SelectDatumDialog>([](SelectDatumDialog *d) {
        d->PopupMenu1->setFocus();
        // Home picks the first entry, WGS 84, whichever datum the prompt proposes.
        QTest::keyClick(d->PopupMenu1, Qt::Key_Home);
        QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    });
    trigger(QStringLiteral("FileOpen"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(Korvane::a, 6378137.0);
    // One row, not two: the second read replaces the table instead of adding to it.
    QCOMPARE(w->Listbox1->rowCount(), 1);
    QVERIFY(cell(0, 4) != clarkeEasting);
    // checkComputed works on WGS 84, so it fits this row but not the one read with CLARKE 1866.
    checkComputed(0, true);
}

void TestFileCommands::openCancelledChangesNothing()
{
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    const QStringList before = row(0);
    // Drops the prompts of the first read, so that the list can be expected to stay empty.
    watch.shown.clear();

    QCOMPARE(w->_FileOpen_Action(), false);  // no answer queued: the dialog is cancelled
    QCOMPARE(ui->openDialogs.last(), QStringLiteral("text/plain"));
    QCOMPARE(watch.shown, QStringList());
    QCOMPARE(row(0), before);
    QCOMPARE(w->windowTitle(), QStringLiteral("ll.txt[*]"));
}

void TestFileCommands::openUnreadableChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("missing file") << "missing.txt";
    QTest::addRow("a folder") << "folder.txt";
}

void TestFileCommands::openUnreadableChangesNothing()
{
    QFETCH(QString, name);
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.txt")));
    QTest::mouseClick(w->RadioButton2, Qt::LeftButton);
    Korvane::FixedUTMZone = true;
    // The row is copied after this line because changing the datum recalculates the table.
    w->PopupMenu1->setCurrentIndex(3);
    const QStringList before = row(0);
    watch.shown.clear();

    ui->openAnswers << dir->filePath(name);
    QCOMPARE(w->_FileOpen_Action(), false);
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].contains(QDir::toNativeSeparators(dir->filePath(name))),
             qPrintable(ui->messages[0]));
    // No prompt at all: the file has to be read before the user is asked for a datum.
    QCOMPARE(watch.shown, QStringList());
    QCOMPARE(w->Listbox1->rowCount(), 1);
    QCOMPARE(row(0), before);
    QCOMPARE(Korvane::npts, 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("ll.txt[*]"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 3);
    QCOMPARE(Korvane::FixedUTMZone, true);
    QVERIFY(w->RadioButton2->isChecked());
}

void TestFileCommands::openBadInput_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    // Just the cells worth checking; the other cells of a row are not compared.
    QTest::addColumn<QList<Cell>>("cells");
    // The number of messages, not of bad lines: several lines with the same fault share one
    // message.
    QTest::addColumn<int>("messages");

    // The NUL is added as a QChar, since inside a literal it would end the text when it is
    // converted to a QString.
    const QChar nul(0);
    QTest::addRow("NUL bytes kept as text")
        << "nul_bytes.txt" << "LL" << 2
        << QList<Cell>{{0, 1, QString("-70") + nul + "junk"}, {0, 3, ""},
                       {1, 1, QString(2, nul)}, {1, 2, QString(nul)}, {1, 3, ""}}
        << 1;
    // All 8000 digits stay in the cell though they give no zone, and the line after it converts as
    // usual.
    QTest::addRow("very long line")
        << "long_line.txt" << "LL" << 2
        << QList<Cell>{{0, 1, QString(8000, u'1')}, {0, 3, ""}, {0, 5, ""}, {1, 3, "-19"}} << 1;
    QTest::addRow("thousands of trailing tabs: still a three-field line")
        << "many_tabs.txt" << "UTM" << 2
        << QList<Cell>{{0, 3, "-19"}, {0, 4, "406000"}, {0, 5, "6347000"}, {1, 3, "-19"}}
        << 0;
    // Texts that overflow a double or name no finite number count as unreadable, though number
    // parsers often accept them. The third row shows that the read goes on after them.
    QTest::addRow("1e400, nan and inf do not read")
        << "odd_numbers.txt" << "LL" << 3
        << QList<Cell>{{0, 1, "1e400"}, {0, 2, "nan"}, {0, 3, ""}, {0, 5, ""},
                       {1, 1, "inf"}, {1, 3, ""}, {2, 3, "-19"}}
        << 1;
    // The zone is kept as typed and not cut down to a machine integer, which could turn it into
    // some other zone.
    QTest::addRow("zone beyond 64 bits")
        << "huge_zone.txt" << "UTM" << 2
        << QList<Cell>{{0, 3, "99999999999999999999"}, {0, 1, ""}, {0, 2, ""},
                       {1, 3, "-99999999999999999999"}, {1, 1, ""}}
        << 2;
    QTest::addRow("longitude -1e300 in the south")
        << "huge_longitude.txt" << "LL" << 2
        // On the circle both are whole turns: 0 degrees, zone 31.
        << QList<Cell>{{0, 1, "-1e300"}, {0, 3, "-31"}, {1, 1, "1e300"}, {1, 3, "-31"}}
        << 0;
    QTest::addRow("zone -1e300 and 1e300")
        << "zone_1e300.txt" << "UTM" << 2
        << QList<Cell>{{0, 3, "-1e300"}, {0, 1, ""}, {0, 2, ""}, {1, 3, "1e300"}, {1, 1, ""}}
        << 1;
    QTest::addRow("Latin-1 file")
        << "latin1.txt" << "LL" << 1
        << QList<Cell>{{0, 1, QString::fromUtf8("-70\xC2\xB0")}, {0, 2, QString::fromUtf8("-33\xC2\xB0")},
                       {0, 3, "-19"}}
        << 0;
}

void TestFileCommands::openBadInput()
{
    QFETCH(QString, fixture);
    QFETCH(int, rows);
    QFETCH(QList<Cell>, cells);
    open(QStringLiteral(KORVANE_TEST_DATA "/") + fixture);

    QTEST(QString::fromStdString(Korvane::DataAsEntered), "kind");
    QCOMPARE(w->Listbox1->rowCount(), rows);
    QCOMPARE(Korvane::npts, rows);
    for (const Cell &c : cells)
        QCOMPARE(cell(c.row, c.column), c.text);
    // The column was declared as int and QTEST compares equal types, hence the cast from the
    // list's own size type.
    QTEST(int(ui->messages.size()), "messages");
}

void TestFileCommands::openEncodings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<Cell>>("cells");
    // Writes the byte-order mark and then each 16-bit unit as two bytes: "L" becomes 4C 00 in
    // little-endian order and 00 4C in big-endian order.
    const auto utf16 = [](const QString &text, bool bigEndian) {
        QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            // The length of 1 is given because one of the two bytes is often zero, which would
            // otherwise be taken as the end of a string.
            out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        return out;
    };
    const QString list = QString::fromUtf8("Longitude\tLatitude\r\n-70\xC2\xB0\t-33\r\n10\t45 caf\xC3\xA9\r\n");
    const QList<Cell> listCells{{0, 1, QString::fromUtf8("-70\xC2\xB0")}, {0, 3, "-19"},
                                {1, 2, QString::fromUtf8("45 caf\xC3\xA9")}, {1, 3, ""}};
    QTest::addRow("UTF-16 LE with its mark") << utf16(list, false) << listCells;
    QTest::addRow("UTF-16 BE with its mark") << utf16(list, true) << listCells;
    // The lone byte B0 is not valid UTF-8 and is read as the degree sign, while the two bytes of é
    // in the same file still make one letter.
    QTest::addRow("one Latin-1 byte keeps the UTF-8 text right")
        << QByteArray("Longitude\tLatitude\n-70\xB0\t-33\n10\t45 caf\xC3\xA9\n")
        << QList<Cell>{{0, 1, QString::fromUtf8("-70\xC2\xB0")}, {0, 3, "-19"},
                       {1, 2, QString::fromUtf8("45 caf\xC3\xA9")}};
    QTest::addRow("mark inside a geographic line")
        << QByteArray("Longitude\tLatitude\n\xEF\xBB\xBF-70\t-33\xEF\xBB\xBF\n")
        << QList<Cell>{{0, 1, "-70"}, {0, 2, "-33"}, {0, 3, "-19"}};
    QTest::addRow("mark inside a UTM line")
        << QByteArray("Zone\tEastings\tNorthings\n\xEF\xBB\xBF-19\t406000\t6347000\n")
        << QList<Cell>{{0, 3, "-19"}, {0, 4, "406000"}};
}

void TestFileCommands::openEncodings()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<Cell>, cells);
    open(writeFile(QStringLiteral("list.txt"), content));
    // Each line ends with a line feed, so their number less the header is the number of points.
    // This holds for UTF-16 as well, where the byte 0A occurs once per line in these texts.
    QCOMPARE(w->Listbox1->rowCount(), int(content.count('\n')) - 1);
    for (const Cell &c : cells)
        QCOMPARE(cell(c.row, c.column), c.text);
    // "45 café" is no latitude: kept, and named.
    const bool cafe = std::any_of(cells.begin(), cells.end(),
                                  [](const Cell &c) { return c.text.contains(u"caf"); });
    QCOMPARE(ui->messages, cafe ? QStringList{"Not a coordinate (1 line: 3)"} : QStringList());
    checkComputed(0, Korvane::DataAsEntered == "LL");

    // What was read is saved as UTF-8 and reads back the same.
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    save(QStringLiteral("FileSaveTable"), out);
    const QByteArray saved = readAll(out);
    QVERIFY(CoordinateList::isValidUtf8(std::string_view(saved.constData(), std::size_t(saved.size()))));
    // The saved bytes are decoded and searched for each listed text; the program does not open the
    // file again here.
    for (const Cell &c : cells)
        QVERIFY2(QString::fromUtf8(saved).contains(c.text), qPrintable(c.text));
}

void TestFileCommands::openManyBadLinesShowsEachTextOnce_data()
{
    QTest::addColumn<QList<int>>("badLines");  // data lines (counted from 1) without a usable zone
    QTest::addColumn<QStringList>("messages");
    QList<int> all;
    for (int i = 1; i <= 1000; ++i)
        all << i;
    // Up to three line numbers are written out and further ones become "...". The count has a
    // thousands separator but the line numbers have none, as in 1001. Point i stands on line i + 1
    // because of the header.
    QTest::addRow("every line of 1,000")
        << all << QStringList{invalidZone + " (1,000 lines: 2, 3, 4, ...)",
                              unableToTranslate + " (1,000 lines: 2, 3, 4, ...)"};
    QTest::addRow("three scattered lines")
        << QList<int>{4, 500, 1000}
        << QStringList{invalidZone + " (3 lines: 5, 501, 1001)",
                       unableToTranslate + " (3 lines: 5, 501, 1001)"};
    QTest::addRow("one line") << QList<int>{7}
                              << QStringList{invalidZone + " (1 line: 8)", unableToTranslate + " (1 line: 8)"};
}

// One modal box per text at the end of the read, never one per line; a
// single edit afterwards reports as it happens.
void TestFileCommands::openManyBadLinesShowsEachTextOnce()
{
    QFETCH(QList<int>, badLines);
    QByteArray content("Zone\tEastings\tNorthings\n");
    for (int i = 1; i <= 1000; ++i)
        content += (badLines.contains(i) ? "0" : "-19") + QByteArray("\t406000\t6347000\n");
    open(writeFile(QStringLiteral("zones.txt"), content));
    QCOMPARE(w->Listbox1->rowCount(), 1000);
    QTEST(ui->messages, "messages");

    ui->messages.clear();
    w->Listbox1->editCell(1, 3);
    QVERIFY(w->Listbox1->cellEditor());
    // Return is not pressed: the messages come while typing. They have no line suffix, because no
    // read is going on.
    QTest::keyClicks(w->Listbox1->cellEditor(), "0");
    QCOMPARE(ui->messages, (QStringList{invalidZone, unableToTranslate}));
}

// A row's cells end at 32-bit offsets: a line that would not fit is refused
// by name before anything changes (the limit made small here).
void TestFileCommands::openRefusesOverlongRow()
{
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    const QStringList before = row(0);
    w->Listbox1->tableModel().setRowTextLimit(1000);
    watch.shown.clear();

    QByteArray content("Longitude\tLatitude\n1\t2\n3\t4\n");
    content += "5\t" + QByteArray(500, '6') + "\t" + QByteArray(2000, '7') + "\n";  // ignored field
    // Saved before the next line is added, so fine.txt is the same list without the line that is
    // refused.
    const QString fine = writeFile(QStringLiteral("fine.txt"), content);
    content += "8\t" + QByteArray(1000, '9') + "\n";
    const QString path = writeFile(QStringLiteral("long.txt"), content);

    ui->openAnswers << path;
    QCOMPARE(w->_FileOpen_Action(), false);
    QCOMPARE(watch.shown, QStringList());
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].contains(QDir::toNativeSeparators(path)), qPrintable(ui->messages[0]));
    QVERIFY2(ui->messages[0].contains(QStringLiteral("line 5")), qPrintable(ui->messages[0]));
    QCOMPARE(w->Listbox1->rowCount(), 1);
    QCOMPARE(row(0), before);
    QCOMPARE(w->windowTitle(), QStringLiteral("ll.txt[*]"));

    // A UTM list keeps only numbers: its long lines fit, as does the same
    // list without the long line.
    open(fine);
    QCOMPARE(w->Listbox1->rowCount(), 3);
    QCOMPARE(cell(2, 2).size(), 500);
    open(writeFile(QStringLiteral("utm.txt"), "Zone\tEastings\tNorthings\n-19\t406000\t6347000." + QByteArray(3000, '0') + "\n"));
    QCOMPARE(w->Listbox1->rowCount(), 1);
    QCOMPARE(cell(0, 3), QStringLiteral("-19"));
}

// ---- Saves -----------------------------------------------------------------

void TestFileCommands::saveUtmSkipsUncheckedRows()
{
    QByteArray content("Zone\tEastings\tNorthings\n");
    for (int i = 1; i <= 10; ++i)
        content += "-19\t" + QByteArray::number(400000 + i) + "\t6347000\n";
    open(writeFile(QStringLiteral("ten.txt"), content));
    // Rows count from 0 and the points from 1, so rows 1, 4 and 9 are points 2, 5 and 10, the ones
    // left out of the expected file below.
    for (int r : {1, 4, 9})
        toggleCheck(r);
    // Makes sure that the key press really cleared a check mark; otherwise the save would have
    // nothing to skip.
    QVERIFY(!w->Listbox1->cellCheck(4, 0));

    const QString out = dir->filePath(QStringLiteral("out.txt"));
    save(QStringLiteral("FileSaveUTM"), out);
    QCOMPARE(ui->saveDialogs, QStringList{"text/plain|Korvane conversion"});
    QCOMPARE(ui->messages, QStringList{"3" + skippedTail});

    QByteArray expected = "UTM Zone\tEastings\tNorthings" + eol;
    for (int i : {1, 3, 4, 6, 7, 8, 9})
        expected += "-19\t" + QByteArray::number(400000 + i) + "\t6347000" + eol;
    QCOMPARE(readAll(out), expected);

    // One row unchecked: the same words, the count alone changes.
    for (int r : {1, 4})
        toggleCheck(r);
    save(QStringLiteral("FileSaveUTM"), out);
    QCOMPARE(ui->messages.last(), "1" + skippedTail);
}

void TestFileCommands::saveReadsBack_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<int>>("sameColumns");  // cell texts that survive the round trip
    QTest::addRow("Save Long-Latitude") << "FileSaveLongLatitude" << QByteArray("Longitude\tLatitude")
                                        << "LL" << QList<int>{1, 2, 3, 4, 5};
    // Save UTM writes no longitude or latitude. After the read back they are computed from rounded
    // eastings and northings, so their texts may differ from the original and are checked as
    // values instead.
    QTest::addRow("Save UTM") << "FileSaveUTM" << QByteArray("UTM Zone\tEastings\tNorthings") << "UTM"
                              << QList<int>{3, 4, 5};
    QTest::addRow("Save Table") << "FileSaveTable"
                                << QByteArray("Longitude\tLatitude\tUTM Zone\tEastings\tNorthings")
                                << "LL" << QList<int>{1, 2, 3, 4, 5};
}

void TestFileCommands::saveReadsBack()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, header);
    QFETCH(QList<int>, sameColumns);
    open(writeFile(QStringLiteral("in.txt"),
                   "Longitude\tLatitude\n-70.123456789\t-33.0\n 12.5\t0\n0.000001\t45.75\n"));
    QList<QStringList> before;
    for (int r = 0; r < 3; ++r)
        before << row(r);

    const QString out = dir->filePath(QStringLiteral("out.txt"));
    save(item, out);
    QVERIFY(readAll(out).startsWith(header + eol));
    QCOMPARE(ui->messages, QStringList());

    open(out);
    QTEST(QString::fromStdString(Korvane::DataAsEntered), "kind");
    QCOMPARE(w->Listbox1->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c : sameColumns)
            QCOMPARE(cell(r, c), before[r][c]);
        if (!sameColumns.contains(1))  // recomputed from the UTM columns
            checkComputed(r, false);
    }
}

// Polar rows are saved with "UPS N" or "UPS S" in their zone and come back
// from Save UTM and Save Table through File > Open, to 1e-9 degrees; lists
// written by hand may say "n", "ups s" and the like.
void TestFileCommands::polarRowsReadBack_data()
{
    QTest::addColumn<QString>("item");
    QTest::addRow("Save UTM") << "FileSaveUTM";
    QTest::addRow("Save Table") << "FileSaveTable";
}

void TestFileCommands::polarRowsReadBack()
{
    QFETCH(QString, item);
    // UTM reaches from 80 south to 84 north, so four of these points fall on the polar grid and
    // two do not. Longitude 180 is the same meridian as -180 and belongs to zone 1.
    const QList<std::pair<double, double>> points{
        {10, 86}, {100, -85}, {-179.5, 89.5}, {-70.123456789, -33}, {180, 10}, {45, -89.75}};
    QByteArray list = "Longitude\tLatitude\n";
    for (const auto &[lon, lat] : points)
        list += numberToText(lon).toUtf8() + '\t' + numberToText(lat).toUtf8() + '\n';
    open(writeFile(QStringLiteral("in.txt"), list));
    QCOMPARE(cell(0, 3), QStringLiteral("UPS N"));
    QCOMPARE(cell(1, 3), QStringLiteral("UPS S"));
    QCOMPARE(cell(2, 3), QStringLiteral("UPS N"));
    QCOMPARE(cell(3, 3), QStringLiteral("-19"));
    QCOMPARE(cell(4, 3), QStringLiteral("1"));
    QCOMPARE(cell(5, 3), QStringLiteral("UPS S"));

    const QString out = dir->filePath(QStringLiteral("out.txt"));
    save(item, out);
    QVERIFY(readAll(out).contains("UPS N\t2077146.40315\t1562481.00635"));
    open(out);
    QCOMPARE(w->Listbox1->rowCount(), points.size());
    for (int r = 0; r < points.size(); ++r) {
        const auto [lon, lat] = points[r];
        const double backLon = textToNumber(cell(r, 1)), backLat = textToNumber(cell(r, 2));
        // std::remainder makes 180 and -180 equal: their difference of 360 becomes 0. The factor
        // cos(latitude) turns the difference into a distance, since a degree of longitude shrinks
        // towards the pole; at latitude 89.5 it is about 0.0087.
        QVERIFY2(std::abs(backLat - lat) < 1e-9
                     && std::abs(std::remainder(backLon - lon, 360.0)) * std::cos(lat * M_PI / 180)
                         < 1e-9,
                 qPrintable(row(r).join(u' ')));
    }
    QCOMPARE(ui->messages, QStringList());

    // By hand: GeoConvert's "n" and "s", any case, with or without the space.
    open(writeFile(QStringLiteral("hand.txt"),
                   "UTM Zone\tEastings\tNorthings\nn\t2077146.40315\t1562481.00635\n"
                   "ups s\t2077146.40315\t2437518.99365\nUPSN\t2000000\t2000000\n"));
    QCOMPARE(textToNumber(cell(0, 2)), 86.0);
    QVERIFY(std::abs(textToNumber(cell(0, 1)) - 10) < 1e-9);
    QVERIFY(std::abs(textToNumber(cell(1, 2)) + 86) < 1e-9);
    QVERIFY(std::abs(textToNumber(cell(1, 1)) - 10) < 1e-9);
    QVERIFY(std::abs(textToNumber(cell(2, 2)) - 90) < 1e-12);
    QCOMPARE(ui->messages, QStringList());
}

void TestFileCommands::saveParsedFileTable()
{
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    Listbox *parsed = w->Listbox2;
    parsed->setColumnCount(4);
    const QList<QStringList> rows{{"1", "Name", "X", ""}, {"2", "Caf\u00e9", "-70", "-33"},
                                  {"3", "", "", "tail"}};
    for (int r = 0; r < rows.size(); ++r) {
        parsed->addRow();
        for (int c = 0; c < 4; ++c)
            parsed->setCell(r, c, rows[r][c]);
        // Row 1 is unchecked, yet it is expected in the file and no skip message follows: check
        // marks do not filter the parsed table.
        parsed->setCellCheck(r, 0, r != 1);
    }
    QTest::mouseClick(w->TabPanel1->tabBar(), Qt::LeftButton, {},
                      w->TabPanel1->tabBar()->tabRect(1).center());
    QCOMPARE(w->TabPanel1->currentIndex(), 1);

    // Column 0, the row number, is not written, while empty cells keep their tabs: the first row
    // ends in one and the last begins with two.
    const QByteArray expected = "Name\tX\t" + eol + QString::fromUtf8("Caf\u00e9\t-70\t-33").toUtf8()
                                + eol + "\t\ttail" + eol;
    // While the parsed table is shown, the three save commands write the same content, without a
    // heading of their own.
    for (const QString item : {"FileSaveTable", "FileSaveUTM", "FileSaveLongLatitude"}) {
        const QString out = dir->filePath(item + ".txt");
        save(item, out);
        QCOMPARE(readAll(out), expected);
    }
    QCOMPARE(ui->messages, QStringList());
}

void TestFileCommands::saveEntryTableWhenParsedFileIsNotShown_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("parsedRows");
    // The parsed table is saved when its tab is in front and it has rows. Each case here lacks one
    // of the two, so the entry table is written.
    QTest::addRow("Parsed File tab, empty table") << 1 << false;
    QTest::addRow("Zone Map tab") << 2 << true;
}

void TestFileCommands::saveEntryTableWhenParsedFileIsNotShown()
{
    QFETCH(int, tab);
    QFETCH(bool, parsedRows);
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    if (parsedRows) {
        w->Listbox2->addRow();
        w->Listbox2->setCell(0, 1, QStringLiteral("parsed"));
    }
    w->TabPanel1->setCurrentIndex(tab);

    const QString out = dir->filePath(QStringLiteral("out.txt"));
    save(QStringLiteral("FileSaveLongLatitude"), out);
    QCOMPARE(readAll(out), "Longitude\tLatitude" + eol + "-70\t-33" + eol);
}

void TestFileCommands::saveUnwritableTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("folder that does not exist") << "nowhere/out.txt";
    QTest::addRow("an existing folder") << "folder";
}

void TestFileCommands::saveUnwritableTarget()
{
    QFETCH(QString, name);
    QDir folder(dir->path());
    QVERIFY(folder.mkdir(QStringLiteral("folder")));
    // A file inside the folder, so that a save which replaced the folder would be noticed.
    writeFile(QStringLiteral("folder/kept.txt"), "kept");
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    toggleCheck(0);  // a skip message must not follow a failed save
    const QStringList filesBefore = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString target = dir->filePath(name);
    save(QStringLiteral("FileSaveTable"), target);
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].contains(QDir::toNativeSeparators(target)), qPrintable(ui->messages[0]));
    // Neither the target nor a temporary file may be left behind by the failed save.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    QCOMPARE(readAll(dir->filePath(QStringLiteral("folder/kept.txt"))), QByteArray("kept"));
}

void TestFileCommands::saveUnderFileSizeLimit_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("parsedFile");
    QTest::addRow("Save Table") << "FileSaveTable" << false;
    QTest::addRow("Save UTM") << "FileSaveUTM" << false;
    QTest::addRow("Save Long-Latitude") << "FileSaveLongLatitude" << false;
    QTest::addRow("Parsed File tab") << "FileSaveTable" << true;
}

// A full disk as a file size limit: the save must fail loudly and leave the
// old file byte for byte.
void TestFileCommands::saveUnderFileSizeLimit()
{
    QFETCH(QString, item);
    QFETCH(bool, parsedFile);
    QByteArray content("Longitude\tLatitude\n");
    // Each line has at least 12 bytes, so the list takes over 240,000 bytes, well past the limit
    // of 64 KiB set below.
    for (int i = 0; i < 20000; ++i)
        content += "-70." + QByteArray::number(i) + "\t-33." + QByteArray::number(i) + "\n";
    open(writeFile(QStringLiteral("big.txt"), content));
    QCOMPARE(w->Listbox1->rowCount(), 20000);
    // This unchecks a row of the entry table, also in the case that saves the parsed table.
    toggleCheck(5);  // a skip message must not follow a failed save
    if (parsedFile) {
        Listbox *parsed = w->Listbox2;
        parsed->setColumnCount(3);
        for (int r = 0; r < 20000; ++r) {
            parsed->addRow();
            parsed->setCell(r, 1, QStringLiteral("parsed row %1").arg(r));
            parsed->setCell(r, 2, QStringLiteral("-70.%1").arg(r));
        }
        w->TabPanel1->setCurrentIndex(1);
    }
    const QByteArray old("old contents\n");
    const QString out = writeFile(QStringLiteral("out.txt"), old);
    const QStringList filesBefore = QDir(dir->path()).entryList(QDir::Files);

    {
        // The inner block bounds the limit: it is lifted before the checks and before the second
        // save.
        const FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.set());
        save(item, out);
    }

    QCOMPARE(ui->messages.size(), 1);
    const QString &message = ui->messages[0];
    QVERIFY2(message.contains(QDir::toNativeSeparators(out)), qPrintable(message));
    // EFBIG is the system's error for writing past a file size limit. Its text has to reach the
    // user, not just the fact that the save failed.
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    QCOMPARE(readAll(out), old);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), filesBefore);  // no partial copy left

    // Without the limit the same save goes through.
    save(item, out);
    // The second save adds the message about the unchecked row when the entry table is written.
    // The parsed table reports no skipped rows, so the count stays at 1.
    QCOMPARE(ui->messages.size(), parsedFile ? 1 : 2);
    QVERIFY(readAll(out).size() > 64 * 1024);
}

// A named pipe is written into, not replaced by a file its reader never sees;
// a symbolic link is written through and its target keeps its permissions.
void TestFileCommands::saveIntoPipeAndThroughLink()
{
    open(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n-70\t-33\n"));
    const QByteArray saved = "Longitude\tLatitude\n-70\t-33\n";

    const QString fifo = dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a pipe for writing waits until someone opens it for reading, and the save runs on
    // this thread, so the reader needs a thread of its own.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    save(QStringLiteral("FileSaveLongLatitude"), fifo);
    // `received` belongs to the reader until this join; reading it earlier would be a data race.
    reader.join();
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(received, saved);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));

    const QString target = writeFile(QStringLiteral("target.txt"), "old contents\n");
    // QFile::permissions() reports the User flags of the current user along with the Owner flags,
    // and here both are the same person. The value compared at the end therefore has to contain
    // both sets.
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadUser | QFileDevice::WriteUser
                                          | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(target, mode));
    const QString link = dir->filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(target, link));
    save(QStringLiteral("FileSaveLongLatitude"), link);
    QCOMPARE(ui->messages, QStringList());
    // The link must still be a link. Had it been replaced by a file, the target would also have
    // kept its old contents.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), saved);
    QCOMPARE(QFile::permissions(target), mode);
}

// ---- File > New ------------------------------------------------------------

void TestFileCommands::newTable_data()
{
    QTest::addColumn<bool>("geographic");
    QTest::addColumn<int>("editedColumn");
    // The new row opens for typing in the first column of the entry mode: longitude for
    // Geographic, zone for UTM.
    QTest::addRow("entered Geographic") << true << 1;
    QTest::addRow("entered UTM") << false << 3;
}

void TestFileCommands::newTable()
{
    QFETCH(bool, geographic);
    QFETCH(int, editedColumn);
    QByteArray content("Longitude\tLatitude\n");
    for (int i = 0; i < 50; ++i)
        content += QByteArray::number(i) + "\t1\n";
    open(writeFile(QStringLiteral("fifty.txt"), content));
    QCOMPARE(w->Listbox1->rowCount(), 50);
    // Chosen after the read, because reading a geographic list switches the mode to Geographic.
    QTest::mouseClick(geographic ? w->RadioButton1 : w->RadioButton2, Qt::LeftButton);
    Korvane::FixedUTMZone = true;
    w->menuBar1()->setChecked(QStringLiteral("UTMZoneFixed"), true);
    w->menuBar1()->setChecked(QStringLiteral("UTMZoneVariable"), false);
    // A zone left over from fixed-zone mode; File > New has to set it back to 0.
    Korvane::utmZone[1] = 33;

    // The prompt proposes WGS 84 (in force); the user picks International 1924.
    QString proposed;
    answer<SelectDatumDialog>([&proposed](SelectDatumDialog *d) {
        proposed = d->PopupMenu1->currentText();
        d->PopupMenu1->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(d->PopupMenu1, Qt::Key_Down);
        QTest::keyClick(d, Qt::Key_Return);
    });
    trigger(QStringLiteral("FileNew"));

    QCOMPARE(proposed, QStringLiteral("WGS 84"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 3);
    QCOMPARE(Korvane::a, 6378388.0);
    QCOMPARE(w->Listbox1->rowCount(), 1);
    // The number of a new table's row is "1" without padding, unlike the "  1" that a file read
    // gives.
    QCOMPARE(row(0), (QStringList{"1", "", "", "", "", ""}));
    QVERIFY(w->Listbox1->cellCheck(0, 0));
    QCOMPARE(Korvane::npts, 1);
    QCOMPARE(Korvane::utmZone[1], 0);
    QCOMPARE(Korvane::FixedUTMZone, false);
    QVERIFY(w->menuBar1()->isChecked(QStringLiteral("UTMZoneVariable")));
    QVERIFY(!w->menuBar1()->isChecked(QStringLiteral("UTMZoneFixed")));
    QCOMPARE(w->windowTitle(), QStringLiteral("Untitled[*]"));
    // The input kind is "LL" after File > New in both entry modes, while the radio buttons keep
    // the user's choice.
    QCOMPARE(QString::fromStdString(Korvane::DataAsEntered), QStringLiteral("LL"));
    QCOMPARE(w->RadioButton1->isChecked(), geographic);
    QVERIFY(w->Listbox1->cellEditor());
    QCOMPARE(w->Listbox1->currentIndex().row(), 0);
    QCOMPARE(w->Listbox1->currentIndex().column(), editedColumn);

    // The untyped row saves as empty fields.
    const QString out = dir->filePath(QStringLiteral("new.txt"));
    // The save runs while the cell editor is still open. Five empty fields make four tabs.
    save(QStringLiteral("FileSaveTable"), out);
    QCOMPARE(readAll(out), "Longitude\tLatitude\tUTM Zone\tEastings\tNorthings" + eol + "\t\t\t\t" + eol);
}

// Provides main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
