// UTM Zone > Fixed and Variable as the user chooses them: the check marks,
// the prompt's answer, and the re-projection of the table on the shown tab,
// checked against GeographicLib's UTM forced into a zone.
#include "App.h"
#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "Window1.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "NumberText.h"

#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

struct Point {
    double longitude, latitude;
};
using Points = QList<Point>;
using Zones = QList<qlonglong>;

// Zone, easting and northing of a point in `zone` (0: its standard zone). A
// point far from a fixed zone is projected about that zone's meridian all
// the same, as GeographicLib's UTM refuses to.
struct Utm {
    qlonglong zone;
    double easting, northing;
};
Utm reference(Point p, int zone, int datum = 0)
{
    if (zone == 0) {
        int z;
        bool north;
        double x, y;
        GeographicLib::UTMUPS::Forward(p.latitude, p.longitude, z, north, x, y);
        zone = north ? z : -z;
    }
    const Korvane::Datum &d = Korvane::datums[std::size_t(datum)];
    const GeographicLib::TransverseMercator tm(d.a, (d.a - d.b) / d.a, 0.9996);
    double x, y;
    tm.Forward((std::abs(zone) - 1) * 6 - 180 + 3, p.latitude, p.longitude, x, y);
    const bool north = p.latitude >= 0;
    return {north ? std::abs(zone) : -std::abs(zone), x + 500000, north ? y : y + 10000000};
}

// Within a zone and its edges the series agree with the exact projection to
// well under a millimetre; far outside their error grows.
double tolerance(Point p, qlonglong zone)
{
    const double away = std::abs(p.longitude - ((std::abs(zone) - 1) * 6 - 180 + 3));
    return away <= 3.5 ? 1e-3 : 0.05;
}

QStringList cells(const Listbox &table, int row)
{
    QStringList result;
    for (int c = 0; c < table.columnCount(); ++c)
        result << table.cell(row, c);
    return result;
}

QList<QStringList> allCells(const Listbox &table)
{
    QList<QStringList> result;
    for (int r = 0; r < table.rowCount(); ++r)
        result << cells(table, r);
    return result;
}

} // namespace

class TestZoneCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fixedThenVariable_data();
    void fixedThenVariable();
    void cancelledOrRefusedChangesNoCell_data();
    void cancelledOrRefusedChangesNoCell();
    void fixedOnTheZoneMapTab();
    void parsedFileTable_data();
    void parsedFileTable();
    void variableRecomputesTypedUtm();
    void datumChangeInFixedMode();

private:
    void addRow(Point p, bool checked = true);
    void trigger(const char *item) { m_app->menuBar1()->item(QString::fromLatin1(item))->trigger(); }
    // Chooses Fixed and answers the prompt; returns the sentence it showed.
    QString chooseFixed(const QString &typed, Qt::Key key = Qt::Key_Return);
    bool fixedChecked() const;
    // The UTM cells of `row` against the reference, zone exact, metres to 1 mm.
    void checkRow(const Listbox &table, int row, int zoneColumn, int eastingColumn, Point p,
                  int fixedZone, qlonglong zone, int datum = 0);

    std::unique_ptr<ScriptedUiServices> m_ui;
    std::unique_ptr<App> m_app;
    Window1 *w = nullptr;
    std::optional<KorvaneStateGuard> m_state;
};

