// Module state, datum table, truncation, messages and the grid-zone rules.
#include "Korvane.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {
constexpr double kDegreesPerRadian = 180 / 3.141592653589793;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Chosen as a value that no expected result in these tests has, so finding it unchanged shows that
// nothing was written.
constexpr double kUnwritten = -12345.5;  // marks an output a routine must leave alone
} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data exists. The module under test keeps its state in globals, so tests can influence one
// another; init and cleanup put back the handler, the fixed-zone flag and the datum, while a test
// that changes more has to restore it itself.
class TestKorvane : public QObject {
    Q_OBJECT

    std::vector<std::string> messages;

private slots:
    // Runs before every test function and every data row, but not between the steps of a loop
    // inside one test; loops that count messages clear the list themselves.
    void init()
    {
        messages.clear();
        Korvane::setMessageHandler([this](const std::string &text) { messages.push_back(text); });
        Korvane::FixedUTMZone = false;
        Korvane::selectDatum(0);
    }
    // The handler captures this, so it must not stay installed once the test object is gone.
    void cleanup() { Korvane::setMessageHandler(nullptr); }

    // Runs first, before init() of any other test has touched the state.
    void initTestCase()
    {
        // Both axes are zero until a datum is selected, which is why init selects one before each
        // test.
        QCOMPARE(Korvane::a, 0.0);
        QCOMPARE(Korvane::b, 0.0);
        QCOMPARE(Korvane::utmZone, (Korvane::ZoneArray{0, 0, 0}));
        QCOMPARE(Korvane::FixedUTMZone, false);
        QCOMPARE(Korvane::npts, std::int64_t(0));
        QVERIFY(Korvane::DataAsEntered.empty());
    }

    void datumTable()
    {
        // The defining parameters: a and 1/f, or a and b for Clarke 1866.
        const struct { const char *name; double a, inverseFlattening, b; } expected[] = {
            {"WGS 84", 6378137, 298.257223563, 6356752.314245},
            {"GRS 80", 6378137, 298.257222101, 6356752.314140},
            {"CLARKE 1866", 6378206.4, 0, 6356583.8},
            {"International 1924", 6378388, 297, 6356911.946128},
            {"Prov. S. American 1956", 6378388, 297, 6356911.946128},
        };
        // Compared first because the loop indexes datums with the positions of expected.
        QCOMPARE(Korvane::datums.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const auto &datum = Korvane::datums[i];
            QCOMPARE(std::string(datum.name), std::string(expected[i].name));
            QCOMPARE(datum.a, expected[i].a);
            // A zero marks the one ellipsoid given by two axes. For the others 1/f is recomputed
            // as a / (a - b): 6378388 / 21476.053872 gives 297.
            if (expected[i].inverseFlattening != 0)
                QVERIFY2(std::fabs(datum.a / (datum.a - datum.b) - expected[i].inverseFlattening) < 1e-9,
                         qPrintable(QString::number(datum.a / (datum.a - datum.b), 'g', 17)));
            else
                QCOMPARE(datum.b, expected[i].b);
            // The semi-minor axis as published, to its micrometre.
            QVERIFY(std::fabs(datum.b - expected[i].b) < 1e-6);
            Korvane::selectDatum(int(i));
            QCOMPARE(Korvane::a, datum.a);
            QCOMPARE(Korvane::b, datum.b);
        }
        // Indices outside the table change nothing.
        Korvane::selectDatum(2);
        // One below the table, one past its five entries, and far outside. Datum 2 is selected
        // beforehand because its axes differ from those of every other entry, so a fallback to
        // another datum would show.
        for (int bad : {-1, 5, 1000}) {
            Korvane::selectDatum(bad);
            QCOMPARE(Korvane::a, 6378206.4);
            QCOMPARE(Korvane::b, 6356583.8);
        }
    }

