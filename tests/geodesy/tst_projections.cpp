// ll2utm and utm2ll against GeographicLib's exact Transverse Mercator and
// polar stereographic projections, round trips, the grid cases of the zone
// rules, and the fast code against its formula-by-formula reading.
#include "LiteralProjections.h"
#include "Korvane.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double kDegreesPerRadian = 57.2957795131;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnwritten = -12345.5;
constexpr double kMm = 1e-3;

// GeographicLib set up on the current axes.
struct Reference {
    double a = Korvane::a;
    double f = 1 - Korvane::b / Korvane::a;
    GeographicLib::TransverseMercator tm{a, f, 0.9996};
    GeographicLib::PolarStereographic ups{a, f, 0.994};
    GeographicLib::Geodesic geodesic{a, f};

    // UTM easting/northing about `meridian` (degrees).
    void utm(double meridian, double lat, double lon, double &e, double &n) const
    {
        tm.Forward(meridian, lat, lon, e, n);
        e += 500000;
        if (n < 0)
            n += 10000000;
    }
    void polar(double lat, double lon, double &e, double &n) const
    {
        ups.Forward(lat > 0, lat, lon, e, n);
        e += 2000000;
        n += 2000000;
    }
    double ground(double lat1, double lon1, double lat2, double lon2) const
    {
        double s12 = 0;
        geodesic.Inverse(lat1, lon1, lat2, lon2, s12);
        return s12;
    }
};

// Largest deviation seen in a sweep and where.
struct Worst {
    double value = 0;
    QString where = QStringLiteral("nowhere");
    void note(double v, double lat, double lon)
    {
        if (!(v <= value)) {  // NaN is the worst of all
            value = v;
            where = QStringLiteral("%1 at lat %2 lon %3").arg(v, 0, 'g', 4).arg(lat).arg(lon);
        }
    }
    bool within(double limit) const { return value <= limit; }
};
#define QVERIFY_WITHIN(worst, limit) QVERIFY2((worst).within(limit), qPrintable((worst).where))

// The zone a typed or read zone gives the inverse: sign for the hemisphere.
Korvane::ZoneArray typedZone(std::int64_t signedZone)
{
    return Korvane::zoneArrayFromSigned(signedZone);
}

// Longitudes and latitudes at and just either side of every edge of the
// official exceptions (32V, 31X to 37X) and of the columns next to them.
const double kEdgeLongitudes[] = {0, 3, 6, 9, 12, 18, 21, 24, 30, 33, 36, 42};
const double kEdgeLatitudes[] = {56, 64, 72, 84};
const double kEdgeNudge = 1e-9;
void addDatumRows()
{
    QTest::addColumn<int>("datum");
    for (int i = 0; i < int(Korvane::datums.size()); ++i)
        QTest::addRow("%s", Korvane::datums[std::size_t(i)].name) << i;
}
} // namespace

class TestProjections : public QObject {
    Q_OBJECT

    std::vector<std::string> messages;

private slots:
    void init()
    {
        messages.clear();
        Korvane::setMessageHandler([this](const std::string &text) { messages.push_back(text); });
        Korvane::FixedUTMZone = false;
        Korvane::selectDatum(0);
    }
    void cleanup()
    {
        Korvane::setMessageHandler(nullptr);
        QVERIFY(messages.empty());
    }