void TestZoneCommands::init()
{
    m_state.emplace();
    m_ui = std::make_unique<ScriptedUiServices>();
    Korvane::npts = 0;
    Korvane::utmZone = {0, 0, 0};
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    if (About *about = m_app->about())
        about->close();
    w = &m_app->window();
    w->UTMzonesFile = QStringLiteral("/nonexistent/UTMzones.png");
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestZoneCommands::cleanup()
{
    m_app.reset();
    m_ui.reset();
    m_state.reset();
}

void TestZoneCommands::addRow(Point p, bool checked)
{
    Listbox &table = *w->Listbox1;
    table.addRow();
    const int row = table.rowCount() - 1;
    Korvane::npts += 1;
    table.setCellCheck(row, 0, checked);
    table.setCell(row, 0, integerToText(row + 1));
    table.setCell(row, 1, numberToText(p.longitude));
    table.setCell(row, 2, numberToText(p.latitude));
}

QString TestZoneCommands::chooseFixed(const QString &typed, Qt::Key key)
{
    QString sentence;
    whenModal<FixedUTMZoneDialog>([&](FixedUTMZoneDialog *d) {
        sentence = d->Label1->text();
        if (!typed.isEmpty())
            QTest::keyClicks(d->TextField1, typed);
        QTest::keyClick(d->TextField1, key);
    });
    trigger("UTMZoneFixed");
    return sentence;
}

bool TestZoneCommands::fixedChecked() const
{
    const MenuBar *bar = m_app->menuBar1();
    const bool fixed = bar->isChecked(QStringLiteral("UTMZoneFixed"));
    // Exactly one of the two carries the mark.
    if (fixed == bar->isChecked(QStringLiteral("UTMZoneVariable")))
        qWarning("both or neither zone mode checked");
    return fixed && !bar->isChecked(QStringLiteral("UTMZoneVariable"));
}

void TestZoneCommands::checkRow(const Listbox &table, int row, int zoneColumn, int eastingColumn,
                                Point p, int fixedZone, qlonglong zone, int datum)
{
    const Utm expected = reference(p, fixedZone, datum);
    const double allowed = tolerance(p, zone);
    QCOMPARE(table.cell(row, zoneColumn), integerToText(zone));
    QCOMPARE(expected.zone, zone);
    const double easting = textToNumber(table.cell(row, eastingColumn));
    const double northing = textToNumber(table.cell(row, eastingColumn + 1));
    QVERIFY2(std::abs(easting - expected.easting) < allowed,
             qPrintable(QStringLiteral("row %1 easting %2, expected %3")
                            .arg(row).arg(easting, 0, 'f', 4).arg(expected.easting, 0, 'f', 4)));
    QVERIFY2(std::abs(northing - expected.northing) < allowed,
             qPrintable(QStringLiteral("row %1 northing %2, expected %3")
                            .arg(row).arg(northing, 0, 'f', 4).arg(expected.northing, 0, 'f', 4)));
}

void TestZoneCommands::fixedThenVariable_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("fixedZone");
    QTest::addColumn<Zones>("fixedZones");     // the zone cells after Fixed
    QTest::addColumn<Zones>("variableZones");  // and after Variable

    // The second point lies in zone 12, three degrees east of zone 11's meridian.
    QTest::addRow("-118 and -114 in zone 11")
        << Points{{-118, 45}, {-114, 45}} << "11 to 12" << 11 << Zones{11, 11} << Zones{11, 12};
    QTest::addRow("same points in zone 12")
        << Points{{-118, 45}, {-114, 45}} << "11 to 12" << 12 << Zones{12, 12} << Zones{11, 12};
    QTest::addRow("south and equator keep their sign")
        << Points{{-70, -33}, {-70, 0}, {-65.5, -10}} << "19 to 20" << 19 << Zones{-19, 19, -19}
        << Zones{-19, 19, -20};
    QTest::addRow("far from the fixed zone")
        << Points{{-75, 40}, {-69, 40}} << "18 to 19" << 18 << Zones{18, 18} << Zones{18, 19};
}

void TestZoneCommands::fixedThenVariable()
{
    QFETCH(Points, points);
    QFETCH(int, fixedZone);
    // The last row unchecked: every row is converted all the same.
    for (int i = 0; i < points.size(); ++i)
        addRow(points[i], i + 1 < points.size());
    QVERIFY(!fixedChecked());

    const QString sentence = chooseFixed(integerToText(fixedZone));
    QFETCH(QString, span);
    QCOMPARE(sentence, QStringLiteral("The entered data span UTM zones ") + span
                           + QStringLiteral(". Enter a value between those two:"));
    QVERIFY(Korvane::FixedUTMZone);
    QCOMPARE(Korvane::utmZone[1], fixedZone);
    QVERIFY(fixedChecked());
    QFETCH(Zones, fixedZones);
    for (int i = 0; i < points.size(); ++i)
        checkRow(*w->Listbox1, i, 3, 4, points[i], fixedZone, fixedZones[i]);
    QVERIFY(m_ui->messages.isEmpty());

    trigger("UTMZoneVariable");
    QVERIFY(!Korvane::FixedUTMZone);
    QVERIFY(!fixedChecked());
    QFETCH(Zones, variableZones);
    for (int i = 0; i < points.size(); ++i)
        checkRow(*w->Listbox1, i, 3, 4, points[i], 0, variableZones[i]);
    // The zone of the last row converted is left in the state.
    QCOMPARE(Korvane::utmZone[1], std::abs(variableZones.last()));

    // Variable again recomputes the same texts.
    const QList<QStringList> before = allCells(*w->Listbox1);
    trigger("UTMZoneVariable");
    QCOMPARE(allCells(*w->Listbox1), before);
    QVERIFY(m_ui->messages.isEmpty());
}