    // Covers the values for which a plain cast to a 64-bit integer is undefined in C++, namely
    // NaN, the infinities and numbers out of range, next to those that convert normally.
    void truncateToInt64_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("NaN") << kNaN << qint64(0);
        QTest::addRow("+inf") << kInf << kMax;
        QTest::addRow("-inf") << -kInf << kMin;
        QTest::addRow("1e300") << 1e300 << kMax;
        QTest::addRow("-1e300") << -1e300 << kMin;
        QTest::addRow("9.3e18") << 9.3e18 << kMax;
        QTest::addRow("-9.3e18") << -9.3e18 << kMin;
        // 2^63 is exact as a double but one more than the largest integer, so it has to be
        // clamped. Its negative is exactly the smallest integer and fits.
        QTest::addRow("2^63") << 9223372036854775808.0 << kMax;
        QTest::addRow("-2^63") << -9223372036854775808.0 << kMin;
        // Doubles just below 2^63 lie 1024 apart, so this is 2^63 - 1024, the largest one that
        // converts without clamping.
        QTest::addRow("largest below 2^63") << 9223372036854774784.0
                                            << qint64(9223372036854774784LL);
        // The cut goes towards zero, not down: -0.5 gives 0 and, further on, -19.8 gives -19. The
        // band of a latitude just below -80 depends on this.
        QTest::addRow("-0.5") << -0.5 << qint64(0);
        QTest::addRow("-0.0") << -0.0 << qint64(0);
        QTest::addRow("0.9999") << 0.9999 << qint64(0);
        QTest::addRow("19.8") << 19.8 << qint64(19);
        QTest::addRow("-19.8") << -19.8 << qint64(-19);
        QTest::addRow("61") << 61.0 << qint64(61);
    }
    void truncateToInt64()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(Korvane::truncateToInt64(value), expected);
    }

    // Zone, band and central meridian; lambda0 is compared in degrees.
    // The hemisphere rules, for every zone a cell or a file can give.
    void zoneSignAndBand_data()
    {
        // The signed zone is the expected result of the first call and the input of the next two,
        // so each row follows one zone through all three functions.
        QTest::addColumn<qint64>("zone");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<qint64>("signedZone");
        QTest::addColumn<qint64>("band");
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        constexpr qint64 highest = std::numeric_limits<qint64>::max();
        QTest::addRow("north") << qint64(33) << 45.0 << qint64(33) << qint64(15);
        QTest::addRow("equator is north") << qint64(33) << 0.0 << qint64(33) << qint64(15);
        // Minus zero is not less than zero, so it counts as north, while -1e-300 two rows on is
        // already south.
        QTest::addRow("minus zero is north") << qint64(33) << -0.0 << qint64(33) << qint64(15);
        QTest::addRow("south") << qint64(19) << -33.0 << qint64(-19) << qint64(5);
        QTest::addRow("just south") << qint64(1) << -1e-300 << qint64(-1) << qint64(5);
        // South negates the zone rather than making it negative, so -7 turns into 7 and its band
        // into the northern 15.
        QTest::addRow("negative fixed zone south") << qint64(-7) << -10.0 << qint64(7) << qint64(15);
        QTest::addRow("lowest north") << lowest << 10.0 << lowest << qint64(5);
        // The smallest integer has no positive counterpart, so negating it would overflow; the
        // largest integer is expected instead. The row after it is harmless, as the negated
        // largest value still fits.
        QTest::addRow("lowest south") << lowest << -10.0 << highest << qint64(15);
        QTest::addRow("highest south") << highest << -10.0 << -highest << qint64(5);
        QTest::addRow("zero south") << qint64(0) << -10.0 << qint64(0) << qint64(15);
    }
    void zoneSignAndBand()
    {
        QFETCH(qint64, zone);
        QFETCH(double, latitude);
        QFETCH(qint64, signedZone);
        QFETCH(qint64, band);
        QCOMPARE(Korvane::signedZone(zone, latitude), signedZone);
        // The band comes from the sign alone: 5 for a negative zone, 15 for zero and above.
        QCOMPARE(Korvane::zoneArrayFromSigned(signedZone), (Korvane::ZoneArray{0, signedZone, band}));
        const qint64 number = Korvane::zoneNumber(signedZone);
        // std::abs is undefined for the smallest integer, so the expected value is written out for
        // that case.
        QCOMPARE(number, signedZone == std::numeric_limits<qint64>::min()
                             ? std::numeric_limits<qint64>::max()
                             : std::abs(signedZone));
    }

    void gridZone_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<qint64>("heldZone");
        QTest::addColumn<qint64>("zone");
        QTest::addColumn<qint64>("band");
        QTest::addColumn<double>("meridian");

        // Rows made here run with the fixed-zone flag off and a held zone of 0, so the zone has to
        // come from the coordinates.
        auto row = [](const char *name, double lon, double lat, qint64 zone, qint64 band,
                      double meridian) {
            QTest::addRow("%s", name) << lon << lat << false << qint64(0) << zone << band << meridian;
        };
        // Zone: (-75 + 180) / 6 + 1 = 18.5, cut to 18. Band: (40 + 80) / 8 = 15. Meridian: 17 * 6
        // - 177 = -75.
        row("zone 18 centre", -75, 40, 18, 15, -75);
        row("origin", 0, 0, 31, 10, 3);
        row("southern", -70, -33, 19, 5, -69);
        // Longitudes on the circle: 180 is -180, zone 1.
        row("180 is zone 1", 180, 0, 1, 10, -177);
        // The largest double below 180. Adding 180 to it rounds to 360, which would lead to zone
        // 61, so this row holds the result at 60.
        row("just below 180 is zone 60", 179.99999999999997, 0, 60, 10, 177);
        row("540 is zone 1", 540, 0, 1, 10, -177);
        // Reduced to 60 first, then (60 + 180) / 6 + 1 = 41 and 40 * 6 - 177 = 63.
        row("-300 is 60E", -300, 10, 41, 11, 63);
        row("-180 is zone 1", -180, 0, 1, 10, -177);
        // A zone owns its western edge: 6 / 6 + 1 is exactly 2.
        row("boundary goes east", -174, 0, 2, 10, -171);
        row("just west of boundary", -174.000001, 0, 1, 10, -177);
        // Official UTM: 32V and 31X/33X/35X/37X, each about its own meridian.
        row("56-64 west part", 2, 60, 31, 17, 3);
        // The plain rule would give 183 / 6 + 1 = 31.5 and so zone 31; the widened zone takes over
        // at exactly 3.
        row("32V from 3E", 3, 60, 32, 17, 9);
        row("32V east part", 5, 60, 32, 17, 9);
        row("32V up to 12", 11.9, 60, 32, 17, 9);
        // The eastern limit is exclusive, so longitude 12 is back under the plain rule: 192 / 6 +
        // 1 = 33.
        row("56-64 at 12", 12, 60, 33, 17, 15);
        row("56-64 longitude 0", 0, 60, 31, 17, 3);
        row("32V from latitude 56", 5, 56, 32, 17, 9);
        row("latitude 64 exactly", 5, 64, 31, 18, 3);
        row("31X below 9", 8.9, 80, 31, 20, 3);
        row("33X from 9", 9, 75, 33, 19, 15);
        row("33X lon 10", 10, 75, 33, 19, 15);
        row("35X from 21", 21, 73, 35, 19, 27);
        // Latitude 84 still belongs to the widened zones, unlike 64 above. The plain rule would
        // give 36 here.
        row("37X at 33 up to 84", 33, 84, 37, 20, 39);
        row("38X at 42", 42, 80, 38, 20, 45);
        row("31X from longitude 0", 0, 75, 31, 19, 3);
        row("west of 0 above 72", -0.5, 75, 30, 19, -3);
        row("X from latitude 72", 5, 72, 31, 19, 3);
        row("latitude 84 is zoned", 10, 84, 33, 20, 15);
        // The polar grid is zone 0; the band tells the hemisphere.
        row("north polar", 10, 84.5, 0, 20, 0);
        // (-80.5 + 80) / 8 is -0.0625, which is cut to 0. The band is therefore the same as at
        // latitude -80 in the next row, and only zone 0 marks the polar point.
        row("south polar band truncates to 0", 10, -80.5, 0, 0, 0);
        row("latitude -80 is zoned", 10, -80, 32, 0, 9);
        row("band 21", 10, 88, 0, 21, 0);
        row("band -1", 10, -88, 0, -1, 0);
        row("longitude beyond 180", 190, 0, 2, 10, -171);
        // Just south of the equator the band stays southern, like the
        // northing and the zone sign; 0 and -0 count as north.
        row("latitude -1e-15", 10, -1e-15, 32, 9, 9);
        row("latitude -1e-323", 10, -1e-323, 32, 9, 9);
        row("latitude -0", 10, -0.0, 32, 10, 9);

        // The held zone is passed both as input and as expected zone, since fixed mode must not
        // replace it.
        auto fixedRow = [](const char *name, double lon, double lat, qint64 held, qint64 band,
                           double meridian) {
            QTest::addRow("%s", name) << lon << lat << true << held << held << band << meridian;
        };
        fixedRow("fixed zone 19", -63, 10, 19, 11, -69);
        fixedRow("fixed zone wins over 32V", 5, 60, 31, 17, 3);
        fixedRow("fixed zone wins over 33X", 10, 75, 32, 19, 9);
        fixedRow("fixed far zone in 32V", 5, 60, 19, 17, -69);
        // The meridian is the polar 0, yet the held 19 stays in the array, where free mode would
        // have written 0.
        fixedRow("fixed keeps polar", 10, 86, 19, 20, 0);
        // The sign goes into the formula as it is: (-19 - 1) * 6 - 177 = -297.
        fixedRow("fixed negative zone is used as it is", -63, -10, -19, 8, -297);
    }
    void gridZone()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(bool, fixed);
        QFETCH(qint64, heldZone);
        QFETCH(qint64, zone);
        QFETCH(qint64, band);
        QFETCH(double, meridian);

        Korvane::FixedUTMZone = fixed;
        // 77 must survive, as the first element is not the routine's to write; 99 is no expected
        // band, so a band left unwritten fails.
        Korvane::ZoneArray z{77, heldZone, 99};
        double lambda0 = kUnwritten;
        Korvane::get_grid_zone(longitude, latitude, z, lambda0);
        QCOMPARE(z[0], qint64(77));
        QCOMPARE(z[1], zone);
        QCOMPARE(z[2], band);
        QVERIFY2(std::fabs(lambda0 * kDegreesPerRadian - meridian) < 1e-9,
                 qPrintable(QString::number(lambda0 * kDegreesPerRadian, 'g', 17)));
        QVERIFY(messages.empty());
    }

    // Numbers no caller checks: the zone array takes whatever truncation
    // gives, the meridian stays a number, nothing is undefined.
    void gridZoneBadNumbers_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<qint64>("zone");
        QTest::addColumn<qint64>("band");
        // 1e300 is a whole number of turns plus 160 (remainder is exact).
        QTest::addRow("NaN longitude") << kNaN << 10.0 << qint64(0) << qint64(11);
        // Comparisons with NaN are false, so neither the polar rule nor a widened zone applies:
        // longitude 10 gives the plain zone 32, and the cut of NaN gives band 0.
        QTest::addRow("NaN latitude") << 10.0 << kNaN << qint64(32) << qint64(0);
        // The expected zone is worked out in place, since the reduced longitude of so large a
        // number is not obvious to a reader.
        QTest::addRow("huge longitude") << 1e300 << 10.0
                                        << qint64((std::remainder(1e300, 360.0) + 180) / 6 + 1)
                                        << qint64(11);
        QTest::addRow("-inf longitude") << -kInf << 10.0 << qint64(0) << qint64(11);
        QTest::addRow("huge latitude") << 10.0 << 1e300 << qint64(0) << kMax;
        QTest::addRow("-inf latitude") << 10.0 << -kInf << qint64(0) << kMin;
    }
    void gridZoneBadNumbers()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(qint64, zone);
        QFETCH(qint64, band);
        Korvane::ZoneArray z{};
        double lambda0 = kUnwritten;
        Korvane::get_grid_zone(longitude, latitude, z, lambda0);
        QCOMPARE(z[1], zone);
        QCOMPARE(z[2], band);
        QVERIFY(lambda0 != kUnwritten);

        // A fixed zone at the ends of the range.
        Korvane::FixedUTMZone = true;
        // With the smallest integer, taking 1 off the zone before converting it to double would
        // overflow.
        for (std::int64_t held : {std::int64_t(kMax), std::int64_t(kMin)}) {
            z = {0, held, 0};
            Korvane::get_grid_zone(10, 10, z, lambda0);
            QCOMPARE(z[1], held);
            QVERIFY(std::isfinite(lambda0));
        }
    }

    void lambda0_data()
    {
        QTest::addColumn<qint64>("zone");
        QTest::addColumn<qint64>("band");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("meridian");
        // The two helpers split the rows: ok expects a meridian, bad expects a refusal and always
        // uses band 15, so that the zone number alone is the cause.
        auto ok = [](const char *name, qint64 zone, qint64 band, double meridian) {
            QTest::addRow("%s", name) << zone << band << true << meridian;
        };
        auto bad = [](const char *name, qint64 zone) {
            QTest::addRow("%s", name) << zone << qint64(15) << false << 0.0;
        };
        ok("zone 19", 19, 5, -69);
        // The inverse ignores the sign, so -19 gives 18 * 6 - 177 = -69 just as 19 does.
        ok("negative zone 19", -19, 5, -69);
        ok("zone 1", 1, 15, -177);
        // 61, which longitude 180 once gave, still reads: 183E is 177W.
        ok("zone 61", 61, 15, 183);
        ok("zone -61", -61, 15, 183);
        ok("zone 0 is the polar grid", 0, 15, 0);
        ok("zone 0 south", 0, 5, 0);
        // No zone is widened in the inverse: every zone about its own meridian.
        ok("band 20 zone 31", 31, 20, 3);
        ok("band 20 zone 32", 32, 20, 9);
        ok("band 20 zone 33", 33, 20, 15);
        ok("band 20 zone 37", 37, 20, 39);
        ok("band 20 zone 38", 38, 20, 45);
        ok("band 17 zone 32", 32, 17, 9);
        ok("band 17 zone 31", 31, 17, 3);
        // The band's southern edge is 8 * 21 - 80 = 88, beyond 84, so it is polar. Band -1 gives
        // -88 and is polar too, while band 0 gives exactly -80 and is still zoned.
        ok("band 21 polar", 32, 21, 0);
        ok("band -1 polar", 32, -1, 0);
        ok("band 0 zoned", 32, 0, 9);
        // Multiplying this band by 8 as an integer would overflow, as it would for the next row.
        ok("huge band", 32, kMax, 0);
        ok("most negative band", 32, kMin, 0);
        bad("zone 62", 62);
        bad("zone -62", -62);
        bad("largest zone", kMax);
        bad("most negative zone", kMin);
        bad("most negative zone + 1", kMin + 1);
        bad("largest zone - 1", kMax - 1);
        // The low 32 bits of this number are all zero, so shortening it to 32 bits would turn it
        // into zone 0, which is valid.
        bad("-2^32", -(qint64(1) << 32));
    }
    void lambda0()
    {
        QFETCH(qint64, zone);
        QFETCH(qint64, band);
        QFETCH(bool, valid);
        QFETCH(double, meridian);
        const Korvane::ZoneArray z{0, zone, band};
        double lambda0 = kUnwritten;
        // Neither 0 nor -1, so an error code that was not set is noticed.
        std::int64_t error = 12;
        Korvane::get_lambda0(z, lambda0, error);
        if (valid) {
            QCOMPARE(error, std::int64_t(0));
            QVERIFY2(std::fabs(lambda0 * kDegreesPerRadian - meridian) < 1e-9,
                     qPrintable(QString::number(lambda0 * kDegreesPerRadian, 'g', 17)));
            QVERIFY(messages.empty());
        } else {
            QCOMPARE(error, std::int64_t(-1));
            QCOMPARE(lambda0, kUnwritten);
            QCOMPARE(messages, std::vector<std::string>{"Invalid grid zone format"});
        }
    }

    // Zones 1 to 61 of either sign are valid and give the meridian of their
    // absolute value, zone 0 the polar grid's; every other integer, the ends of the range included, is
    // refused without being negated (the sanitizer build would abort).
    void lambda0EveryZone()
    {
        std::vector<std::int64_t> zones;
        for (std::int64_t z = -70; z <= 70; ++z)
            zones.push_back(z);
        // Adds the three values nearest each end of the range and both signs of 2^31, 2^32 and
        // 2^33, where a narrower type would wrap.
        for (std::int64_t k = 0; k < 3; ++k)
            zones.insert(zones.end(), {std::int64_t(kMin + k), std::int64_t(kMax - k),
                                       -(std::int64_t(1) << (31 + k)), std::int64_t(1) << (31 + k)});
        for (std::int64_t z : zones) {
            for (std::int64_t band : {std::int64_t(5), std::int64_t(15), std::int64_t(kMin),
                                      std::int64_t(kMax)}) {
                // All pairs run inside one test, so the list is emptied here for the count of one
                // message below to hold.
                messages.clear();
                double lambda0 = kUnwritten;
                std::int64_t error = 12;
                Korvane::get_lambda0(Korvane::ZoneArray{0, z, band}, lambda0, error);
                if (z >= -61 && z <= 61) {
                    const std::int64_t number = z < 0 ? -z : z;
                    QCOMPARE(error, std::int64_t(0));
                    // Bands 5 and 15 are zoned and give, for zone 33, 32 * 6 - 177 = 15. The two
                    // extreme bands lie beyond the polar limits and give 0 for every valid zone.
                    const double expected =
                        z != 0 && (band == 5 || band == 15) ? (number - 1) * 6 - 177 : 0;
                    QVERIFY2(std::fabs(lambda0 * kDegreesPerRadian - expected) < 1e-9,
                             qPrintable(QStringLiteral("zone %1").arg(z)));
                } else {
                    QCOMPARE(error, std::int64_t(-1));
                    QCOMPARE(lambda0, kUnwritten);
                    QCOMPARE(messages.size(), std::size_t(1));
                }
            }
        }
    }

    // The zone pair the forward rules produce is one get_lambda0 accepts, with
    // the same meridian everywhere outside the polar grids.
    void lambda0MatchesGridZone()
    {
        // Steps of 0.5 are exact in binary, so the loop meets every zone edge exactly, the widened
        // ones included. The latitudes stay within -80 to 84, where both routines use a zone's
        // meridian.
        for (double lon = -180; lon <= 180; lon += 0.5) {
            for (double lat : {-79.5, -33.0, 0.0, 40.0, 56.0, 60.0, 70.0, 72.0, 75.0, 84.0}) {
                Korvane::ZoneArray z{};
                double forward = 0, inverse = kUnwritten;
                std::int64_t error = 1;
                Korvane::get_grid_zone(lon, lat, z, forward);
                Korvane::get_lambda0(z, inverse, error);
                QCOMPARE(error, std::int64_t(0));
                QCOMPARE(inverse, forward);
            }
        }
        QVERIFY(messages.empty());
    }

    void messagesGoThroughTheHandler()
    {
        double lon = kUnwritten, lat = kUnwritten;
        // A bad zone gives two messages, first from the meridian lookup and then from the
        // conversion, and the expected list fixes that order.
        QVERIFY(!Korvane::utm2ll(500000, 4000000, lon, lat, Korvane::ZoneArray{0, -62, 15}));
        QVERIFY(!Korvane::utm2ll(500000, 4000000, lon, lat, Korvane::ZoneArray{0, 62, 15}));
        const std::vector<std::string> expected{
            "Invalid grid zone format", "Unable to translate UTM to LL",
            "Invalid grid zone format", "Unable to translate UTM to LL"};
        QCOMPARE(messages, expected);
        QCOMPARE(lon, kUnwritten);
        QCOMPARE(lat, kUnwritten);

        // What is not a point on the globe is refused with one message, and
        // nothing is written.
        double e = kUnwritten, n = kUnwritten;
        Korvane::ZoneArray z{};
        for (auto [lonIn, latIn] : {std::pair{kNaN, 10.0}, std::pair{kInf, 10.0}, std::pair{10.0, kNaN},
                                    std::pair{10.0, 95.0}, std::pair{10.0, -90.5}, std::pair{10.0, -kInf}}) {
            messages.clear();
            QVERIFY(!Korvane::ll2utm(lonIn, latIn, e, n, z));
            QCOMPARE(messages.size(), std::size_t(1));
        }
        // The zone is valid here, so only the conversion's own message appears.
        for (double v : {kNaN, kInf, -kInf}) {
            messages.clear();
            QVERIFY(!Korvane::utm2ll(v, 4000000, lon, lat, Korvane::ZoneArray{0, 31, 15}));
            QCOMPARE(messages, std::vector<std::string>{"Unable to translate UTM to LL"});
        }
        // Checked once after both loops: the variables are shared by all the calls, so a write by
        // any of them would still show here.
        QCOMPARE(e, kUnwritten);
        QCOMPARE(n, kUnwritten);
        QCOMPARE(lon, kUnwritten);

        // Back to the default handler: messages are dropped.
        messages.clear();
        Korvane::setMessageHandler(nullptr);
        lon = lat = kUnwritten;
        Korvane::utm2ll(500000, 4000000, lon, lat, Korvane::ZoneArray{0, 62, 15});
        QVERIFY(messages.empty());
        QCOMPARE(lon, kUnwritten);
    }

    // The result lies from -180 up to but not including 180, so 180 becomes -180. Whole turns are
    // taken off: 540 - 720 = -180 and -190 + 360 = 170.
    void reduceLongitude_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("reduced");
        QTest::addRow("0") << 0.0 << 0.0;
        QTest::addRow("180") << 180.0 << -180.0;
        QTest::addRow("-180") << -180.0 << -180.0;
        QTest::addRow("179.9") << 179.9 << 179.9;
        QTest::addRow("190") << 190.0 << -170.0;
        QTest::addRow("-190") << -190.0 << 170.0;
        QTest::addRow("-300") << -300.0 << 60.0;
        QTest::addRow("540") << 540.0 << -180.0;
        QTest::addRow("720.5") << 720.5 << 0.5;
    }
    void reduceLongitude()
    {
        QFETCH(double, longitude);
        QFETCH(double, reduced);
        QCOMPARE(Korvane::reduceLongitude(longitude), reduced);
    }

    // One value holds the whole state: what was saved comes back field for
    // field, whatever changed in between.
    void stateSnapshotRoundTrip()
    {
        Korvane::selectDatum(3);
        Korvane::utmZone = {0, -19, 5};
        Korvane::FixedUTMZone = true;
        Korvane::npts = 42;
        Korvane::DataAsEntered = "UTM";
        const Korvane::State saved = Korvane::saveState();
        QCOMPARE(saved.datum, 3);
        QCOMPARE(saved.a, 6378388.0);

        // Every field set above gets a different value, so one that restoreState passed over would
        // be noticed.
        Korvane::selectDatum(2);
        Korvane::utmZone = {0, 33, 15};
        Korvane::FixedUTMZone = false;
        Korvane::npts = 1;
        Korvane::DataAsEntered = "LL";
        // Shows that the two states really differ; without it, a comparison that is true for
        // everything would let the next check pass.
        QVERIFY(!(Korvane::saveState() == saved));
        Korvane::restoreState(saved);
        QVERIFY(Korvane::saveState() == saved);
        QCOMPARE(Korvane::b, Korvane::datums[3].b);
        QCOMPARE(Korvane::utmZone, (Korvane::ZoneArray{0, -19, 5}));
        QCOMPARE(Korvane::FixedUTMZone, true);
        QCOMPARE(Korvane::npts, std::int64_t(42));
        QCOMPARE(Korvane::DataAsEntered, std::string("UTM"));
        // init does not reset the zone, npts or DataAsEntered, so the default state is put back
        // here to keep this test's values from reaching later ones.
        Korvane::restoreState({});
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// after the class because Q_OBJECT stands in a .cpp file and the generated code needs the full
// class definition.
QTEST_GUILESS_MAIN(TestKorvane)
#include "tst_korvane.moc"
