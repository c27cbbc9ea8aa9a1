// File > Import Data Table used as a user would: the file chosen in a scripted
// open dialog, the import window driven with keys and clicks, "Okay" or
// "Cancel", and the Parsed File table checked afterwards.
#include "App.h"
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "ParseTextFileWindow.h"
#include "Window1.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "NumberText.h"

#include <GeographicLib/UTMUPS.hpp>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <unistd.h>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Compared with the shown messages character for character. The UTM tests append the row list
// themselves, so a zone refused in rows 1 and 2 is expected as this text followed by " (2 rows: 1,
// 2)".
const QString invalidZone = QStringLiteral("Invalid grid zone format");
const QString unableToTranslate = QStringLiteral("Unable to translate UTM to LL");
const QString tooWide = QStringLiteral(
    "Your text file has > 60 columns of data. You will only be able to import data from the "
    "first 60 columns.");

using Steps = std::function<void(ParseTextFileWindow *)>;

// Gives the entries in popup order, so one QCOMPARE against a list checks texts, order and count
// together.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Both ends are included: numbers(1, 60) gives 60 texts, "1" to "60". A `from` above `to` gives an
// empty list.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// Picks an item of a popup as a user does from the keyboard.
void pick(QComboBox *box, const QString &text)
{
    // Home puts a popup that has no choice yet (index -1) on its first entry, so the Down keys
    // start from a known place. For "2" in N/A, 1, 2, 3 that is Home and then two Downs. The loop
    // is bounded by the entry count, so a text that is not in the popup ends in a failed
    // comparison instead of endless key presses. That failure leaves only this function; the
    // caller's steps go on.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), text);
}

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // The old text is selected, so typed characters replace it. Typing an empty string would send
    // no key at all and leave the old text standing, so clearing the field takes a Delete.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

// `row` counts from 0 while the preview numbers its lines from 1: toggleCheck(table, 2) flips the
// line shown as 3. The check box sits in column 0, so that cell has to be current before Space is
// sent. Calling it twice puts the check back.
void toggleCheck(Listbox *table, int row)
{
    table->setFocus();
    table->setCurrentIndex(table->model()->index(row, 0));
    QTest::keyClick(table, Qt::Key_Space);
}

// The usual choices, made in the window's controls; an empty text leaves a
// control alone.
struct Choose {
    // A pointer and not a QString, because null and "" differ here: null leaves the preset "2" in
    // the field, while "" clears the field, which is an input the tests try. An initializer of {}
    // gives null.
    const char *firstRow = nullptr;  // typed into "First row with data" when set
    // Only "UTM" is acted on; another text would leave the window on its preset "Latitude &
    // Longitude".
    QString kind = {};  // "UTM" or empty
    QString p = {};
    QString q = {};
    QString zoneColumn = {};
    QString typedZone = {};

    // Makes a Choose usable directly as the `steps` of import(). The kind is picked first because
    // the zone popup and the zone field are hidden until UTM is chosen. The typed zone comes last,
    // after the popup may have been set to "N/A".
    void operator()(ParseTextFileWindow *w) const
    {
        if (kind == QStringLiteral("UTM"))
            pick(w->PopupMenu1, QStringLiteral("UTM"));
        if (firstRow)
            typeInto(w->TextField1, QString::fromUtf8(firstRow));
        if (!p.isEmpty())
            pick(w->PopupMenu2, p);
        if (!q.isEmpty())
            pick(w->PopupMenu3, q);
        if (!zoneColumn.isEmpty())
            pick(w->PopupMenu7, zoneColumn);
        if (!typedZone.isEmpty())
            typeInto(w->TextField2, typedZone);
    }
};

} // namespace

// Needed for Choose to travel through QTest::addColumn and QFETCH, which store values as Qt meta
// types. The macro has to stand at global scope, outside the unnamed namespace that holds the
// struct.
Q_DECLARE_METATYPE(Choose)

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowDesign();
    void anchorsFollowTheWindow();
    void previewOfNameLonLat();
    void previewSplitting_data();
    void previewSplitting();
    void tooManyColumns();
    void coordinateKindCaptions();
    void rowStriping();

    void okayGeographic_data();
    void okayGeographic();
    void okayValues();
    void okayUtm_data();
    void okayUtm();
    void okaySkipsRows();
    void okayFixedZone();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void unreadableFile_data();
    void unreadableFile();
    void badInput_data();
    void badInput();
    void headingsClearedBetweenImports();
    void datumChangeLeavesTableAlone();
    void saveParsedFileTable();
    void windowDataTable();
    void encodings();

    void spreadsheetCsv();
    void semicolonDecimalComma();
    void dmsColumns();
    void cellOverALineBreak();
    void utmZoneLetters();
    void polarRowsKeepTheirZone();
    void okayWaitsForTheColumns();
    void openDialogOffersTables();

private:
    // Returns the full path inside this test's temporary folder. The file lives until cleanup()
    // drops that folder, and a second call with the same name overwrites the first.
    QString writeFile(const QString &name, const QByteArray &content);
    // Chooses File > Import Data Table with `path` in the open dialog; `steps`
    // run in the import window, then `finish` ends it (Okay by default). Where
    // no window must open, nothing waits for one.
    bool import(const QString &path, const Steps &steps = {}, const Steps &finish = {},
                bool windowExpected = true);
    // The first cell is the row number, which is why callers interested in the file's own cells
    // take mid(1).
    QStringList parsedRow(int row) const;
    QStringList headings() const;
    void checkGeographic(int row, int lonColumn, int latColumn, int base) const;
    void checkPoint(int row, double longitude, double latitude, int base) const;
    void checkUtm(int row, int zoneColumn, int base) const;

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<App> app;
    // Points into `app` and is not owned: valid from init() until cleanup() destroys the App.
    Window1 *w = nullptr;
    // Counts the import windows in which the scripted steps were started, not the calls of
    // import(). An import that ends before its window opens leaves it unchanged.
    int windowsShown = 0;
    // Goes up by one at the end of each test. A window callback remembers the value it was made
    // under, and so can tell that its own test is over.
    int generation = 0;
    std::optional<KorvaneStateGuard> m_state;
};

void TestImport::init()
{
    // The guard is made before the Korvane globals are assigned below, and cleanup() destroys it
    // last, so its lifetime spans the changes a test makes to them. Those globals are not part of
    // the App: a new App alone would not give the next test the same start.
    m_state.emplace();
    Korvane::selectDatum(0);
    Korvane::FixedUTMZone = false;
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUiServices>();
    app = std::make_unique<App>();
    w = &app->window();
    windowsShown = 0;
}

void TestImport::cleanup()
{
    // Raised before anything is torn down. A callback whose window never came would otherwise run
    // in a later test, using lambdas that hold references to locals of a function that has
    // returned.
    ++generation;
    // Torn down in the reverse order of init(): the App goes while the scripted dialogs and the
    // folder with its files still exist.
    app.reset();
    w = nullptr;
    ui.reset();
    dir.reset();
    m_state.reset();
}

QString TestImport::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // write() returns -1 on an error and a smaller count on a short write, and both differ from
    // the size asked for. qFatal ends the whole run, since a test on a half-written file would
    // prove nothing. The file is flushed and closed when `file` goes out of scope, before the path
    // is used.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

bool TestImport::import(const QString &path, const Steps &steps, const Steps &finish,
                        bool windowExpected)
{
    // Each call queues one answer for one open dialog. Calling the menu action with nothing queued
    // acts as a cancelled dialog, which two tests below make use of.
    ui->openAnswers << path;
    // Copied into the callback by value, while `generation` is read through `this` when the
    // callback runs. The two are equal only as long as the same test is running.
    const int mine = generation;
    // Registered before the menu item is invoked, because invoke() returns only after the modal
    // window has closed; afterwards there would be no window left to drive. With windowExpected
    // false nothing is registered, so no callback is left waiting for a later window.
    if (windowExpected)
        whenModal<ParseTextFileWindow>([=, this](ParseTextFileWindow *window) {
            if (mine != generation)
                return;
            ++windowsShown;
            // A QCOMPARE that fails inside `steps` returns from that lambda alone, so `finish` is
            // still carried out. Tests that must know their steps reached the end set a `checked`
            // flag on the last line.
            if (steps)
                steps(window);
            if (finish)
                finish(window);
            else
                QTest::mouseClick(window->PushButton1, Qt::LeftButton);
            // A step that failed leaves the window open: close it so the test ends.
            if (ParseTextFileWindow::existing())
                ParseTextFileWindow::existing()->reject();
        });
    QAction *action = w->menuBar1()->item(QStringLiteral("FileImportDataTable"));
    // A disabled item could not be chosen by a user, so the import counts as refused. The callback
    // registered above then stays pending, which is the case the generation check handles.
    if (!action || !action->isEnabled())
        return false;
    // As choosing the item does, with the handler's answer.
    return w->menuBar1()->invoke(QStringLiteral("FileImportDataTable"));
}