void TestZoneCommands::cancelledOrRefusedChangesNoCell_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("messages");
    QTest::addRow("Escape") << "12" << int(Qt::Key_Escape) << QStringList{};
    QTest::addRow("zone above the span")
        << "13" << int(Qt::Key_Return)
        << QStringList{"The entered UTM zone was not within the range of your data. "
                       "Nothing was changed."};
}

void TestZoneCommands::cancelledOrRefusedChangesNoCell()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    addRow({-118, 45});
    addRow({-114, 45});
    // Fixed in zone 11 first: a second Fixed that does not end with a zone
    // ends in variable mode and leaves the zone 11 values standing.
    chooseFixed(QStringLiteral("11"));
    QVERIFY(fixedChecked());
    const QList<QStringList> fixedCells = allCells(*w->Listbox1);
    QCOMPARE(fixedCells[1][3], QStringLiteral("11"));

    chooseFixed(typed, Qt::Key(key));
    QFETCH(QStringList, messages);
    QCOMPARE(m_ui->messages, messages);
    QVERIFY(!Korvane::FixedUTMZone);
    QVERIFY(!fixedChecked());
    QCOMPARE(allCells(*w->Listbox1), fixedCells);
    QVERIFY(!FixedUTMZoneDialog::existing());

    // The next conversion is in the point's own zone again.
    w->Listbox1->editCell(1, 2);
    auto *editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("45"));  // the selected text replaced
    QCOMPARE(w->Listbox1->cell(1, 3), QStringLiteral("12"));
}

void TestZoneCommands::fixedOnTheZoneMapTab()
{
    addRow({-118, 45});
    addRow({-114, -45});
    const QList<QStringList> before = allCells(*w->Listbox1);
    w->TabPanel1->setCurrentIndex(2);
    QCOMPARE(chooseFixed(QString()),
             QStringLiteral("The entered data span UTM zones 31 to 31. Enter a value between "
                            "those two:"));
    QVERIFY(Korvane::FixedUTMZone);
    QCOMPARE(Korvane::utmZone[1], 31);
    QCOMPARE(allCells(*w->Listbox1), before);

    // Variable on the map changes no cell either, but ends fixed-zone mode.
    trigger("UTMZoneVariable");
    QVERIFY(!Korvane::FixedUTMZone);
    QCOMPARE(allCells(*w->Listbox1), before);

    // Fixed again on the map; a point typed later goes into zone 31.
    chooseFixed(QString());
    w->TabPanel1->setCurrentIndex(0);
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    auto *editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("-114"));
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("-45"));
    QCOMPARE(w->Listbox1->cell(2, 3), QStringLiteral("-31"));
    QCOMPARE(allCells(*w->Listbox1).mid(0, 2), before);
}

void TestZoneCommands::parsedFileTable_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("span");
    QTest::addRow("header line left out") << true << "11 to 12";
    // Without a header, row 0 is a row like any other; its texts are no point.
    QTest::addRow("no header: row 0 is no point") << false << "11 to 12";
}

void TestZoneCommands::parsedFileTable()
{
    QFETCH(bool, header);
    // Row, Name, Lon, Lat, Eastings, Northings, UTM Zone, Elev, as the import
    // lays out a geographic table.
    Listbox &table = *w->Listbox2;
    table.setColumnCount(8);
    const QList<QStringList> rows{
        {"1", "Name", "Lon", "Lat", "Eastings", "Northings", "UTM Zone", "Elev"},
        {"2", "a", "-118", "45", "", "", "", "100"},
        {"3", "b", "-114", "-45", "1", "2", "3", "200"},
    };
    for (const QStringList &row : rows) {
        table.addRow();
        for (int c = 0; c < row.size(); ++c)
            table.setCell(table.rowCount() - 1, c, row[c]);
    }
    w->locColumns = {0, 2, 3, 4, 5, 6};
    w->hasHeaderLine = header;
    w->TabPanel1->setCurrentIndex(1);
    const QList<QStringList> entryBefore = allCells(*w->Listbox1);

    QFETCH(QString, span);
    QVERIFY(chooseFixed(QStringLiteral("11")).contains(QStringLiteral("zones ") + span + "."));
    QVERIFY(Korvane::FixedUTMZone);
    // Easting, northing and zone in columns 4, 5, 6; name and elevation kept.
    auto check = [&](int fixedZone, qlonglong zoneA, qlonglong zoneB) {
        QCOMPARE(table.cell(1, 6), integerToText(zoneA));
        QCOMPARE(table.cell(2, 6), integerToText(zoneB));
        for (int r = 1; r < 3; ++r) {
            const Utm expected = reference({rows[r][2].toDouble(), rows[r][3].toDouble()},
                                           fixedZone);
            QVERIFY(std::abs(textToNumber(table.cell(r, 4)) - expected.easting) < 1e-3);
            QVERIFY(std::abs(textToNumber(table.cell(r, 5)) - expected.northing) < 1e-3);
            QCOMPARE(table.cell(r, 1), rows[r][1]);
            QCOMPARE(table.cell(r, 7), rows[r][7]);
        }
        // Left as it is, and named once at the end of each pass.
        QCOMPARE(cells(table, 0), rows[0]);
        QCOMPARE(m_ui->messages, header ? QStringList()
                                        : QStringList{"Not a coordinate (1 row: 1)"});
        m_ui->messages.clear();
    };
    check(11, 11, -11);
    trigger("UTMZoneVariable");
    check(0, 11, -12);
    // The entry table is not the shown table.
    QCOMPARE(allCells(*w->Listbox1), entryBefore);
}

