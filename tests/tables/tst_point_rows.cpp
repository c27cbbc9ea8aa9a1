// The row conversions on a table whose point columns are scattered and which
// has a header row, as an imported table has.
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "PointRows.h"

#include <QTest>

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

    // The pass starts at the first point row, stops at the end row or the
    // table's end, and names each row before converting it.
    void reprojectSkipsHeaderAndNamesRows()
    {
        ListboxModel table;
        table.setColumns(8);
        for (int row = 0; row < 4; ++row)
            table.appendRow();
        for (int column = 0; column < 8; ++column)
            setCell(table, 0, column, "header");
        for (int row = 1; row < 4; ++row) {
            setCell(table, row, 6, "10");
            setCell(table, row, 2, "50");
        }
        std::vector<int> named;
        reprojectRows(table, scattered, PointSource::Geographic, 3,
                      [&named](int row) { named.push_back(row); });
        QCOMPARE(named, (std::vector<int>{1, 2}));
        QCOMPARE(cell(table, 0, 0), QStringLiteral("header"));
        QCOMPARE(cell(table, 2, 0), QStringLiteral("32"));
        QCOMPARE(cell(table, 3, 0), QString());

        named.clear();
        reprojectTable(table, scattered, PointSource::Geographic,
                       [&named](int row) { named.push_back(row); });
        QCOMPARE(named, (std::vector<int>{1, 2, 3}));
        QCOMPARE(cell(table, 3, 0), QStringLiteral("32"));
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