    // USGS Professional Paper 1395, worked UTM example on Clarke 1866.
    void publishedExample()
    {
        Korvane::selectDatum(2);
        double e = 0, n = 0;
        Korvane::ll2utm(-73.5, 40.5, e, n, Korvane::utmZone);
        QCOMPARE(Korvane::utmZone[1], std::int64_t(18));
        QCOMPARE(std::round(e * 10) / 10, 627106.5);
        QCOMPARE(std::round(n * 10) / 10, 4484124.4);

        double lon = 0, lat = 0;
        Korvane::utm2ll(627106.5, 4484124.4, lon, lat, typedZone(18));
        QVERIFY2(std::fabs(lat - 40.5) < 1e-6 && std::fabs(lon + 73.5) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(lat, 0, 'g', 12).arg(lon, 0, 'g', 12)));
    }

    // Each case is projected about the meridian and in the grid the zone rules
    // give; the expected meridian is written out, not taken from the code.
    void forwardGrid_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<qint64>("fixedZone");  // 0: variable-zone mode
        QTest::addColumn<double>("meridian");    // NaN: polar grid
        QTest::addRow("zone 18 centre") << -75.0 << 40.0 << qint64(0) << -75.0;
        QTest::addRow("origin") << 0.0 << 0.0 << qint64(0) << 3.0;
        QTest::addRow("southern") << -70.0 << -33.0 << qint64(0) << -69.0;
        QTest::addRow("longitude 180") << 180.0 << 10.0 << qint64(0) << 183.0;
        QTest::addRow("32V") << 5.0 << 60.0 << qint64(0) << 9.0;
        QTest::addRow("31X") << 8.0 << 80.0 << qint64(0) << 3.0;
        QTest::addRow("37X") << 33.5 << 78.0 << qint64(0) << 39.0;
        QTest::addRow("widened above 72") << 10.0 << 75.0 << qint64(0) << 15.0;
        QTest::addRow("longitude 0 above 72") << 0.0 << 75.0 << qint64(0) << 3.0;
        QTest::addRow("latitude 84 is zoned") << 10.0 << 84.0 << qint64(0) << 15.0;
        QTest::addRow("just above 84 is polar") << 10.0 << 84.000001 << qint64(0) << kNaN;
        QTest::addRow("north polar") << 0.0 << 86.0 << qint64(0) << kNaN;
        QTest::addRow("north pole") << 45.0 << 90.0 << qint64(0) << kNaN;
        QTest::addRow("latitude -80 is zoned") << 20.0 << -80.0 << qint64(0) << 21.0;
        QTest::addRow("just below -80 is polar") << 20.0 << -80.000001 << qint64(0) << kNaN;
        QTest::addRow("south polar") << -135.0 << -85.0 << qint64(0) << kNaN;
        QTest::addRow("fixed zone 19") << -66.0 << 10.0 << qint64(19) << -69.0;
        QTest::addRow("fixed zone wins over 32V") << 5.0 << 60.0 << qint64(31) << 3.0;
        QTest::addRow("fixed zone wins over 35X") << 25.0 << 75.0 << qint64(34) << 21.0;
        QTest::addRow("fixed keeps polar") << 100.0 << -85.0 << qint64(19) << kNaN;
    }
    void forwardGrid()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(qint64, fixedZone);
        QFETCH(double, meridian);
        const Reference ref;
        Korvane::FixedUTMZone = fixedZone != 0;
        Korvane::ZoneArray zone{0, fixedZone, 0};
        double e = kUnwritten, n = kUnwritten, refE = 0, refN = 0;
        Korvane::ll2utm(longitude, latitude, e, n, zone);
        if (std::isnan(meridian))
            ref.polar(latitude, longitude, refE, refN);
        else
            ref.utm(meridian, latitude, longitude, refE, refN);
        QVERIFY2(std::hypot(e - refE, n - refN) < kMm,
                 qPrintable(QStringLiteral("%1 %2 against %3 %4")
                                .arg(e, 0, 'f', 4).arg(n, 0, 'f', 4)
                                .arg(refE, 0, 'f', 4).arg(refN, 0, 'f', 4)));
        if (fixedZone != 0)
            QCOMPARE(zone[1], std::int64_t(fixedZone));
    }

    // Zone numbers at and around every edge of the official exceptions, against
    // GeographicLib's standard zone (UTM forced up to 84N, which is ours too);
    // beyond 84N the polar grid keeps the column's own number. Each point is
    // projected about its zone's own meridian and comes back through that zone.
    void officialZones_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        for (double lonEdge : kEdgeLongitudes) {
            for (double dLon : {-kEdgeNudge, 0.0, kEdgeNudge}) {
                for (double latEdge : kEdgeLatitudes) {
                    for (double dLat : {-kEdgeNudge, 0.0, kEdgeNudge}) {
                        const double lon = lonEdge + dLon, lat = latEdge + dLat;
                        QTest::addRow("lon %.9f lat %.9f", lon, lat) << lon << lat;
                    }
                }
                for (double lat : {40.0, 60.0, 68.0, 78.0, -60.0})
                    QTest::addRow("lon %.9f lat %g", lonEdge + dLon, lat) << lonEdge + dLon << lat;
            }
        }
    }
    void officialZones()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        const Reference ref;
        Korvane::ZoneArray zone{};
        double e = 0, n = 0, lambda0 = kUnwritten;
        Korvane::ll2utm(longitude, latitude, e, n, zone);
        const bool polar = latitude > 84;
        const int expected = polar
            ? int(std::floor((longitude + 180) / 6)) + 1
            : GeographicLib::UTMUPS::StandardZone(latitude, longitude, GeographicLib::UTMUPS::UTM);
        QCOMPARE(zone[1], std::int64_t(expected));

        Korvane::ZoneArray again{};
        Korvane::get_grid_zone(longitude, latitude, again, lambda0);
        QCOMPARE(again, zone);
        if (polar) {
            QCOMPARE(lambda0, 0.0);
            return;
        }
        const double meridian = 6.0 * expected - 183;
        QVERIFY(std::fabs(lambda0 * kDegreesPerRadian - meridian) < 1e-9);
        double refE = 0, refN = 0;
        ref.utm(meridian, latitude, longitude, refE, refN);
        QVERIFY2(std::hypot(e - refE, n - refN) < 2 * kMm,
                 qPrintable(QStringLiteral("%1 %2 against %3 %4")
                                .arg(e, 0, 'f', 4).arg(n, 0, 'f', 4)
                                .arg(refE, 0, 'f', 4).arg(refN, 0, 'f', 4)));

        double backLon = kUnwritten, backLat = kUnwritten;
        Korvane::utm2ll(e, n, backLon, backLat, typedZone(Korvane::signedZone(zone[1], latitude)));
        // Up to 6 degrees from the meridian the inverse series leave centimetres.
        const double ground = ref.ground(latitude, longitude, backLat, backLon);
        const double limit = std::fabs(longitude - meridian) <= 3 + 1e-9 ? kMm : 50 * kMm;
        QVERIFY2(ground < limit, qPrintable(QString::number(ground)));
    }

    // One test tells the hemisphere: latitude < 0 is south, 0 and -0 are
    // north. Latitudes whose radians underflow to -0 (or whose band would
    // round up to the equator's) still get the false northing and a southern
    // band, so the point comes back through its own zone array or its signed zone.
    void hemisphereOfTinyLatitudes_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addRow("smallest subnormal") << -std::numeric_limits<double>::denorm_min();
        QTest::addRow("-1e-323") << -1e-323;
        QTest::addRow("-1e-310") << -1e-310;
        QTest::addRow("-smallest normal") << -std::numeric_limits<double>::min();
        QTest::addRow("-1e-300") << -1e-300;
        QTest::addRow("-1e-15") << -1e-15;
        QTest::addRow("-1e-9") << -1e-9;
        QTest::addRow("-0") << -0.0;
        QTest::addRow("0") << 0.0;
        QTest::addRow("1e-323") << 1e-323;
        QTest::addRow("1e-15") << 1e-15;
    }
    void hemisphereOfTinyLatitudes()
    {
        QFETCH(double, latitude);
        const bool south = latitude < 0;
        for (double longitude : {10.0, 5.0, -70.0}) {
            Korvane::ZoneArray zone{};
            double e = 0, n = kUnwritten;
            Korvane::ll2utm(longitude, latitude, e, n, zone);
            QCOMPARE(zone[2] < 10, south);
            if (south)
                QVERIFY2(n > 9999999.9 && n <= 10000000, qPrintable(QString::number(n, 'g', 17)));
            else
                QVERIFY2(n >= 0 && n < 0.1 && !std::signbit(n),
                         qPrintable(QString::number(n, 'g', 17)));

            for (const Korvane::ZoneArray &back :
                 {zone, typedZone(south ? -zone[1] : zone[1])}) {
                double lon = kUnwritten, lat = kUnwritten;
                Korvane::utm2ll(e, n, lon, lat, back);
                QVERIFY2(std::fabs(lat - latitude) < 1e-12 && std::fabs(lon - longitude) < 1e-9,
                         qPrintable(QStringLiteral("%1 %2").arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17)));
            }
        }
    }

    // Values that follow exactly from the formulas, not just to a millimetre.
    void forwardExactValues()
    {
        double e = 0, n = 0;
        Korvane::ZoneArray z{};
        Korvane::ll2utm(-75, 40, e, n, z);
        QCOMPARE(e, 500000.0);

        Korvane::ll2utm(0, 0, e, n, z);
        QCOMPARE(n, 0.0);
        QVERIFY(e < 500000);

        Korvane::ll2utm(5, 60, e, n, z);  // 32V, west of its meridian 9E
        QCOMPARE(z[1], std::int64_t(32));
        QCOMPARE(std::round(e * 10) / 10, 276979.9);

        Korvane::ll2utm(0, 86, e, n, z);
        QCOMPARE(e, 2000000.0);
        QVERIFY(n < 2000000);

        double northE = 0, northN = 0;
        Korvane::ll2utm(0, 85, northE, northN, z);
        Korvane::ll2utm(0, -85, e, n, z);
        QCOMPARE(e, 2000000.0);
        QVERIFY(n > 2000000);
        QCOMPARE(n - 2000000, 2000000 - northN);

        // The zone array is the caller's: utmZone is left alone.
        Korvane::utmZone = {1, 2, 3};
        Korvane::ll2utm(-70, -33, e, n, z);
        QCOMPARE(z, (Korvane::ZoneArray{0, 19, 5}));
        QCOMPARE(Korvane::utmZone, (Korvane::ZoneArray{1, 2, 3}));
    }

    // Transverse Mercator up to 3.5 degrees either side of the meridian, at
    // every latitude of the grid. The inverse is fed GeographicLib's easting
    // and northing, so it is checked independently of our forward.
    void geographicLibTransverseMercator_data() { addDatumRows(); }
    void geographicLibTransverseMercator()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Korvane::FixedUTMZone = true;  // zone 18 whatever the longitude
        Worst forward, inverseInZone, inverseBeyond;
        for (double lat = -80; lat <= 84; lat += 0.5) {
            for (double offset = -3.5; offset <= 3.5; offset += 0.25) {
                const double lon = -75 + offset;
                double e = 0, n = 0, refE = 0, refN = 0;
                Korvane::ZoneArray zone{0, 18, 0};
                Korvane::ll2utm(lon, lat, e, n, zone);
                ref.utm(-75, lat, lon, refE, refN);
                forward.note(std::hypot(e - refE, n - refN), lat, lon);

                double backLon = 0, backLat = 0;
                Korvane::utm2ll(refE, refN, backLon, backLat, typedZone(Korvane::signedZone(18, lat)));
                (std::fabs(offset) <= 3 ? inverseInZone : inverseBeyond)
                    .note(ref.ground(lat, lon, backLat, backLon), lat, lon);
            }
        }
        QVERIFY_WITHIN(forward, kMm);
        // The inverse series lose accuracy faster away from the meridian.
        QVERIFY_WITHIN(inverseInZone, kMm);
        QVERIFY_WITHIN(inverseBeyond, 1.2 * kMm);
    }

    // Every zone of the globe about the meridian our zone rules choose; the
    // widened zones reach up to 6 degrees from their meridian.
    void geographicLibWholeGrid_data() { addDatumRows(); }
    void geographicLibWholeGrid()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Worst near, far;
        for (double lat = -80; lat <= 84; lat += 0.4) {
            for (double lon = -180; lon <= 180; lon += 0.35) {
                double e = 0, n = 0, refE = 0, refN = 0, lambda0 = 0;
                Korvane::ZoneArray zone{};
                Korvane::ll2utm(lon, lat, e, n, zone);
                Korvane::get_grid_zone(lon, lat, zone, lambda0);
                const double meridian = lambda0 * kDegreesPerRadian;
                ref.utm(meridian, lat, lon, refE, refN);
                (std::fabs(lon - meridian) <= 3.5 ? near : far)
                    .note(std::hypot(e - refE, n - refN), lat, lon);
            }
        }
        QVERIFY_WITHIN(near, kMm);
        QVERIFY_WITHIN(far, 1.2 * kMm);
    }

    // The polar formulas are closed (forward) or iterated to convergence
    // (inverse), so they match far better than the millimetre.
    void geographicLibPolar_data() { addDatumRows(); }
    void geographicLibPolar()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Worst forward, inverse;
        for (double depth = 0.05; depth <= 10; depth += 0.1) {
            for (double lon = -180; lon <= 180; lon += 7.5) {
                for (double lat : {std::min(84 + depth, 90.0), std::max(-80 - depth, -90.0)}) {
                    double e = 0, n = 0, refE = 0, refN = 0;
                    Korvane::ZoneArray zone{};
                    Korvane::ll2utm(lon, lat, e, n, zone);
                    ref.polar(lat, lon, refE, refN);
                    forward.note(std::hypot(e - refE, n - refN), lat, lon);

                    double backLon = 0, backLat = 0;
                    Korvane::utm2ll(refE, refN, backLon, backLat,
                                    Korvane::ZoneArray{0, zone[1], lat > 0 ? 21 : -1});
                    inverse.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
                }
            }
        }
        QVERIFY_WITHIN(forward, 0.05 * kMm);
        QVERIFY_WITHIN(inverse, 0.05 * kMm);
    }

    // ll2utm then utm2ll with the zone as a user would type it back. Near the
    // zone edges above 72 degrees the inverse series leave about 1.1e-8
    // degrees of longitude, still under a millimetre on the ground there. The
    // widened zones (32V, 31X to 37X) reach 6 degrees from their meridian,
    // where the inverse series of the program leave up to about 5 cm.
    void roundTrip_data() { addDatumRows(); }
    void roundTrip()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Worst ground, widened, degreesLow, degreesHigh, polar;
        for (double lat = -80; lat <= 84; lat += 0.35) {
            for (double lon = -180; lon <= 180; lon += 0.3) {
                double e = 0, n = 0, backLon = 0, backLat = 0;
                Korvane::ZoneArray zone{};
                Korvane::ll2utm(lon, lat, e, n, zone);
                Korvane::utm2ll(e, n, backLon, backLat, typedZone(Korvane::signedZone(zone[1], lat)));
                const double metres = ref.ground(lat, lon, backLat, backLon);
                if (std::fabs(lon - (6.0 * double(zone[1]) - 183)) > 3 + 1e-9) {
                    widened.note(metres, lat, lon);
                    continue;
                }
                ground.note(metres, lat, lon);
                const double degrees = std::max(std::fabs(backLat - lat), std::fabs(backLon - lon));
                (std::fabs(lat) <= 72 ? degreesLow : degreesHigh).note(degrees, lat, lon);
            }
        }
        // Polar points come back through their own band from 88 degrees on.
        for (double depth = 0; depth <= 2; depth += 0.05) {
            for (double lon = -180; lon <= 180; lon += 5) {
                for (double lat : {88 + depth, -88 - depth}) {
                    double e = 0, n = 0, backLon = 0, backLat = 0;
                    Korvane::ZoneArray zone{};
                    Korvane::ll2utm(lon, lat, e, n, zone);
                    Korvane::utm2ll(e, n, backLon, backLat, zone);
                    polar.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
                }
            }
        }
        QVERIFY_WITHIN(ground, kMm);
        QVERIFY(widened.value > 0);  // the sweep did reach the widened zones
        QVERIFY_WITHIN(widened, 50 * kMm);
        QVERIFY_WITHIN(degreesLow, 1e-8);
        QVERIFY_WITHIN(degreesHigh, 1.15e-8);
        QVERIFY_WITHIN(polar, 0.05 * kMm);
    }

    // Forward to UTM, then back with the zone array given in the row.
    void inverseCases_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<qint64>("zone");  // 0: the zone array ll2utm produced
        QTest::addColumn<qint64>("band");
        QTest::addColumn<double>("backLongitude");
        QTest::addColumn<double>("backLatitude");
        QTest::addColumn<double>("tolerance");  // degrees
        QTest::addRow("southern zone") << -70.0 << -33.0 << qint64(-19) << qint64(5) << -70.0 << -33.0 << 1e-8;
        // 4 degrees from the meridian at 60N: the series leave about 3 mm.
        QTest::addRow("32V typed back")
            << 5.0 << 60.0 << qint64(32) << qint64(15) << 5.0 << 60.0 << 1e-7;
        QTest::addRow("31X own band 20") << 7.0 << 81.0 << qint64(0) << qint64(0) << 7.0 << 81.0 << 1e-7;
        QTest::addRow("37X own band 20") << 41.9 << 83.9 << qint64(0) << qint64(0) << 41.9 << 83.9 << 1e-8;
        QTest::addRow("north polar band 21") << 10.0 << 89.0 << qint64(0) << qint64(0) << 10.0 << 89.0 << 1e-8;
        QTest::addRow("south polar band -1") << 10.0 << -89.0 << qint64(0) << qint64(0) << 10.0 << -89.0 << 1e-8;
    }
    void inverseCases()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(qint64, zone);
        QFETCH(qint64, band);
        QFETCH(double, backLongitude);
        QFETCH(double, backLatitude);
        QFETCH(double, tolerance);
        double e = 0, n = 0, lon = kUnwritten, lat = kUnwritten;
        Korvane::ZoneArray produced{};
        Korvane::ll2utm(longitude, latitude, e, n, produced);
        Korvane::utm2ll(e, n, lon, lat, zone == 0 ? produced : Korvane::ZoneArray{0, zone, band});
        QVERIFY2(std::fabs(lat - backLatitude) < tolerance && std::fabs(lon - backLongitude) < tolerance,
                 qPrintable(QStringLiteral("%1 %2").arg(lon, 0, 'g', 12).arg(lat, 0, 'g', 12)));
    }

    // Only the band's southern edge chooses hemisphere and grid.
    void inverseReadsTheBand()
    {
        double e = 0, n = 0, lon = 0, lat = 0;
        Korvane::ZoneArray zone{};
        Korvane::ll2utm(-70, -33, e, n, zone);
        Korvane::utm2ll(e, n, lon, lat, typedZone(19));
        QVERIFY2(lat > 0, qPrintable(QString::number(lat)));

        // 87.9N is polar for ll2utm, but its band (20) starts at 80N: the
        // inverse reads the polar easting and northing as zone 32.
        Korvane::ll2utm(10, 87.9, e, n, zone);
        QCOMPARE(zone[2], std::int64_t(20));
        Korvane::utm2ll(e, n, lon, lat, zone);
        QVERIFY2(std::fabs(lat - 87.9) > 1, qPrintable(QString::number(lat)));
    }

    // Switching datums between calls is always seen, and the two datums with
    // the same axes convert identically.
    void datumChangeIsSeen()
    {
        double e[5], n[5], lon[5], lat[5];
        for (int i : {0, 1, 2, 3, 4}) {
            Korvane::selectDatum(i);
            Korvane::ZoneArray z{};
            Korvane::ll2utm(-70, -33, e[i], n[i], z);
            Korvane::utm2ll(400000, 6000000, lon[i], lat[i], typedZone(-19));
        }
        QVERIFY(n[0] != n[1]);  // b alone differs, by 0.14 mm: about 1.4 cm here
        QVERIFY(std::fabs(n[0] - n[1]) < 0.05);
        QVERIFY(lat[0] != lat[1]);
        QVERIFY(std::fabs(n[0] - n[2]) > 1);
        QCOMPARE(e[3], e[4]);
        QCOMPARE(n[3], n[4]);
        QCOMPARE(lon[3], lon[4]);
        QCOMPARE(lat[3], lat[4]);
        // Back on WGS 84 the first results come back bit for bit.
        Korvane::selectDatum(0);
        double e0 = 0, n0 = 0;
        Korvane::ZoneArray z{};
        Korvane::ll2utm(-70, -33, e0, n0, z);
        QCOMPARE(e0, e[0]);
        QCOMPARE(n0, n[0]);
    }

    // The arranged-for-speed code against the formulas written out plainly:
    // random points over the globe, the polar caps, close to the poles and
    // the widened zones, in variable and fixed-zone mode, each way.
    void fastMatchesLiteral_data() { addDatumRows(); }
    void fastMatchesLiteral()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        std::mt19937_64 rng(9001 + datum);
        std::uniform_real_distribution<double> anyLon(-180, 180), anyLat(-90, 90),
            polarDepth(0, 10), widenedLon(0, 42), widenedLat(56, 84), unit(0, 1);
        Worst metres, degrees;
        for (int i = 0; i < 20000; ++i) {
            double lon = anyLon(rng), lat = anyLat(rng);
            if (i % 4 == 1)
                lat = (unit(rng) < 0.5 ? 84 + polarDepth(rng) * 0.6 : -80 - polarDepth(rng));
            else if (i % 4 == 2)
                lon = widenedLon(rng), lat = widenedLat(rng);
            else if (i % 8 == 3)  // 1e-8 to 0.01 degrees from a pole, where the
                                  // polar formulas magnify rounding most
                lat = (unit(rng) < 0.5 ? 1 : -1) * (90 - std::pow(10.0, -8 + 6 * unit(rng)));
            Korvane::FixedUTMZone = i % 3 == 0;
            // A fixed zone next to the point's own, as data spanning zones has.
            const std::int64_t held = std::clamp<std::int64_t>(
                Korvane::truncateToInt64((lon + 180) / 6 + 1) + i % 3 - 1, 1, 61);

            Korvane::ZoneArray fast{0, held, 0}, plain{0, held, 0};
            double e = 0, n = 0, pe = 0, pn = 0;
            Korvane::ll2utm(lon, lat, e, n, fast);
            LiteralProjections::ll2utm(lon, lat, pe, pn, plain);
            QCOMPARE(fast, plain);
            metres.note(std::max(std::fabs(e - pe), std::fabs(n - pn)), lat, lon);

            const bool polar = lat > 84 || lat < -80;
            const std::int64_t signedZone = Korvane::signedZone(fast[1], lat);
            const Korvane::ZoneArray back = polar
                ? Korvane::ZoneArray{0, fast[1], lat > 0 ? 21 : -1}
                : (i % 2 ? fast : typedZone(signedZone));
            double bl = 0, bp = 0, pbl = 0, pbp = 0;
            Korvane::utm2ll(e, n, bl, bp, back);
            LiteralProjections::utm2ll(e, n, pbl, pbp, back);
            degrees.note(std::max(std::fabs(bl - pbl), std::fabs(bp - pbp)), lat, lon);
        }
        QVERIFY_WITHIN(metres, 1e-6);
        QVERIFY_WITHIN(degrees, 1e-12);
    }

    // Numbers no caller checks: every call returns (the polar iteration
    // included), writes its outputs and says nothing; NaN goes through as
    // NaN, and a finite polar input gives a latitude on the globe.
    void badNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addRow("NaN") << kNaN;
        QTest::addRow("+inf") << kInf;
        QTest::addRow("-inf") << -kInf;
        QTest::addRow("1e300") << 1e300;
        QTest::addRow("-1e300") << -1e300;
        QTest::addRow("1e160") << 1e160;
        QTest::addRow("-9.3e18") << -9.3e18;
    }
    void badNumbers()
    {
        QFETCH(double, value);
        for (double other : {value, 1000000.0}) {
            double e = kUnwritten, n = kUnwritten;
            Korvane::ZoneArray z{};
            Korvane::ll2utm(value, other, e, n, z);
            QVERIFY(e != kUnwritten && n != kUnwritten);
            Korvane::ll2utm(other, value, e, n, z);
            QVERIFY(e != kUnwritten && n != kUnwritten);

            for (std::int64_t band : {15, 5, 21, -1}) {
                for (auto [east, north] : {std::pair{value, other}, std::pair{other, value}}) {
                    double lon = kUnwritten, lat = kUnwritten;
                    Korvane::utm2ll(east, north, lon, lat, Korvane::ZoneArray{0, 32, band});
                    QVERIFY(lon != kUnwritten && lat != kUnwritten);
                    if (std::isnan(value))
                        QVERIFY(std::isnan(lon));
                    const bool polar = band == 21 || band == -1;
                    if (polar && std::isfinite(east) && std::isfinite(north))
                        QVERIFY2(std::fabs(lat) <= 90 + 1e-9, qPrintable(QString::number(lat)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestProjections)
#include "tst_projections.moc"