void TestZoneCommands::variableRecomputesTypedUtm()
{
    // A row typed as UTM whose geographic cells were computed from it: the
    // command starts from the longitude and latitude and replaces the rest.
    addRow({-70, -33});
    w->Listbox1->setCell(0, 3, QStringLiteral("-18"));
    w->Listbox1->setCell(0, 4, QStringLiteral("123"));
    w->Listbox1->setCell(0, 5, QStringLiteral("456"));
    // An empty row is not typed yet: no point, and nothing to tell.
    w->Listbox1->addRow();
    Korvane::npts += 1;
    trigger("UTMZoneVariable");
    checkRow(*w->Listbox1, 0, 3, 4, {-70, -33}, 0, -19);
    QCOMPARE(cells(*w->Listbox1, 1), QStringList(6));
    QVERIFY(m_ui->messages.isEmpty());
}

void TestZoneCommands::datumChangeInFixedMode()
{
    addRow({-70, -33});
    addRow({-66, 10});
    chooseFixed(QStringLiteral("19"));
    QVERIFY(Korvane::FixedUTMZone);

    // A datum change projects geographic rows into the fixed zone too.
    w->PopupMenu1->setFocus();
    QTest::keyClick(w->PopupMenu1, Qt::Key_Down);  // GRS 80
    QCOMPARE(w->PopupMenu1->currentIndex(), 1);
    checkRow(*w->Listbox1, 0, 3, 4, {-70, -33}, 19, -19, 1);
    checkRow(*w->Listbox1, 1, 3, 4, {-66, 10}, 19, 19, 1);

    // Entered UTM: the rows convert from their own zones, a zone typed
    // negative stays so in its cell, and the zone left for later fixed-zone
    // conversions is a zone number.
    w->RadioButton2->click();
    QTest::keyClick(w->PopupMenu1, Qt::Key_Up);  // WGS 84
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(w->Listbox1->cell(0, 3), QStringLiteral("-19"));
    QCOMPARE(w->Listbox1->cell(1, 3), QStringLiteral("19"));
    // Grid values of GRS 80 read on WGS 84: the same place to a few centimetres.
    QVERIFY(std::abs(textToNumber(w->Listbox1->cell(0, 1)) + 70) < 1e-6);
    QVERIFY(std::abs(textToNumber(w->Listbox1->cell(0, 2)) + 33) < 1e-6);

    w->Listbox1->setCell(1, 3, QStringLiteral("-19"));
    w->Listbox1->setCell(1, 5, QStringLiteral("6000000"));  // a southern point in zone 19
    QTest::keyClick(w->PopupMenu1, Qt::Key_Down);
    QCOMPARE(w->Listbox1->cell(1, 3), QStringLiteral("-19"));
    QCOMPARE(Korvane::utmZone[1], 19);
    QVERIFY(Korvane::FixedUTMZone);

    // A point typed now goes into zone 19, as the mode says.
    w->RadioButton1->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    auto *editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("-75"));
    QTest::keyClick(editor, Qt::Key_Tab);
    editor = qobject_cast<QLineEdit *>(w->Listbox1->cellEditor());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("-20"));
    checkRow(*w->Listbox1, 2, 3, 4, {-75, -20}, 19, -19, 1);
    QVERIFY(m_ui->messages.isEmpty());
}

QTEST_MAIN(TestZoneCommands)
#include "tst_zone_commands.moc"