QStringList TestImport::parsedRow(int row) const
{
    QStringList cells;
    for (int c = 0; c < w->Listbox2->columnCount(); ++c)
        cells << w->Listbox2->cell(row, c);
    return cells;
}

QStringList TestImport::headings() const
{
    QStringList out;
    for (int c = 0; c < w->Listbox2->columnCount(); ++c)
        out << w->Listbox2->heading(c);
    return out;
}

// Easting, northing and signed zone at base, base + 1, base + 2, checked
// against GeographicLib on WGS 84.
void TestImport::checkGeographic(int row, int lonColumn, int latColumn, int base) const
{
    // Reads the degrees back from the table, so it proves that the computed cells fit the shown
    // coordinates, not that the coordinates were read correctly from the file. Tests on unusual
    // number formats call checkPoint with literal degrees instead.
    checkPoint(row, textToNumber(w->Listbox2->cell(row, lonColumn)),
               textToNumber(w->Listbox2->cell(row, latColumn)), base);
}

// Takes longitude first, like the table's columns, while GeographicLib takes latitude first: the
// swap in the Forward call is intended. `base` is the easting column.
void TestImport::checkPoint(int row, double longitude, double latitude, int base) const
{
    int zone;
    bool north;
    double x, y;
    GeographicLib::UTMUPS::Forward(latitude, longitude, zone, north, x, y);
    // The zone cell carries the hemisphere as its sign: longitude -70, latitude -33 lies in zone
    // 19 south and must read "-19". Latitude 0 is not below zero, so the equator keeps a plain
    // zone number.
    QCOMPARE(w->Listbox2->cell(row, base + 2), QString::number(latitude < 0 ? -zone : zone));
    // Eastings and northings are in metres, so the tolerance is one millimetre. It leaves room for
    // rounding in the cell's text but not for a different datum or zone.
    QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(row, base)) - x) < 1e-3,
             qPrintable(w->Listbox2->cell(row, base)));
    QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(row, base + 1)) - y) < 1e-3,
             qPrintable(w->Listbox2->cell(row, base + 1)));
}

// Longitude and latitude at base + 1 and base + 2 from the easting and
// northing just before `zoneColumn`'s block.
void TestImport::checkUtm(int row, int zoneColumn, int base) const
{
    // The sign is split off again for GeographicLib, which wants a zone number and a north flag.
    // `base` is the zone cell of the block: with base 4 the easting is read from column 2, the
    // northing from 3, and the results are compared with columns 5 and 6.
    const int zone = int(textToNumber(w->Listbox2->cell(row, zoneColumn)));
    double latitude, longitude;
    GeographicLib::UTMUPS::Reverse(std::abs(zone), zone >= 0,
                                   textToNumber(w->Listbox2->cell(row, base - 2)),
                                   textToNumber(w->Listbox2->cell(row, base - 1)), latitude,
                                   longitude);
    // In degrees: 1e-7 is about one centimetre on the ground.
    QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(row, base + 1)) - longitude) < 1e-7,
             qPrintable(w->Listbox2->cell(row, base + 1)));
    QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(row, base + 2)) - latitude) < 1e-7,
             qPrintable(w->Listbox2->cell(row, base + 2)));
}

// ---- The window ------------------------------------------------------------

