// The row conversions on a table whose point columns are scattered and which
// has a header row, as an imported table has.
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "CoordinateText.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "Parallel.h"
#include "PointRows.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Zone in 0, latitude in 2, easting in 4, longitude in 6, northing in 7; row 0
// is a header.
constexpr PointColumns scattered{6, 2, 0, 4, 7, 1};

QString cell(const ListboxModel &table, int row, int column)
{
    const std::string_view text = table.cellUtf8(row, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void setCell(ListboxModel &table, int row, int column, const char *text)
{
    table.setCellUtf8(row, column, text);
}

// A header row and 6,000 rows of points in every state a table may hold
// them: both hemispheres, polar rows, far from any fixed zone, beyond the
// poles, cells that do not read, empty cells, invalid zones; their UTM cells
// from a pass on one thread, some of them spoilt. The last 1,500 rows set no
// zone in a pass.
void variedRows(ListboxModel &table)
{
    table.setColumns(8);
    table.appendRow();
    for (int column = 0; column < 8; ++column)
        setCell(table, 0, column, "header");
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> longitude(-200, 200), latitude(-90, 90);
    const auto number = [](double value) {
        char text[kNumberTextMax];
        return std::string(text, std::size_t(numberToChars(value, text)));
    };
    const char *oddTexts[] = {"abc", "", "91", "-90.5", "1e999", "12 34"};
    constexpr int kRows = 6000, kSilent = 1500;
    for (int row = 1; row <= kRows; ++row) {
        table.appendRow();
        const unsigned kind = random() % 20;
        std::string lon = number(longitude(random)), lat = number(latitude(random));
        if (kind == 0)
            lat = number(84 + 6 * (random() % 1000) / 1000.0);  // polar north
        else if (kind == 1)
            lat = number(-80 - 10 * (random() % 1000) / 1000.0);  // polar south
        else if (kind == 2)
            (random() % 2 ? lon : lat) = oddTexts[random() % std::size(oddTexts)];
        if (row > kRows - kSilent)
            lat = oddTexts[random() % std::size(oddTexts)];
        table.setCellsUtf8(row, 6, {lon});
        table.setCellsUtf8(row, 2, {lat});
        if (row % 97 == 0)
            table.setCellsUtf8(row, 1, {"a note"});
    }
    Parallel::setThreads(1);
    reprojectTable(table, scattered, PointSource::Geographic);
    Parallel::setThreads(0);
    for (int row = 1; row <= kRows; ++row) {
        switch (random() % 16) {
        case 0:
            setCell(table, row, 0, "61");
            break;
        case 1:
            setCell(table, row, 0, random() % 2 ? "UPS N" : "UPS S");
            break;
        case 2:
            setCell(table, row, 4, random() % 2 ? "" : "east");
            break;
        case 3:
            setCell(table, row, 7, "99999999999");
            break;
        case 4:
            setCell(table, row, 0, "-33");
            break;
        default:
            break;
        }
    }
}

} // namespace

class TestPointRows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Korvane::selectDatum(0);
        Korvane::FixedUTMZone = false;
        Korvane::utmZone = {0, 0, 0};
        Korvane::npts = 0;
        Korvane::setMessageHandler(nullptr);
    }

    void geographicRowWritesScatteredCells()
    {
        ListboxModel table;
        table.setColumns(8);
        table.appendRow();
        table.appendRow();
        setCell(table, 1, 6, "-70");
        setCell(table, 1, 2, "-33");
        setCell(table, 1, 1, "keep");
        geographicToUtm(table, scattered, 1);

        Korvane::ZoneArray zone{};
        double easting = 0, northing = 0;
        Korvane::ll2utm(-70, -33, easting, northing, zone);
        QCOMPARE(cell(table, 1, 0), QStringLiteral("-19"));
        QCOMPARE(cell(table, 1, 4), numberToText(easting));
        QCOMPARE(cell(table, 1, 7), numberToText(northing));
        QCOMPARE(cell(table, 1, 1), QStringLiteral("keep"));
        QCOMPARE(cell(table, 1, 3), QString());
        QCOMPARE(cell(table, 1, 5), QString());
    }

    // A typed zone loses its sign in the zone in force; a read or recalculated
    // one keeps it. Both stand for the southern band.
    void utmRowZoneSign_data()
    {
        QTest::addColumn<int>("sign");
        QTest::addColumn<qint64>("zoneInForce");
        QTest::addRow("drop") << int(ZoneSign::Drop) << qint64(19);
        QTest::addRow("keep") << int(ZoneSign::Keep) << qint64(-19);
    }
    void utmRowZoneSign()
    {
        QFETCH(int, sign);
        QFETCH(qint64, zoneInForce);
        ListboxModel table;
        table.setColumns(8);
        table.appendRow();
        table.appendRow();
        Korvane::ZoneArray zone{};
        double easting = 0, northing = 0;
        Korvane::ll2utm(-70, -33, easting, northing, zone);
        setCell(table, 1, 0, "-19");
        table.setCellUtf8(1, 4, numberToText(easting).toStdString());
        table.setCellUtf8(1, 7, numberToText(northing).toStdString());
        utmToGeographic(table, scattered, 1, ZoneSign(sign));
        QCOMPARE(Korvane::utmZone[1], zoneInForce);
        QCOMPARE(Korvane::utmZone[2], qint64(5));
        QVERIFY(qAbs(textToNumber(cell(table, 1, 6)) + 70) < 1e-9);
        QVERIFY(qAbs(textToNumber(cell(table, 1, 2)) + 33) < 1e-9);
    }

    // A row that does not read gets empty computed cells, never 0 or what the
    // cells held before; how it is told depends on who converts it.
    void rowThatDoesNotReadGetsEmptyCells_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("easting");
        QTest::addColumn<QString>("northing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("typingTells");
        QTest::addColumn<QStringList>("linesTell");

        const QStringList none;
        const QStringList notRead{QStringLiteral("Not a coordinate")};
        const QStringList badZone{QStringLiteral("Invalid grid zone format"),
                                  QStringLiteral("Unable to translate UTM to LL")};
        const QStringList noPoint{QStringLiteral("No point has these coordinates")};
        QTest::addRow("huge zone") << "-1e300" << "500000" << "4000000"
                                   << int(RowStatus::Unreadable) << none << notRead;
        QTest::addRow("zone 61") << "61" << "500000" << "4000000" << int(RowStatus::InvalidZone)
                                 << badZone << badZone;
        QTest::addRow("north letter with minus") << "-19N" << "500000" << "4000000"
                                                 << int(RowStatus::InvalidZone) << badZone << badZone;
        QTest::addRow("lone minus") << "-" << "500000" << "4000000" << int(RowStatus::Unreadable)
                                    << none << notRead;
        QTest::addRow("easting with text") << "19" << "500000m" << "4000000"
                                           << int(RowStatus::Unreadable) << none << notRead;
        QTest::addRow("empty northing") << "19" << "500000" << "" << int(RowStatus::Missing)
                                        << none << notRead;
        QTest::addRow("easting beyond the grid") << "19" << "1000001" << "4000000"
                                                 << int(RowStatus::OutsideGrid) << none << noPoint;
        QTest::addRow("southern northing too small") << "-19" << "500000" << "899999"
                                                     << int(RowStatus::OutsideGrid) << none << noPoint;
    }
    void rowThatDoesNotReadGetsEmptyCells()
    {
        QFETCH(QString, zone);
        QFETCH(QString, easting);
        QFETCH(QString, northing);
        QFETCH(int, status);
        QFETCH(QStringList, typingTells);
        QFETCH(QStringList, linesTell);

        QStringList told;
        Korvane::setMessageHandler(
            [&told](const std::string &m) { told << QString::fromStdString(m); });
        for (const Report report : {Report::Typing, Report::Lines}) {
            told.clear();
            ListboxModel table;
            table.setColumns(8);
            table.appendRow();
            table.appendRow();
            setCell(table, 1, 6, "12.5");
            setCell(table, 1, 2, "40");
            table.setCellUtf8(1, 0, zone.toStdString());
            table.setCellUtf8(1, 4, easting.toStdString());
            table.setCellUtf8(1, 7, northing.toStdString());
            Korvane::utmZone = {0, 7, 15};
            QCOMPARE(int(utmToGeographic(table, scattered, 1, ZoneSign::Drop, report)), status);
            QCOMPARE(cell(table, 1, 6), QString());
            QCOMPARE(cell(table, 1, 2), QString());
            QCOMPARE(cell(table, 1, 0), zone);  // the input stays as typed
            QCOMPARE(Korvane::utmZone[1], qint64(7));  // no zone from a row that did not read
            QCOMPARE(told, report == Report::Typing ? typingTells : linesTell);
        }
    }

    // Values no point has are refused before the projections see them.
    void geographicRowRefusals_data()
    {
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<int>("status");
        QTest::addRow("latitude 90.5") << "10" << "90.5" << int(RowStatus::OutsideGrid);
        QTest::addRow("latitude -91") << "10" << "-91" << int(RowStatus::OutsideGrid);
        QTest::addRow("west in a latitude") << "10" << "33W" << int(RowStatus::Unreadable);
        QTest::addRow("latitude not typed") << "10" << "" << int(RowStatus::Missing);
        QTest::addRow("latitude 90") << "10" << "90" << int(RowStatus::Converted);
        QTest::addRow("degrees and minutes") << "70 40 W" << QString::fromUtf8("33°26'S")
                                             << int(RowStatus::Converted);
    }
    void geographicRowRefusals()
    {
        QFETCH(QString, longitude);
        QFETCH(QString, latitude);
        QFETCH(int, status);
        ListboxModel table;
        table.setColumns(8);
        table.appendRow();
        table.appendRow();
        table.setCellUtf8(1, 6, longitude.toStdString());
        table.setCellUtf8(1, 2, latitude.toStdString());
        setCell(table, 1, 0, "old");
        QCOMPARE(int(geographicToUtm(table, scattered, 1)), status);
        QCOMPARE(cell(table, 1, 0).isEmpty(), status != int(RowStatus::Converted));
        QCOMPARE(pointCellProblem(table, scattered, 1, 2) == nullptr,
                 status == int(RowStatus::Converted) || status == int(RowStatus::Missing));
    }

    // A datum pass or re-projection leaves rows with no valid input as they
    // are and names those that hold something else than a coordinate.
    void passLeavesRowsThatDoNotRead()
    {
        QStringList told;
        Korvane::setMessageHandler(
            [&told](const std::string &m) { told << QString::fromStdString(m); });
        ListboxModel table;
        table.setColumns(8);
        for (int row = 0; row < 4; ++row)
            table.appendRow();
        setCell(table, 1, 6, "abc");
        setCell(table, 1, 2, "40");
        setCell(table, 1, 0, "kept");
        setCell(table, 2, 0, "also kept");  // an empty row: not typed yet
        setCell(table, 3, 6, "10");
        setCell(table, 3, 2, "50");
        reprojectTable(table, scattered, PointSource::Geographic);
        QCOMPARE(cell(table, 1, 0), QStringLiteral("kept"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("also kept"));
        QCOMPARE(cell(table, 3, 0), QStringLiteral("32"));
        QCOMPARE(told, QStringList{QStringLiteral("Not a coordinate")});
    }

    // Polar rows say "UPS N" or "UPS S" in their zone cell, in both zone
    // modes, and their easting and northing come back through the polar grid
    // (zone 0) to the point, while a fixed zone stays in force.
    void polarRowsSayTheirGrid_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addRow("variable") << false;
        QTest::addRow("fixed zone 19") << true;
    }
    void polarRowsSayTheirGrid()
    {
        QFETCH(bool, fixed);
        Korvane::FixedUTMZone = fixed;
        Korvane::utmZone = {0, 19, 0};
        const struct {
            const char *longitude, *latitude, *zone;
        } rows[] = {{"10", "86", "UPS N"}, {"100", "-85", "UPS S"}, {"-70", "-33", "-19"},
                    {"-179.5", "89.999", "UPS N"}, {"45", "-90", "UPS S"}};
        ListboxModel table;
        table.setColumns(8);
        table.appendRow();
        for (const auto &r : rows) {
            table.appendRow();
            const int row = table.rowCount() - 1;
            setCell(table, row, 6, r.longitude);
            setCell(table, row, 2, r.latitude);
        }
        reprojectTable(table, scattered, PointSource::Geographic);
        for (int row = 1; row < table.rowCount(); ++row) {
            const auto &r = rows[row - 1];
            QCOMPARE(cell(table, row, 0), QString::fromLatin1(r.zone));
            const bool polar = cell(table, row, 0).startsWith(QStringLiteral("UPS"));
            const Korvane::ZoneArray zone = polar
                ? Korvane::ZoneArray{0, Korvane::kPolarZone,
                                     r.zone[4] == 'N' ? Korvane::kNorthBand : Korvane::kSouthBand}
                : Korvane::zoneArrayFromSigned(-19);
            double longitude = 0, latitude = 0;
            QVERIFY(utmToGeographic(zone, textToNumber(cell(table, row, 4)),
                                    textToNumber(cell(table, row, 7)), longitude, latitude));
            const double lat = textToNumber(r.latitude), lon = textToNumber(r.longitude);
            QVERIFY2(std::fabs(latitude - lat) < 1e-9, qPrintable(QString::number(latitude, 'g', 17)));
            // Near a pole the longitude is weighed by the circle it lies on:
            // the cells' micrometres are a wide angle there.
            const double circle = std::cos(lat * 3.141592653589793 / 180);
            QVERIFY2(std::fabs(std::remainder(longitude - lon, 360.0)) * circle < 1e-9,
                     qPrintable(QString::number(longitude, 'g', 17)));
            if (fixed)
                QCOMPARE(Korvane::utmZone[1], std::int64_t(-19 * !polar + 19 * polar));
            Korvane::utmZone[1] = 19;
        }
    }

    // Save UTM and Save Table write what brings the points back: random
    // points over the globe, the polar caps among them, within 1e-9 degrees
    // (weighed by the circle of latitude near a pole) through the zone,
    // easting and northing texts of the saved list. The zone texts are read
    // here as the list reader reads them: "UPS N" and "UPS S" the polar grid,
    // a number a zone with its hemisphere.
    void savedListsComeBack_data()
    {
        QTest::addColumn<int>("datum");
        QTest::addColumn<bool>("utmOnly");
        for (int datum : {0, 2, 4}) {
            QTest::addRow("Save UTM datum %d", datum) << datum << true;
            QTest::addRow("Save Table datum %d", datum) << datum << false;
        }
    }
    void savedListsComeBack()
    {
        QFETCH(int, datum);
        QFETCH(bool, utmOnly);
        Korvane::selectDatum(datum);
        ListboxModel table;
        table.setColumns(6);
        table.setColumnType(0, ListboxModel::ColumnType::CheckBox);
        std::mt19937_64 rng(77 + datum);
        std::uniform_real_distribution<double> anyLon(-180, 180), anyLat(-90, 90), cap(0, 10);
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 400; ++i) {
            const double lat = i % 4 == 0 ? 80 + cap(rng) : i % 4 == 1 ? -80 - cap(rng) : anyLat(rng);
            points.emplace_back(anyLon(rng), std::clamp(lat, -89.99, 89.99));
        }
        points.emplace_back(180, 10);  // written in zone 1, read back as -180
        for (const auto &[lon, lat] : points) {
            const int row = appendEntryRow(table);
            table.setCellCheck(row, 0, true);
            table.setCellUtf8(row, 1, numberToText(lon).toStdString());
            table.setCellUtf8(row, 2, numberToText(lat).toStdString());
            geographicToUtm(table, entryTablePoint, row);
        }
        QByteArray saved;
        {
            QBuffer out(&saved);
            out.open(QIODevice::WriteOnly);
            QVERIFY(CoordinateList::writeEntryTable(out, table, utmOnly ? CoordinateList::SaveMode::UTM
                                                                        : CoordinateList::SaveMode::All)
                        .written);
        }
        const QList<QByteArray> lines = saved.split('\n');
        QCOMPARE(lines.size(), qsizetype(points.size()) + 2);  // header, last line break
        int polar = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QList<QByteArray> fields = lines[qsizetype(i) + 1].trimmed().split('\t');
            const int first = utmOnly ? 0 : 2;
            const QByteArray zoneText = fields[first];
            Korvane::ZoneArray zone;
            if (zoneText == "UPS N" || zoneText == "UPS S") {
                zone = {0, Korvane::kPolarZone,
                        zoneText.endsWith('N') ? Korvane::kNorthBand : Korvane::kSouthBand};
                ++polar;
            } else {
                zone = Korvane::zoneArrayFromSigned(zoneText.toLongLong());
            }
            double lon = 0, lat = 0;
            QVERIFY(Korvane::utm2ll(fields[first + 1].toDouble(), fields[first + 2].toDouble(), lon,
                                    lat, zone));
            const auto [wantLon, wantLat] = points[i];
            const double circle = std::cos(wantLat * 3.141592653589793 / 180);
            QVERIFY2(std::fabs(lat - wantLat) < 1e-9
                         && std::fabs(std::remainder(lon - wantLon, 360.0)) * circle < 1e-9,
                     qPrintable(QStringLiteral("%1 %2 back as %3 %4 from %5")
                                    .arg(wantLon, 0, 'g', 15).arg(wantLat, 0, 'g', 15)
                                    .arg(lon, 0, 'g', 15).arg(lat, 0, 'g', 15)
                                    .arg(QString::fromUtf8(lines[qsizetype(i) + 1]))));
        }
        QVERIFY(polar > 100);
        Korvane::selectDatum(0);
    }

    // A point the core refuses gets empty computed cells, never numbers of
    // another point; a zone cell without a number is no grid at all.
    void refusedRowsGetEmptyCells()
    {
        std::vector<std::string> messages;
        Korvane::setMessageHandler([&messages](const std::string &m) { messages.push_back(m); });
        ListboxModel table;
        table.setColumns(8);
        table.appendRow();
        table.appendRow();
        setCell(table, 1, 6, "5");
        setCell(table, 1, 2, "0");
        setCell(table, 1, 0, "31");
        setCell(table, 1, 4, "500000");
        setCell(table, 1, 7, "0");
        Korvane::FixedUTMZone = true;
        Korvane::utmZone = {0, 19, 0};  // meridian 69W: 74 degrees away
        geographicToUtm(table, scattered, 1);
        QCOMPARE(cell(table, 1, 0), QString());
        QCOMPARE(cell(table, 1, 4), QString());
        QCOMPARE(cell(table, 1, 7), QString());
        QCOMPARE(cell(table, 1, 6), QStringLiteral("5"));
        QCOMPARE(messages.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("zone 19")));

        messages.clear();
        Korvane::FixedUTMZone = false;
        setCell(table, 1, 0, "");
        setCell(table, 1, 4, "2000000");
        setCell(table, 1, 7, "2000000");
        utmToGeographic(table, scattered, 1, ZoneSign::Keep);
        // No zone yet: no point, no message while typing, and not the north pole.
        QCOMPARE(messages, std::vector<std::string>{});
        QCOMPARE(cell(table, 1, 2), QString());
    }

    // The pass starts at the first point row, stops at the end row or the
    // table's end, and names each row that has something to say before its
    // messages.
    void reprojectSkipsHeaderAndNamesRows()
    {
        ListboxModel table;
        table.setColumns(8);
        for (int row = 0; row < 4; ++row)
            table.appendRow();
        for (int column = 0; column < 8; ++column)
            setCell(table, 0, column, "header");
        for (int row = 1; row < 4; ++row) {
            setCell(table, row, 6, row == 2 ? "10" : "east");
            setCell(table, row, 2, "50");
        }
        std::vector<std::string> told;
        Korvane::setMessageHandler([&told](const std::string &m) { told.push_back(m); });
        const auto name = [&told](int row) { told.push_back(std::to_string(row)); };
        reprojectRows(table, scattered, PointSource::Geographic, 3, name);
        QCOMPARE(told, (std::vector<std::string>{"1", "Not a coordinate"}));
        QCOMPARE(cell(table, 0, 0), QStringLiteral("header"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("32"));

        told.clear();
        setCell(table, 2, 6, "10");
        reprojectTable(table, scattered, PointSource::Geographic, name);
        QCOMPARE(told, (std::vector<std::string>{"1", "Not a coordinate", "3",
                                                 "Not a coordinate"}));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("32"));
    }

    // A pass runs in pieces on several threads; whatever their number, the
    // table, the conversion state and the messages (rows and order) are those
    // of one thread going row by row. The rows mix every kind of cell, and
    // the last rows set no zone, so that the zone left comes from an earlier
    // piece.
    void passOnThreadsAsOnOne_data()
    {
        QTest::addColumn<bool>("utmSource");
        QTest::addColumn<bool>("fixed");
        QTest::addRow("geographic, variable zones") << false << false;
        QTest::addRow("geographic, fixed zone") << false << true;
        QTest::addRow("UTM, variable zones") << true << false;
        QTest::addRow("UTM, fixed zone") << true << true;
    }
    void passOnThreadsAsOnOne()
    {
        QFETCH(bool, utmSource);
        QFETCH(bool, fixed);
        struct Outcome {
            std::vector<std::string> cells;
            Korvane::State state;
            std::vector<std::string> told;
            FixedZoneStretch stretch;  // a geographic pass in a fixed zone measures it
            FixedZoneStretch expected;  // the same measured from the cells the pass left
        };
        const auto run = [&](int threads) {
            Korvane::FixedUTMZone = false;
            Korvane::utmZone = {0, 0, 0};
            ListboxModel table;
            variedRows(table);
            Korvane::FixedUTMZone = fixed;
            Korvane::utmZone = {0, fixed ? 19 : 7, 3};
            Outcome outcome;
            int current = -1;
            Korvane::setMessageHandler([&](const std::string &m) {
                outcome.told.push_back(std::to_string(current) + ": " + m);
            });
            Parallel::setThreads(threads);
            reprojectRows(table, scattered, utmSource ? PointSource::Utm : PointSource::Geographic,
                          INT_MAX, [&current](int row) { current = row; }, nullptr,
                          fixed && !utmSource ? &outcome.stretch : nullptr);
            Parallel::setThreads(0);
            Korvane::setMessageHandler(nullptr);
            for (int row = 0; row < table.rowCount(); ++row) {
                for (int column = 0; column < table.columnCount(); ++column)
                    outcome.cells.emplace_back(table.cellUtf8(row, column));
                using namespace CoordinateText;
                const Number lon =
                    readNumber(table.cellUtf8(row, scattered.longitude), Kind::Longitude);
                const Number lat =
                    readNumber(table.cellUtf8(row, scattered.latitude), Kind::Latitude);
                if (row >= scattered.firstRow && lon.ok() && lat.ok()
                    && !Korvane::inPolarGrid(lat.value)
                    && !table.cellUtf8(row, scattered.easting).empty())
                    outcome.expected.add(lon.value, 19, Korvane::transverseMercatorScale(
                                                            lon.value, lat.value, 19));
            }
            outcome.state = Korvane::saveState();
            return outcome;
        };
        const Outcome one = run(1);
        QVERIFY(one.told.size() > 100);
        if (fixed && !utmSource) {
            QVERIFY(one.stretch.farRows > 100);
            QCOMPARE(one.stretch.farRows, one.expected.farRows);
            QCOMPARE(one.stretch.largestScale, one.expected.largestScale);
        }
        QVERIFY(one.state.utmZone != (Korvane::ZoneArray{0, fixed ? 19 : 7, 3}));
        for (const int threads : {2, 3, 8}) {
            const Outcome many = run(threads);
            QCOMPARE(many.cells, one.cells);
            QVERIFY(many.state == one.state);
            QCOMPARE(many.told, one.told);
            QCOMPARE(many.stretch.farRows, one.stretch.farRows);
            QCOMPARE(many.stretch.largestScale, one.stretch.largestScale);
        }
    }

    // The reader builds each row in one go; a row over the limit keeps what
    // writing the file's texts first and the computed cells after would
    // leave: the file's texts alone, or only the cells computed from empty ones.
    void readerRowOverLimit()
    {
        ListboxModel table;
        table.setColumns(6);
        table.setRowTextLimit(40);
        const std::string text = "Longitude\tLatitude\n"
                                 "1\t2\n"
                                 "1.000000000000000000000000001\t2\n"
                                 "1.0000000000000000000000000000000000001\t2\n";
        CoordinateList::LineSplitter lines(text);
        lines.next();
        CoordinateList::ReadState state;
        CoordinateList::readDataLines(table, lines,
                                      CoordinateList::recognizeHeader(u"Longitude\tLatitude"),
                                      state);
        QCOMPARE(table.rowCount(), 3);

        QCOMPARE(cell(table, 0, 3), QStringLiteral("31"));
        QCOMPARE(cell(table, 1, 2), QStringLiteral("2"));
        QCOMPARE(cell(table, 1, 3), QString());
        QCOMPARE(cell(table, 1, 4), QString());
        QCOMPARE(cell(table, 2, 1), QString());
        QCOMPARE(cell(table, 2, 3), QString());  // nothing computed from empty cells
        QCOMPARE(cell(table, 2, 4), QString());
        QVERIFY(table.cellCheck(2, 0));
    }

    // The entry table's count moves with its rows.
    void entryRowsKeepTheCount()
    {
        ListboxModel table;
        table.setColumns(6);
        QCOMPARE(appendEntryRow(table), 0);
        QCOMPARE(appendEntryRow(table), 1);
        QCOMPARE(Korvane::npts, std::int64_t(2));
        removeEntryRow(table, 5);
        QCOMPARE(Korvane::npts, std::int64_t(2));
        removeEntryRow(table, 0);
        QCOMPARE(Korvane::npts, std::int64_t(1));
        QCOMPARE(table.rowCount(), 1);
        clearEntryTable(table);
        QCOMPARE(Korvane::npts, std::int64_t(0));
        QCOMPARE(table.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPointRows)
#include "tst_point_rows.moc"