void TestImport::windowDesign()
{
    const QString path = writeFile("a.txt", "Name\tLon\tLat\nA\t1\t2\n");
    // A failed comparison in the callback is recorded but leaves only the callback. The flag is
    // set on its last line, so testing it afterwards also catches steps that never ran or stopped
    // halfway.
    bool checked = false;
    QVERIFY(import(path, [&](ParseTextFileWindow *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Parse Text File"));
        QCOMPARE(d->size(), QSize(616, 395));
        QCOMPARE(d->minimumSize(), QSize(64, 64));
        QVERIFY(d->isModal());
        QVERIFY(d->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(d->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        // Frames are x, y, width and height in the window's coordinates. The comparison maps each
        // position to the window because a control inside the group box has a pos() relative to
        // that box, which would not match the list.
        const QList<std::pair<QWidget *, QRect>> design{
            {d->Label1, {20, 14, 576, 21}},     {d->Listbox1, {19, 40, 576, 173}},
            {d->Label10, {20, 227, 124, 20}},   {d->PopupMenu1, {160, 225, 144, 20}},
            {d->Label3, {385, 226, 126, 20}},   {d->TextField1, {516, 225, 80, 22}},
            {d->GroupBox1, {20, 258, 575, 85}}, {d->Label4, {28, 281, 113, 20}},
            {d->PopupMenu2, {147, 281, 80, 20}}, {d->Label5, {28, 309, 107, 20}},
            {d->PopupMenu3, {147, 309, 80, 20}}, {d->Label9, {259, 281, 70, 20}},
            {d->PopupMenu7, {334, 281, 80, 20}}, {d->Label11, {426, 282, 22, 20}},
            {d->TextField2, {460, 281, 115, 22}}, {d->PushButton2, {20, 355, 80, 20}},
            {d->PushButton1, {516, 355, 80, 20}}};
        for (const auto &[widget, rect] : design) {
            const QRect actual(widget->mapTo(d, QPoint(0, 0)), widget->size());
            QVERIFY2(actual == rect, qPrintable(widget->objectName()));
        }
        QCOMPARE(d->Label1->text(), QStringLiteral("The program does not recognize the format of "
                                                   "this text file, which has been parsed into "
                                                   "rows and columns."));
        QVERIFY(d->Label1->wordWrap());
        // Size 11, or smaller where our font would cut the text off.
        for (QLabel *label : {d->Label1, d->Label10}) {
            // The pixel size may drop from 11 to 9 but no further, and at the size chosen the
            // text, wrapped where the label wraps, must lie wholly inside the label.
            QVERIFY(label->font().pixelSize() <= 11 && label->font().pixelSize() >= 9);
            const QRect box(QPoint(), label->size());
            QVERIFY2(box.contains(label->fontMetrics().boundingRect(
                         box, label->wordWrap() ? int(Qt::TextWordWrap) : 0, label->text())),
                     qPrintable(label->objectName()));
        }
        QCOMPARE(d->Label10->text(), QStringLiteral("Locations in this file are"));
        QCOMPARE(d->Label3->text(), QStringLiteral("First row with data:"));
        // This caption and the next two carry a colon only as the window opens; once the kind of
        // coordinates has been changed they are expected without it, as coordinateKindCaptions()
        // checks.
        QCOMPARE(d->Label4->text(), QStringLiteral("Longitude:"));
        QCOMPARE(d->Label5->text(), QStringLiteral("Latitude:"));
        QCOMPARE(d->Label9->text(), QStringLiteral("UTM Zone:"));
        QCOMPARE(d->Label11->text(), QStringLiteral("or"));
        QCOMPARE(d->GroupBox1->title(), QStringLiteral("Assign Columns"));
        QVERIFY(d->GroupBox1->font().bold());
        // Widgets inherit their parent's font in Qt, so a bold group title would make the labels
        // inside it bold too unless they are set back.
        QVERIFY(!d->Label4->font().bold());
        QCOMPARE(d->TextField2->placeholderText(), QStringLiteral("enter UTM zone"));
        // Latitude and longitude is preset, and that kind has no use for a zone. The casts give
        // the mixed widget classes one type for the list.
        for (QWidget *hidden : {static_cast<QWidget *>(d->Label9), static_cast<QWidget *>(d->PopupMenu7),
                                static_cast<QWidget *>(d->Label11), static_cast<QWidget *>(d->TextField2)})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QCOMPARE(items(d->PopupMenu1), (QStringList{"Latitude & Longitude", "UTM"}));
        QCOMPARE(d->PopupMenu1->currentIndex(), 0);
        QCOMPARE(d->PushButton2->text(), QStringLiteral("Cancel"));
        QCOMPARE(d->PushButton1->text(), QStringLiteral("Okay"));
        QVERIFY(d->PushButton1->isDefault());
        QCOMPARE(d->Listbox1->heading(0), QStringLiteral("Row #"));
        QCOMPARE(d->Listbox1->columnType(0), Listbox::ColumnType::CheckBox);
        QCOMPARE(d->Listbox1->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Focus on "First row with data", its "2" selected: typing replaces it.
        QCOMPARE(d->focusWidget(), d->TextField1);
        QCOMPARE(d->TextField1->selectedText(), QStringLiteral("2"));
        QTest::keyClicks(d->TextField1, "5");
        QCOMPARE(d->TextField1->text(), QStringLiteral("5"));
        // Tab leaves the preview for the next control.
        d->Listbox1->setFocus();
        QTest::keyClick(d->Listbox1, Qt::Key_Tab);
        QCOMPARE(d->focusWidget(), d->PopupMenu1);
        checked = true;
    }, [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QVERIFY(checked);
}

void TestImport::anchorsFollowTheWindow()
{
    const QString path = writeFile("a.txt", "a,b\n");
    bool checked = false;
    QVERIFY(import(path, [&](ParseTextFileWindow *d) {
        // The design size is 616 by 395, so each frame below differs from the design by 0 or 100
        // in x, y, width and height. The preview keeps its top left corner and takes up the extra
        // space; the controls under it move down, and those at the right edge also move right.
        d->resize(716, 495);  // 100 wider and taller
        const auto at = [d](QWidget *widget) {
            return QRect(widget->mapTo(d, QPoint(0, 0)), widget->size());
        };
        QCOMPARE(at(d->Label1), QRect(20, 14, 676, 21));
        QCOMPARE(at(d->Listbox1), QRect(19, 40, 676, 273));
        QCOMPARE(at(d->Label10), QRect(20, 327, 124, 20));
        QCOMPARE(at(d->Label3), QRect(485, 326, 126, 20));
        QCOMPARE(at(d->TextField1), QRect(616, 325, 80, 22));
        QCOMPARE(at(d->GroupBox1), QRect(20, 358, 675, 85));
        QCOMPARE(at(d->PopupMenu2), QRect(147, 381, 80, 20));
        QCOMPARE(at(d->PushButton2), QRect(20, 455, 80, 20));
        QCOMPARE(at(d->PushButton1), QRect(616, 455, 80, 20));
        checked = true;
    }, [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QVERIFY(checked);
}

void TestImport::previewOfNameLonLat()
{
    const QString path = writeFile("a.txt", "Name\tLon\tLat\nA\t-70\t-33\nB\t10\t50\n");
    bool checked = false;
    QVERIFY(import(path, [&](ParseTextFileWindow *d) {
        // nFields counts the row number column as well: three columns in the file give 4.
        QCOMPARE(d->nFields, 4);
        Listbox *preview = d->Listbox1;
        QCOMPARE(preview->columnCount(), 4);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(preview->columnWidth(c), 80);
        // Entries are the file's column numbers, counted from 1, and equal the preview's column
        // indexes because index 0 holds the row number. Only the zone popup has "N/A" in front.
        QCOMPARE(items(d->PopupMenu2), (QStringList{"1", "2", "3"}));
        QCOMPARE(items(d->PopupMenu3), (QStringList{"1", "2", "3"}));
        QCOMPARE(items(d->PopupMenu7), (QStringList{"N/A", "1", "2", "3"}));
        for (QComboBox *box : {d->PopupMenu2, d->PopupMenu3, d->PopupMenu7}) {
            // Nothing is chosen in advance. An index of 0 would look like a choice of column 1
            // that the user never made.
            QCOMPARE(box->currentIndex(), -1);
            QCOMPARE(box->currentText(), QString());
        }
        QCOMPARE(preview->rowCount(), 3);
        // The header line is an ordinary row here, numbered 1 and checked. What counts as a header
        // is decided on Okay from "First row with data".
        const QList<QStringList> rows{{"1", "Name", "Lon", "Lat"}, {"2", "A", "-70", "-33"},
                                      {"3", "B", "10", "50"}};
        for (int r = 0; r < 3; ++r) {
            QVERIFY(preview->cellCheck(r, 0));
            for (int c = 0; c < 4; ++c)
                QCOMPARE(preview->cell(r, c), rows[r][c]);
        }
        checked = true;
    }, [](ParseTextFileWindow *d) { QTest::keyClick(d, Qt::Key_Escape); }));
    QVERIFY(checked);
}

void TestImport::previewSplitting_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("nFields");
    QTest::addColumn<QStringList>("rows");  // cells after the row number, joined by "|"
    // Two commas in a row and a comma at the end each stand for an empty field, so both lines have
    // three fields; the row number makes 4.
    QTest::addRow("comma keeps empty fields")
        << QByteArray("1,,3\n1,2,\n") << 4 << QStringList{"1||3", "1|2|"};
    // With spaces as the delimiter a run counts once, and spaces at the ends of the line make no
    // empty fields: two fields, so nFields is 3.
    QTest::addRow("runs of spaces")
        << QByteArray("  10.5   -33.2  \n") << 3 << QStringList{"10.5|-33.2"};
    // One delimiter holds for the whole file. The second line settles on the comma, so "a<tab>b"
    // is a single field whose tab is shown as a space, and its second cell is padded empty.
    QTest::addRow("last delimited line decides, tabs become spaces")
        << QByteArray("a\tb\n1,2\n") << 3 << QStringList{"a b|", "1|2"};
    // The empty line has to stay, or the numbers shown in the preview would no longer match the
    // lines of the file.
    QTest::addRow("empty lines are rows")
        << QByteArray("a,b\n\nc,d\n") << 3 << QStringList{"a|b", "|", "c|d"};
    QTest::addRow("fields trimmed")
        << QByteArray(" a , b \n") << 3 << QStringList{"a|b"};
    QTest::addRow("quoted comma belongs to the field")
        << QByteArray("\"x,1\",2\n") << 3 << QStringList{"x,1|2"};
    // If the comma were tried first, "-33,4" would break into two fields. The semicolon wins and
    // the decimal commas stay inside their cells.
    QTest::addRow("semicolons before commas")
        << QByteArray("A;-33,4;-70,6\n") << 4 << QStringList{"A|-33,4|-70,6"};
    // Three ways to end a line in one file: CR LF is one break and not two, a lone CR is a break,
    // and the last line needs no ending.
    QTest::addRow("CR LF and CR line ends")
        << QByteArray("a,b\r\nc,d\re,f") << 3 << QStringList{"a|b", "c|d", "e|f"};
}

void TestImport::previewSplitting()
{
    QFETCH(QByteArray, content);
    QFETCH(int, nFields);
    QFETCH(QStringList, rows);
    bool checked = false;
    QVERIFY(import(writeFile("t.txt", content), [&](ParseTextFileWindow *d) {
        QCOMPARE(d->nFields, nFields);
        QCOMPARE(d->Listbox1->rowCount(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells;
            // Starts at 1 because column 0 is the row number, which is compared separately.
            // Looping over the table's own column count makes an extra or absent column show up in
            // the joined text.
            for (int c = 1; c < d->Listbox1->columnCount(); ++c)
                cells << d->Listbox1->cell(r, c);
            QCOMPARE(cells.join(u'|'), rows[r]);
            QCOMPARE(d->Listbox1->cell(r, 0), QString::number(r + 1));
        }
        checked = true;
    }, [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QVERIFY(checked);
}

void TestImport::tooManyColumns()
{
    QByteArray line;
    for (int i = 1; i <= 75; ++i)
        line += (i > 1 ? "," : "") + QByteArray::number(i);
    const QString path = writeFile("wide.csv", line + "\n" + line + "\n");
    bool checked = false;
    QVERIFY(import(path, [&](ParseTextFileWindow *d) {
        // The warning is already recorded when the steps run, so the user is told before choosing
        // columns and not after Okay.
        QCOMPARE(ui->messages, QStringList{tooWide});
        // The 60 columns kept and the row number. Fields 61 to 75 are dropped from the preview and
        // the popups alike.
        QCOMPARE(d->nFields, 61);
        QCOMPARE(d->Listbox1->columnCount(), 61);
        QCOMPARE(items(d->PopupMenu2), numbers(1, 60));
        QCOMPARE(items(d->PopupMenu7), QStringList{"N/A"} + numbers(1, 60));
        QCOMPARE(d->Listbox1->cell(1, 60), QStringLiteral("60"));
        Choose{"1", {}, "1", "2"}(d);
        checked = true;
    }));
    QVERIFY(checked);
    // Okay goes on with the 60 columns: 61 + 3.
    QCOMPARE(w->Listbox2->columnCount(), 64);
    // Columns 1 and 2 are the coordinates and 3 to 5 the computed block, so a column of the file
    // from the third on moves right by three: the 60th lands at 63.
    QCOMPARE(w->Listbox2->cell(0, 63), QStringLiteral("60"));
}

void TestImport::coordinateKindCaptions()
{
    bool checked = false;
    QVERIFY(import(writeFile("a.txt", "a,b\n"), [&](ParseTextFileWindow *d) {
        // Goes to UTM and back in one window, so both directions of the change are seen, including
        // that the zone controls disappear again.
        pick(d->PopupMenu1, QStringLiteral("UTM"));
        QCOMPARE(d->Label4->text(), QStringLiteral("Eastings"));
        QCOMPARE(d->Label5->text(), QStringLiteral("Northings"));
        QCOMPARE(d->Label9->text(), QStringLiteral("UTM Zone"));
        for (QWidget *shown : {static_cast<QWidget *>(d->Label9), static_cast<QWidget *>(d->PopupMenu7),
                               static_cast<QWidget *>(d->Label11), static_cast<QWidget *>(d->TextField2)})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        pick(d->PopupMenu1, QStringLiteral("Latitude & Longitude"));
        QCOMPARE(d->Label4->text(), QStringLiteral("Longitude"));
        QCOMPARE(d->Label5->text(), QStringLiteral("Latitude"));
        for (QWidget *hidden : {static_cast<QWidget *>(d->Label9), static_cast<QWidget *>(d->PopupMenu7),
                                static_cast<QWidget *>(d->Label11), static_cast<QWidget *>(d->TextField2)})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        checked = true;
    }, [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QVERIFY(checked);
}

void TestImport::rowStriping()
{
    const auto colourOf = [](const std::function<bool(QPainter &, int, int, const QRect &)> &paint,
                             int row, int column) {
        // The image starts out black, which is neither of the two stripe colours, so a hook that
        // paints nothing cannot pass. The painter is ended before the pixel is read.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter g(&image);
        const bool drewItself = paint(g, row, column, QRect(0, 0, 4, 4));
        g.end();
        return std::pair{image.pixelColor(2, 2), drewItself};
    };
    const QColor blue(243, 246, 250);
    const QColor white(255, 255, 255);
    // The Parsed File table's hook and the preview's are one handler.
    for (int row : {0, 1, 2}) {
        // No import has run yet, so the hook is called for rows the table does not hold. The
        // column changes along with the row to show that only the row decides the colour; the hook
        // is expected to return false after painting the background.
        const auto [colour, drew] = colourOf(w->Listbox2->cellBackgroundPaint, row, row + 3);
        QCOMPARE(colour, row % 2 == 0 ? blue : white);
        QCOMPARE(drew, false);
    }
    bool checked = false;
    QVERIFY(import(writeFile("a.txt", "a,b\nc,d\ne,f\n"), [&](ParseTextFileWindow *d) {
        for (int row : {0, 1, 2})
            QCOMPARE(colourOf(d->Listbox1->cellBackgroundPaint, row, 1).first,
                     row % 2 == 0 ? blue : white);
        // And on screen.
        const QImage shot = d->Listbox1->viewport()->grab().toImage();
        // Sampled at the middle height of the first two rows. x 150 falls in the second column,
        // which spans 80 to 159, near its right end.
        const int h = d->Listbox1->rowHeight(0);
        QCOMPARE(shot.pixelColor(150, h / 2), blue);
        QCOMPARE(shot.pixelColor(150, h + h / 2), white);
        checked = true;
    }, [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QVERIFY(checked);
}

// ---- Okay ------------------------------------------------------------------

void TestImport::okayGeographic_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Choose>("choose");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("rows");  // cells joined by "|"; "*" computed
    QTest::addColumn<QStringList>("headings");
    // Positions in the result table, in the order row number, longitude, latitude, easting,
    // northing, zone.
    QTest::addColumn<QList<qint64>>("loc");

    const QByteArray nameLonLatElev("Name\tLon\tLat\tElev\nA\t-70\t-33\t5\nB\t10.50\t50\t6\n");
    const QStringList block{"Longitude", "Latitude", "Easting", "Northing", "Zone"};
    QTest::addRow("header, p 2 q 3")
        << nameLonLatElev << Choose{{}, {}, "2", "3"} << true
        << QStringList{"1|Name|Lon|Lat|Eastings|Northings|UTM Zone|Elev", "1|A|-70|-33|*|*|*|5",
                       "2|B|10.50|50|*|*|*|6"}
        << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
        << QList<qint64>{0, 2, 3, 4, 5, 6};
    // The file's order is swapped, header texts included: the result has the longitude first
    // whichever way round the two columns stand.
    QTest::addRow("latitude first: p 3 q 2")
        << QByteArray("Name\tLat\tLon\tElev\nA\t-33\t-70\t5\n") << Choose{{}, {}, "3", "2"}
        << true << QStringList{"1|Name|Lon|Lat|Eastings|Northings|UTM Zone|Elev", "1|A|-70|-33|*|*|*|5"}
        << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
        << QList<qint64>{0, 2, 3, 4, 5, 6};
    QTest::addRow("first row 1: no header, header line is data")
        << nameLonLatElev << Choose{"1", {}, "2", "3"} << false
        << QStringList{"0|Name|Lon|Lat||||Elev", "1|A|-70|-33|*|*|*|5", "2|B|10.50|50|*|*|*|6"}
        << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
        << QList<qint64>{0, 2, 3, 4, 5, 6};
    QTest::addRow("first row 3: two lines left out")
        << nameLonLatElev << Choose{"3", {}, "2", "3"} << false
        << QStringList{"0|B|10.50|50|*|*|*|6"}
        << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
        << QList<qint64>{0, 2, 3, 4, 5, 6};
    for (const char *junk : {"0", "-5", "abc", ""}) {
        QTest::addRow("first row \"%s\" reads as 1", junk)
            << nameLonLatElev << Choose{junk, {}, "2", "3"} << false
            << QStringList{"0|Name|Lon|Lat||||Elev", "1|A|-70|-33|*|*|*|5", "2|B|10.50|50|*|*|*|6"}
            << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
            << QList<qint64>{0, 2, 3, 4, 5, 6};
    }
    // Far beyond what an integer holds, so a plain conversion could turn it into some small or
    // negative row. The result is a table without rows that still has its headings and column
    // positions.
    QTest::addRow("first row 1e300: nothing left")
        << nameLonLatElev << Choose{"1e300", {}, "2", "3"} << false << QStringList()
        << QStringList{"Row", "", "Longitude", "Latitude", "Easting", "Northing", "Zone", ""}
        << QList<qint64>{0, 2, 3, 4, 5, 6};
    // The block follows the longitude's place: longitude 1, latitude 2, computed 3 to 5. "Name"
    // stood between the two coordinates in the file and now comes after the block, once, followed
    // by "Elev".
    QTest::addRow("not adjacent: p 1 q 3, column 2 kept once")
        << QByteArray("Lon,Name,Lat,Elev\n-70,A,-33,5\n") << Choose{{}, {}, "1", "3"} << true
        << QStringList{"1|Lon|Lat|Eastings|Northings|UTM Zone|Name|Elev", "1|-70|-33|*|*|*|A|5"}
        << QStringList{"Row", "Longitude", "Latitude", "Easting", "Northing", "Zone", "", ""}
        << QList<qint64>{0, 1, 2, 3, 4, 5};
}

void TestImport::okayGeographic()
{
    QFETCH(QByteArray, content);
    QFETCH(Choose, choose);
    QFETCH(bool, header);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, headings);
    QFETCH(QList<qint64>, loc);

    QVERIFY(import(writeFile("t.txt", content), choose));
    QCOMPARE(windowsShown, 1);
    // The window must be gone when the menu action returns, or the next import could meet the old
    // one.
    QCOMPARE(ParseTextFileWindow::existing(), nullptr);
    QCOMPARE(w->TabPanel1->currentIndex(), 1);
    QCOMPARE(w->hasHeaderLine, header);
    QCOMPARE(QList<qint64>(w->locColumns.begin(), w->locColumns.end()), loc);
    QCOMPARE(this->headings(), headings);
    QCOMPARE(w->Listbox2->rowCount(), rows.size());
    // The file's columns 80 wide, the computed ones wide enough for their numbers.
    const int computed = int(loc[3]);
    for (int c = 0; c < w->Listbox2->columnCount(); ++c) {
        if (c < computed || c > computed + 2) {
            QCOMPARE(w->Listbox2->columnWidth(c), 80);
            continue;
        }
        QVERIFY(w->Listbox2->columnWidth(c) >= 80);
        for (int r = 0; r < rows.size(); ++r)
            QVERIFY2(w->Listbox2->fontMetrics().horizontalAdvance(w->Listbox2->cell(r, c))
                         < w->Listbox2->columnWidth(c),
                     qPrintable(w->Listbox2->cell(r, c)));
    }
    // A header line taken as data is no point, and is told.
    QCOMPARE(ui->messages, rows.value(0).startsWith(QStringLiteral("0|Name"))
                               ? QStringList{"Not a coordinate (1 row: 0)"}
                               : QStringList());
    for (int r = 0; r < rows.size(); ++r) {
        // split() keeps empty parts, so "0|Name|Lon|Lat||||Elev" gives eight cells, three of them
        // expected to be empty. Only a "*" is left out of the comparison.
        const QStringList expected = rows[r].split(u'|');
        QCOMPARE(w->Listbox2->columnCount(), expected.size());
        const QStringList actual = parsedRow(r);
        for (int c = 0; c < expected.size(); ++c) {
            if (expected[c] != "*")
                QCOMPARE(actual[c], expected[c]);
        }
        QVERIFY(w->Listbox2->cellCheck(r, 0));
        // Rows marked with "*" are recomputed from their own longitude and latitude cells; a row
        // without one has no point to check.
        if (rows[r].contains(u'*'))
            checkGeographic(r, int(loc[1]), int(loc[2]), int(loc[3]));
    }
}

void TestImport::okayValues()
{
    // A word, a number with text after it or a latitude beyond the pole is no
    // point: its row keeps its cells, gets empty computed ones and is told
    // once. The equator counts as north.
    QVERIFY(import(writeFile("t.txt", "P,-70,-33\nQ,x,0\nR,10,0\nS,-70abc,-33\nT,10,91\n"),
                   Choose{"1", {}, "2", "3"}));
    QCOMPARE(w->Listbox2->rowCount(), 5);
    // Longitude -70 and latitude -33 fall in zone 19, negative for the south. The row at the
    // equator further down must show 32 without a sign.
    QCOMPARE(w->Listbox2->cell(0, 6), QStringLiteral("-19"));
    checkGeographic(0, 2, 3, 4);
    QCOMPARE(parsedRow(1), (QStringList{"1", "Q", "x", "0", "", "", ""}));
    QCOMPARE(w->Listbox2->cell(2, 6), QStringLiteral("32"));
    checkGeographic(2, 2, 3, 4);
    QCOMPARE(parsedRow(3), (QStringList{"3", "S", "-70abc", "-33", "", "", ""}));
    QCOMPARE(parsedRow(4), (QStringList{"4", "T", "10", "91", "", "", ""}));
    // Rows are named by the number in the table's first column, which starts at 0 here because
    // there is no header. One message covers the rows that share a reason, whatever lies between
    // them.
    QCOMPARE(ui->messages, (QStringList{"Not a coordinate (2 rows: 1, 3)",
                                        "No point has these coordinates (1 row: 4)"}));
}

void TestImport::okayUtm_data()
{
    // Longitude -75, latitude 40 in zone 18 (WGS 84).
    int zone;
    bool north;
    double x, y;
    // Longitude -75 is the central meridian of zone 18, so the easting is 500000. Using the
    // library keeps the expected northing out of the test's text.
    GeographicLib::UTMUPS::Forward(40, -75, zone, north, x, y);
    // Three decimals are millimetres. The rounding shifts the point by about 5e-9 degrees, well
    // inside the 1e-7 that is allowed later.
    const QByteArray e = QByteArray::number(x, 'f', 3);
    const QByteArray n = QByteArray::number(y, 'f', 3);

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Choose>("choose");
    QTest::addColumn<QStringList>("zones");  // zone cell of each row
    QTest::addColumn<QStringList>("messages");

    // The same easting and northing twice: only the sign of the zone tells the north row from the
    // south one, so a lost sign would give both rows the same latitude.
    QTest::addRow("zone column")
        << QByteArray("Zone,E,N\n18," + e + "," + n + "\n-18," + e + "," + n + "\n")
        << Choose{{}, "UTM", "2", "3", "1"} << QStringList{"18", "-18"} << QStringList();
    // "N/A" means that no column holds the zone, and the typed one then serves for the rows.
    // Without it the zone popup is simply left untouched, as in the next case.
    QTest::addRow("typed zone, N/A")
        << QByteArray("E,N\n" + e + "," + n + "\n") << Choose{{}, "UTM", "1", "2", "N/A", "33"}
        << QStringList{"33"} << QStringList();
    QTest::addRow("typed zone with a band letter, popup untouched")
        << QByteArray("E,N\n" + e + "," + n + "\n") << Choose{{}, "UTM", "1", "2", {}, "18T"}
        << QStringList{"18"} << QStringList();
    // A zone that is refused stays in its cell as the file wrote it. The second one has twenty
    // digits, too many for a 64-bit integer, and must be refused like 62 and not wrap round to
    // some valid zone.
    QTest::addRow("zone 62 and a huge zone, told once for both rows")
        << QByteArray("Z,E,N\n62," + e + "," + n + "\n99999999999999999999," + e + "," + n + "\n")
        << Choose{{}, "UTM", "2", "3", "1"} << QStringList{"62", "99999999999999999999"}
        << QStringList{invalidZone + " (2 rows: 1, 2)", unableToTranslate + " (2 rows: 1, 2)"};
    // An empty or fractional zone counts as an unreadable number and not as a zone out of range,
    // so the message is a different one and comes alone.
    QTest::addRow("empty and unreadable zone cells")
        << QByteArray("Z,E,N\n," + e + "," + n + "\n18.5," + e + "," + n + "\n")
        << Choose{{}, "UTM", "2", "3", "1"} << QStringList{"", "18.5"}
        << QStringList{"Not a coordinate (2 rows: 1, 2)"};
}

void TestImport::okayUtm()
{
    QFETCH(QByteArray, content);
    QFETCH(Choose, choose);
    QFETCH(QStringList, zones);
    QFETCH(QStringList, messages);

    QVERIFY(import(writeFile("u.txt", content), choose));
    QCOMPARE(ui->messages, messages);
    QCOMPARE(w->hasHeaderLine, true);
    // Easting column, and the start of the block easting, northing, zone, longitude, latitude.
    // Here the computed pair follows the given values, so the stored positions read 0, s + 3, s +
    // 4, s, s + 1, s + 2.
    const int s = int(w->locColumns[3]);
    QCOMPARE(QList<qint64>(w->locColumns.begin(), w->locColumns.end()),
             (QList<qint64>{0, s + 3, s + 4, s, s + 1, s + 2}));
    QCOMPARE(w->Listbox2->heading(s), QStringLiteral("Easting"));
    QCOMPARE(w->Listbox2->heading(s + 2), QStringLiteral("Zone"));
    QCOMPARE(w->Listbox2->heading(s + 4), QStringLiteral("Latitude"));
    QCOMPARE(w->Listbox2->cell(0, s + 2), QStringLiteral("UTM Zone"));
    QCOMPARE(w->Listbox2->cell(0, s + 3), QStringLiteral("Longitude"));
    QCOMPARE(w->Listbox2->cell(0, s + 4), QStringLiteral("Latitude"));
    QCOMPARE(w->Listbox2->rowCount(), zones.size() + 1);
    for (int r = 0; r < zones.size(); ++r) {
        QCOMPARE(w->Listbox2->cell(r + 1, s + 2), zones[r]);
        // In each case the data rows are either all accepted or all refused, so the expected
        // messages tell which check applies.
        if (messages.isEmpty()) {
            checkUtm(r + 1, s + 2, s + 2);
        } else {
            // A rejected zone gives no point at all: 0,0 is a real place.
            QCOMPARE(w->Listbox2->cell(r + 1, s + 3), QString());
            QCOMPARE(w->Listbox2->cell(r + 1, s + 4), QString());
        }
    }
    // The same easting in zone 33 lies near that zone's central meridian, 15 degrees east. This
    // shows that the typed zone was used.
    if (zones == QStringList{"33"}) {
        QVERIFY(std::abs(textToNumber(w->Listbox2->cell(1, s + 3)) - 15) < 5);
    } else if (zones.size() == 2 && messages.isEmpty()) {
        // The full circle: the first row must come back to longitude -75 and latitude 40, from
        // which the file was made, and the second must lie south of the equator.
        QVERIFY(std::abs(textToNumber(w->Listbox2->cell(1, s + 3)) + 75) < 1e-7);
        QVERIFY(std::abs(textToNumber(w->Listbox2->cell(1, s + 4)) - 40) < 1e-7);
        QVERIFY(textToNumber(w->Listbox2->cell(2, s + 4)) < 0);
    }
}

void TestImport::okaySkipsRows()
{
    // Row 3 unchecked in the preview, row 4 without a longitude: the rows
    // after them close up.
    const QString path = writeFile("t.txt", "Name,Lon,Lat\nA,1,2\nB,3,4\nC,,6\nD,7,8\n");
    QVERIFY(import(path, [](ParseTextFileWindow *d) {
        // Index 2 is the third line of the file, "B".
        toggleCheck(d->Listbox1, 2);
        QVERIFY(!d->Listbox1->cellCheck(2, 0));
        // The header row is taken even when unchecked.
        toggleCheck(d->Listbox1, 0);
        Choose{{}, {}, "2", "3"}(d);
    }));
    // Header, A and D. D is the fifth line of the file but gets number 2: row numbers count what
    // was taken over, not the file's lines.
    QCOMPARE(w->Listbox2->rowCount(), 3);
    QCOMPARE(w->Listbox2->cell(0, 1), QStringLiteral("Name"));
    QCOMPARE(w->Listbox2->cell(1, 0), QStringLiteral("1"));
    QCOMPARE(w->Listbox2->cell(1, 1), QStringLiteral("A"));
    QCOMPARE(w->Listbox2->cell(2, 0), QStringLiteral("2"));
    QCOMPARE(w->Listbox2->cell(2, 1), QStringLiteral("D"));
    for (int r = 0; r < 3; ++r)
        QVERIFY(w->Listbox2->cellCheck(r, 0));
}

void TestImport::okayFixedZone()
{
    // In fixed-zone mode the rows go into the fixed zone, signed by latitude,
    // and the module's zone stays as it was.
    Korvane::FixedUTMZone = true;
    // The middle number, 18, is the zone the rows are expected to go into.
    Korvane::utmZone = {0, 18, 15};
    // Longitude -71.5 belongs to zone 19 by itself, so its "-18" can only come from the fixed
    // zone. -75 lies in 18 anyway and shows the northern sign.
    QVERIFY(import(writeFile("t.txt", "-71.5,-33\n-75,40\n"), Choose{"1", {}, "1", "2"}));
    QCOMPARE(w->Listbox2->cell(0, 5), QStringLiteral("-18"));
    QCOMPARE(w->Listbox2->cell(1, 5), QStringLiteral("18"));
    for (int r = 0; r < 2; ++r) {
        bool north;
        int zone;
        double x, y;
        // The last argument forces zone 18. checkPoint() cannot be used here because it lets the
        // library choose the standard zone, which is 19 for the first row.
        GeographicLib::UTMUPS::Forward(textToNumber(w->Listbox2->cell(r, 2)),
                                       textToNumber(w->Listbox2->cell(r, 1)), zone, north, x, y, 18);
        QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(r, 3)) - x) < 1e-3,
                 qPrintable(w->Listbox2->cell(r, 3) + " " + QString::number(x, 'f', 4)));
        QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(r, 4)) - y) < 1e-3,
                 qPrintable(w->Listbox2->cell(r, 4) + " " + QString::number(y, 'f', 4)));
    }
    QCOMPARE(Korvane::utmZone, (Korvane::ZoneArray{0, 18, 15}));
}

void TestImport::cancelChangesNothing_data()
{
    QTest::addColumn<int>("how");
    QTest::addRow("Cancel") << 0;
    QTest::addRow("Escape") << 1;
    QTest::addRow("close button") << 2;
}

void TestImport::cancelChangesNothing()
{
    QFETCH(int, how);
    QVERIFY(import(writeFile("t.txt", "A,1,2\n"), Choose{"1", {}, "2", "3"}));
    const QStringList before = parsedRow(0);
    const auto loc = w->locColumns;
    // Back to the first tab, so that a jump to the Parsed File tab would be noticed after the
    // cancelled import.
    w->TabPanel1->setCurrentIndex(0);

    // Choices differ from the first import in kind, columns and header, and they are complete
    // enough for Okay. Had any of them been written to the main window before Okay, the
    // comparisons below would fail.
    QVERIFY(import(writeFile("u.txt", "X,Y,Z,W\n5,6,7,8\n"), Choose{{}, "UTM", "3", "4", "1"},
                   [how](ParseTextFileWindow *d) {
                       if (how == 0)
                           QTest::mouseClick(d->PushButton2, Qt::LeftButton);
                       else if (how == 1)
                           QTest::keyClick(d->TextField1, Qt::Key_Escape);
                       else
                           d->close();
                   }));
    QCOMPARE(windowsShown, 2);
    QCOMPARE(ParseTextFileWindow::existing(), nullptr);
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
    QCOMPARE(w->Listbox2->rowCount(), 1);
    QCOMPARE(parsedRow(0), before);
    QCOMPARE(w->locColumns, loc);
    QCOMPARE(w->hasHeaderLine, false);

    // Cancelling the open dialog: no window at all.
    QCOMPARE(w->_FileImportDataTable_Action(), false);
    QCOMPARE(windowsShown, 2);
    QCOMPARE(parsedRow(0), before);
}

void TestImport::unreadableFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addRow("gone") << "gone";
    QTest::addRow("a folder") << "folder";
    // Root may read a file whatever its permissions say, so under that user the import would
    // succeed and the case would fail for no good reason.
    if (::geteuid() != 0)
        QTest::addRow("no permission") << "noperm";
}

void TestImport::unreadableFile()
{
    QFETCH(QString, what);
    QVERIFY(import(writeFile("t.txt", "A,1,2\n"), Choose{"1", {}, "2", "3"}));
    const QStringList before = parsedRow(0);
    // The import before may not be counted: what follows expects exactly one message from the
    // failed attempt.
    ui->messages.clear();

    QString path = dir->filePath(QStringLiteral("missing.txt"));
    if (what == "folder") {
        path = dir->filePath(QStringLiteral("sub"));
        QVERIFY(QDir().mkdir(path));
    } else if (what == "noperm") {
        path = writeFile("secret.txt", "a,b\n");
        // Taking the read permission away still leaves the file removable, since deleting depends
        // on the folder.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // No window callback is registered, and the action must answer false. windowsShown stays at 1
    // from the first import.
    QCOMPARE(import(path, {}, {}, false), false);
    QCOMPARE(windowsShown, 1);
    QVERIFY(!ParseTextFileWindow::existing());
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].contains(QDir::toNativeSeparators(path)), qPrintable(ui->messages[0]));
    QCOMPARE(parsedRow(0), before);
}

void TestImport::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("nFields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("messages");

    // Hands back the bytes of a stored test file; badInput() writes them to the temporary folder
    // again, so stored and generated inputs take the same way. In the columns, -1 stands for a
    // value that is not compared.
    const auto fixture = [](const char *name) {
        QFile file(QStringLiteral(KORVANE_TEST_DATA "/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", name);
        return file.readAll();
    };
    QTest::addRow("binary") << fixture("binary.dat") << -1 << -1 << QStringList();
    QTest::addRow("NUL bytes") << fixture("nul_bytes.txt") << 4 << 2 << QStringList();
    QTest::addRow("tab lines, last line commas")
        << fixture("mixed_delimiters.txt") << 4 << 3 << QStringList();
    // That many commas make 100,001 empty fields in one line, cut to 60 and the row number.
    QTest::addRow("100,000 commas") << QByteArray(100000, ',') << 61 << 1 << QStringList{tooWide};
    QByteArray wide;
    for (int i = 0; i < 10000; ++i)
        wide += QByteArray::number(i) + '\t';
    QTest::addRow("10,000 columns") << wide << 61 << 1 << QStringList{tooWide};
    // Without a delimiter nFields is 0, not 1 for the row number alone, though the three lines
    // still appear as rows. The column count of the preview stays at least 1.
    QTest::addRow("no delimiter at all") << fixture("no_delimiter.txt") << 0 << 3 << QStringList();
    QTest::addRow("empty file") << QByteArray() << 0 << 0 << QStringList();
    QByteArray huge(50 * 1024 * 1024, 'x');
    // A comma at each thousandth byte gives over 52,000 fields of 999 letters in a single line, so
    // both the length of the line and its number of fields are far beyond the usual.
    for (qsizetype i = 999; i < huge.size(); i += 1000)
        huge[i] = ',';
    QTest::addRow("a single 50 MB line") << huge << 61 << 1 << QStringList{tooWide};
    QTest::addRow("quotes") << fixture("quotes.csv") << 3 << 2 << QStringList();
}

void TestImport::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(int, nFields);
    QFETCH(int, rows);
    QFETCH(QStringList, messages);
    bool checked = false;
    bool convertible = false;
    QVERIFY(import(writeFile("bad.dat", content), [&](ParseTextFileWindow *d) {
        if (nFields >= 0)
            QCOMPARE(d->nFields, nFields);
        if (rows >= 0)
            QCOMPARE(d->Listbox1->rowCount(), rows);
        QVERIFY(d->Listbox1->columnCount() >= 1);
        QCOMPARE(d->PopupMenu7->itemText(0), QStringLiteral("N/A"));
        // One entry for each column of the file, so one less than nFields. With nFields 0 that
        // would be -1, hence the floor at 0.
        QCOMPARE(d->PopupMenu2->count(), std::max(int(d->nFields) - 1, 0));
        QCOMPARE(ui->messages, messages);
        // Okay waits for two columns; where there are two it converts what reads.
        QVERIFY(!d->PushButton1->isEnabled());
        Choose{"1"}(d);
        // Two different columns are needed for a point: two fields and the row number make 3. It
        // is taken from the window because the count for the binary file is not laid down in the
        // data.
        convertible = d->nFields >= 3;
        if (convertible)
            Choose{{}, {}, "1", "2"}(d);
        QCOMPARE(d->PushButton1->isEnabled(), convertible);
        checked = true;
    }, [](ParseTextFileWindow *d) {
        // With Okay disabled, Return must leave the window open; import() then rejects it, so the
        // menu action still comes to an end.
        if (d->PushButton1->isEnabled())
            QTest::mouseClick(d->PushButton1, Qt::LeftButton);
        else
            QTest::keyClick(d->TextField1, Qt::Key_Return);  // nothing happens
    }));
    QVERIFY(checked);
    // The Parsed File tab comes to the front only after a conversion. A window closed without one
    // leaves the first tab showing.
    QCOMPARE(w->TabPanel1->currentIndex(), convertible ? 1 : 0);
    QCOMPARE(w->hasHeaderLine, false);
}

void TestImport::headingsClearedBetweenImports()
{
    // Both files have five columns, so both tables have nine. No heading is lost by shrinking, and
    // one left over from this import would still be visible after the next.
    QVERIFY(import(writeFile("a.txt", "a,b,c,d,e\n1,2,3,4,5\n"), Choose{{}, {}, "4", "5"}));
    QCOMPARE(headings(), (QStringList{"Row", "", "", "", "Longitude", "Latitude", "Easting",
                                      "Northing", "Zone"}));
    QVERIFY(import(writeFile("b.txt", "a,b,c,d,e\n1,2,3,4,5\n"), Choose{{}, "UTM", "1", "2", {}, "33"}));
    // No "Latitude" of the first import over the file's own columns.
    QCOMPARE(headings(), (QStringList{"Row", "Easting", "Northing", "Zone", "Longitude", "Latitude",
                                      "", "", ""}));
    QCOMPARE(w->Listbox2->rowCount(), 2);
    QCOMPARE(parsedRow(1).mid(6), (QStringList{"3", "4", "5"}));
}

void TestImport::datumChangeLeavesTableAlone()
{
    QVERIFY(import(writeFile("a.txt", "Name,Lon,Lat\nA,-70,-33\n"), Choose{{}, {}, "2", "3"}));
    const QStringList before = parsedRow(1);
    w->TabPanel1->setCurrentIndex(0);
    w->PopupMenu1->setFocus();
    // The popup of the main window, not the one of the same name in the import window. Down moves
    // it to the next datum, and the rows already converted must not be recomputed.
    QTest::keyClick(w->PopupMenu1, Qt::Key_Down);
    QCOMPARE(w->PopupMenu1->currentIndex(), 1);
    QCOMPARE(parsedRow(1), before);
}

void TestImport::saveParsedFileTable()
{
    QVERIFY(import(writeFile("a.txt", "Name\tLon\tLat\nA\t-70\t-33\nB\t1\t2\n"),
                   [](ParseTextFileWindow *d) {
                       toggleCheck(d->Listbox1, 2);
                       Choose{{}, {}, "2", "3"}(d);
                   }));
    // An unchecked row of the Parsed File table is saved too.
    toggleCheck(w->Listbox2, 1);
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    ui->saveAnswers << out;
    w->menuBar1()->item(QStringLiteral("FileSaveTable"))->trigger();
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The file ends with a line break, so splitting gives an empty third part after the header and
    // the one row.
    QCOMPARE(lines.size(), 3);
    // The column of row numbers is not saved: the line starts with the file's own first column.
    QCOMPARE(lines[0], QByteArray("Name\tLon\tLat\tEastings\tNorthings\tUTM Zone"));
    QCOMPARE(lines[1], ("A\t-70\t-33\t" + parsedRow(1).mid(4).join(u'\t')).toUtf8());
    QCOMPARE(lines[2], QByteArray());
    QCOMPARE(ui->messages, QStringList());
}

void TestImport::windowDataTable()
{
    QVERIFY(import(writeFile("a.txt", "1,2\n"), Choose{"1", {}, "1", "2"}));
    QCOMPARE(w->TabPanel1->currentIndex(), 1);
    MenuBar *bar = app->menuBar1();
    QVERIFY(!bar->isChecked(QStringLiteral("WindowDataTable")));
    // Another window item is checked beforehand, so the test can see that choosing this one takes
    // the check away from it.
    bar->setChecked(QStringLiteral("WindowUTMZones"), true);
    QAction *item = bar->item(QStringLiteral("WindowDataTable"));
    QVERIFY(item->isEnabled());
    item->trigger();
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
    QVERIFY(bar->isChecked(QStringLiteral("WindowDataTable")));
    QVERIFY(!bar->isChecked(QStringLiteral("WindowUTMZones")));
}

void TestImport::encodings()
{
    // UTF-8 with a byte-order mark, and Latin-1: every byte survives.
    QVERIFY(import(writeFile("u.txt", "\xEF\xBB\xBFNom,Lon\n\xC3\xA9t\xC3\xA9,1\n"),
                   [](ParseTextFileWindow *d) {
                       // The three bytes of the mark must not stick to the first cell, where they
                       // would be invisible but make the name unequal.
                       QCOMPARE(d->Listbox1->cell(0, 1), QStringLiteral("Nom"));
                       QCOMPARE(d->Listbox1->cell(1, 1), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
                   },
                   [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    // A lone E9 byte followed by "t" is not valid UTF-8, so the text has to be read as Latin-1 to
    // give the same word as the file before.
    QVERIFY(import(writeFile("l.txt", "Nom,Lon\n\xE9t\xE9,1\n"),
                   [](ParseTextFileWindow *d) {
                       QCOMPARE(d->Listbox1->cell(1, 1), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
                   },
                   [](ParseTextFileWindow *d) { d->PushButton2->click(); }));
    QCOMPARE(windowsShown, 2);
}

// ---- Files as users have them ---------------------------------------------

namespace {
// Gives the path only, so these files are imported from where they are and not copied.
QString fixture(const char *name)
{
    return QStringLiteral(KORVANE_TEST_DATA "/") + QString::fromLatin1(name);
}
} // namespace

void TestImport::spreadsheetCsv()
{
    // A byte-order mark, CR LF, a quoted comma, doubled quotes, a quoted
    // semicolon and an empty last field.
    QVERIFY(import(fixture("spreadsheet.csv"), [](ParseTextFileWindow *d) {
        QCOMPARE(d->nFields, 5);
        QCOMPARE(d->Listbox1->cell(0, 1), QStringLiteral("Name"));
        QCOMPARE(d->Listbox1->cell(1, 1), QStringLiteral("Station, north"));
        QCOMPARE(d->Listbox1->cell(1, 2), QStringLiteral("-33.4"));
        // Inside quotes a doubled quote stands for one quote, and the outer pair is taken off.
        QCOMPARE(d->Listbox1->cell(2, 1), QStringLiteral("Cerro \"El Plomo\""));
        // A semicolon within quotes must not count when the delimiter is chosen; if it did, this
        // comma file would be split at the wrong places.
        QCOMPARE(d->Listbox1->cell(2, 4), QStringLiteral("summit; 5424 m"));
        QCOMPARE(d->Listbox1->cell(3, 4), QString());
        // Longitude from column 3 and latitude from column 2, so the result shows the two in
        // swapped order. The fourth column of the file ends up at 7, after the computed block.
        Choose{{}, {}, "3", "2"}(d);
    }));
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(w->Listbox2->rowCount(), 4);
    QCOMPARE(parsedRow(1).mid(0, 4), (QStringList{"1", "Station, north", "-70.6", "-33.4"}));
    QCOMPARE(w->Listbox2->cell(1, 7), QStringLiteral("ok"));
    QCOMPARE(w->Listbox2->cell(2, 7), QStringLiteral("summit; 5424 m"));
    for (int r = 1; r < 4; ++r)
        checkGeographic(r, 2, 3, 4);
}

void TestImport::semicolonDecimalComma()
{
    QVERIFY(import(fixture("semicolon_decimal_comma.csv"), [](ParseTextFileWindow *d) {
        QCOMPARE(d->nFields, 5);
        QCOMPARE(d->Listbox1->cell(1, 2), QStringLiteral("-33,4489"));
        QCOMPARE(d->Listbox1->cell(1, 4), QStringLiteral("520,5"));
        Choose{{}, {}, "3", "2"}(d);
    }));
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(w->Listbox2->rowCount(), 3);
    // The texts stay as the file wrote them; the numbers are read right.
    QCOMPARE(parsedRow(1).mid(0, 4), (QStringList{"1", "A", "-70,6693", "-33,4489"}));
    // The degrees are written out here. Reading them back from the cells would use the same number
    // reader as the check, and a wrong reading of the comma could pass unseen.
    checkPoint(1, -70.6693, -33.4489, 4);
    checkPoint(2, -71.6127, -33.0472, 4);
    QCOMPARE(w->Listbox2->cell(1, 7), QStringLiteral("520,5"));
}

void TestImport::dmsColumns()
{
    QVERIFY(import(fixture("dms.txt"), Choose{{}, {}, "3", "2"}));
    QCOMPARE(w->Listbox2->rowCount(), 5);
    // 70 degrees 40 minutes 9 seconds is about 70.6692, made negative as a whole. Negating the
    // degrees alone would give -69.33.
    checkPoint(1, -(70 + 40 / 60.0 + 9 / 3600.0), -(33 + 26 / 60.0 + 56.1 / 3600.0), 4);
    // The latitude has 0 degrees, so the southern sign must apply to the minutes and seconds:
    // about -0.2186 and not +0.2186.
    checkPoint(2, -(78 + 30 / 60.0 + 35 / 3600.0), -(13 / 60.0 + 7 / 3600.0), 4);
    // Degrees with decimal minutes and no seconds: 10 degrees 45.1 minutes is about 10.7517.
    checkPoint(3, 10 + 45.1 / 60, 59 + 54.8 / 60, 4);
    // N in a longitude: no point, and said so.
    QCOMPARE(parsedRow(4).mid(1), (QStringList{"Bad", "70.5N", "33\u00B026'", "", "", ""}));
    QCOMPARE(ui->messages, QStringList{"Not a coordinate (1 row: 4)"});
}

void TestImport::cellOverALineBreak()
{
    // The three lines of one quoted cell keep their line numbers but start
    // unchecked: the last of them would put -70.6 under "Lat" and 520 under
    // "Lon".
    bool checked = false;
    QVERIFY(import(fixture("multiline_cell.csv"), [&](ParseTextFileWindow *d) {
        QCOMPARE(ui->messages, QStringList{"A quoted field runs over a line break: these lines "
                                           "are left unchecked (3 lines: 2, 3, 4)"});
        QCOMPARE(d->Listbox1->rowCount(), 5);
        const QList<bool> checks{true, false, false, false, true};
        for (int r = 0; r < 5; ++r)
            QCOMPARE(d->Listbox1->cellCheck(r, 0), checks[r]);
        QCOMPARE(d->Listbox1->cell(1, 2), QStringLiteral("line one"));
        QCOMPARE(d->Listbox1->cell(3, 4), QStringLiteral("520"));
        Choose{{}, {}, "4", "3"}(d);
        checked = true;
    }));
    QVERIFY(checked);
    QCOMPARE(w->Listbox2->rowCount(), 2);
    QCOMPARE(parsedRow(1).mid(0, 5), (QStringList{"1", "P2", "plain", "-70.66", "-33.45"}));
    checkGeographic(1, 3, 4, 5);
    // Still only the message from opening the window: unchecked rows are passed over before their
    // cells are read, so they bring no complaint about coordinates.
    QCOMPARE(ui->messages.size(), 1);
}

void TestImport::utmZoneLetters()
{
    QVERIFY(import(fixture("utm_zone_letters.csv"), Choose{{}, "UTM", "2", "3", "1"}));
    QCOMPARE(w->Listbox2->rowCount(), 7);
    // Band H and hemisphere S are both south; band T north; no letter north.
    const QStringList zones{"-19", "-19", "18", "33"};
    for (int r = 1; r <= 4; ++r) {
        // Letters are turned into the signed number that the other tests expect, so checkUtm() can
        // read the hemisphere from the cell alone.
        QCOMPARE(w->Listbox2->cell(r, 4), zones[r - 1]);
        checkUtm(r, 4, 4);
    }
    // Two spellings of the same southern zone must lead to the same longitude and latitude texts.
    QCOMPARE(parsedRow(2).mid(5, 2), parsedRow(1).mid(5, 2));
    QVERIFY(textToNumber(w->Listbox2->cell(1, 6)) < -33);
    // No band I; a northing that is no number: the input kept, nothing computed.
    QCOMPARE(parsedRow(5).mid(1),
             (QStringList{"19I", "346000", "6300000", "19I", "", "", "no band I"}));
    QCOMPARE(parsedRow(6).mid(1), (QStringList{"19", "346000", "abc", "19", "", "", "bad northing"}));
    // A refused zone brings two messages, one for the zone and one for the failed conversion. An
    // unreadable northing brings only one.
    QCOMPARE(ui->messages, (QStringList{invalidZone + " (1 row: 5)", unableToTranslate + " (1 row: 5)",
                                        "Not a coordinate (1 row: 6)"}));
}

void TestImport::polarRowsKeepTheirZone()
{
    // A polar row after a grid row: its zone cell names the polar grid, not
    // the zone of the row before.
    QVERIFY(import(writeFile("p.csv", "Zone,E,N\n18,500000,4500000\nUPS N,2000000,1500000\n"
                                      "UPS S,2100000,2000000\n"),
                   Choose{{}, "UTM", "2", "3", "1"}));
    QCOMPARE(ui->messages, QStringList());
    QCOMPARE(w->Listbox2->rowCount(), 4);
    QCOMPARE(w->Listbox2->cell(1, 4), QStringLiteral("18"));
    QCOMPARE(w->Listbox2->cell(2, 4), QStringLiteral("UPS N"));
    QCOMPARE(w->Listbox2->cell(3, 4), QStringLiteral("UPS S"));
    for (int r = 2; r <= 3; ++r) {
        double latitude, longitude;
        // GeographicLib uses zone 0 for the polar grids and the flag for the pole: row 2 is north,
        // row 3 south. checkUtm() does not fit because "UPS N" is no signed zone number.
        GeographicLib::UTMUPS::Reverse(0, r == 2, textToNumber(w->Listbox2->cell(r, 2)),
                                       textToNumber(w->Listbox2->cell(r, 3)), latitude, longitude);
        QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(r, 5)) - longitude) < 1e-7,
                 qPrintable(w->Listbox2->cell(r, 5)));
        QVERIFY2(std::abs(textToNumber(w->Listbox2->cell(r, 6)) - latitude) < 1e-7,
                 qPrintable(w->Listbox2->cell(r, 6)));
    }
}

void TestImport::okayWaitsForTheColumns()
{
    w->PopupMenu1->setCurrentIndex(1);  // GRS 80 in the main window
    bool checked = false;
    QVERIFY(import(writeFile("t.txt", "Zone,E,N\n18,500000,4500000\n"), [&](ParseTextFileWindow *d) {
        // Looks for a part of the text, because the label can name the datum and give a hint at
        // once, and asks that the label be visible too.
        const auto says = [d](const QString &text) {
            return d->Label12->text().contains(text) && d->Label12->isVisible();
        };
        QVERIFY(says(QStringLiteral("GRS 80")));
        QVERIFY(!d->PushButton1->isEnabled());
        QVERIFY(says(QStringLiteral("Choose the longitude and latitude columns.")));
        // Return reaches no disabled Okay: the window stays.
        QTest::keyClick(d->TextField1, Qt::Key_Return);
        QVERIFY(d->isVisible());
        pick(d->PopupMenu2, QStringLiteral("2"));
        QVERIFY(says(QStringLiteral("Choose the latitude column.")));
        // The same column for both coordinates is no valid choice, though neither popup is empty.
        pick(d->PopupMenu3, QStringLiteral("2"));
        QVERIFY(!d->PushButton1->isEnabled());
        pick(d->PopupMenu3, QStringLiteral("3"));
        QVERIFY(d->PushButton1->isEnabled());
        // UTM needs a zone: a column, or a zone typed.
        pick(d->PopupMenu1, QStringLiteral("UTM"));
        // The chosen columns stay as they were when the kind changes, so the only thing still
        // wanting is the zone.
        QVERIFY(!d->PushButton1->isEnabled());
        QVERIFY(says(QStringLiteral("Choose the zone column or type a zone.")));
        typeInto(d->TextField2, QStringLiteral("19Q7"));
        QVERIFY(!d->PushButton1->isEnabled());
        QVERIFY(says(QStringLiteral("The typed zone is not a UTM zone.")));
        typeInto(d->TextField2, QStringLiteral("18N"));
        QVERIFY(d->PushButton1->isEnabled());
        // Emptied first, so that the zone column alone must be enough to enable Okay.
        typeInto(d->TextField2, QString());
        pick(d->PopupMenu7, QStringLiteral("1"));
        QVERIFY(d->PushButton1->isEnabled());
        QVERIFY(says(QStringLiteral("GRS 80")));
        checked = true;
    }));
    QVERIFY(checked);
    QCOMPARE(w->Listbox2->rowCount(), 2);
    QCOMPARE(w->Listbox2->cell(1, 4), QStringLiteral("18"));
    QVERIFY(!w->Listbox2->cell(1, 5).isEmpty());
}

void TestImport::openDialogOffersTables()
{
    // No answer is queued, so the dialog counts as cancelled and the action returns false, but the
    // offered extensions are recorded all the same.
    QCOMPARE(w->_FileImportDataTable_Action(), false);
    QCOMPARE(ui->openExtensions.size(), 1);
    const QStringList offered = ui->openExtensions[0];
    // Only the first three and their order are laid down; more extensions may follow.
    QCOMPARE(offered.mid(0, 3), (QStringList{".csv", ".tsv", ".txt"}));
}

// Supplies main() with an application object, which the widgets need. The generated moc file is
// included below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
