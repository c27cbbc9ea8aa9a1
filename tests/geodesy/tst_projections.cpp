// ll2utm and utm2ll against GeographicLib on every ellipsoid: its exact
// Transverse Mercator (TransverseMercatorExact), its polar stereographic
// projection and its UTMUPS zones; round trips; the zone and band edges, the
// 180th meridian, the polar grid both ways, and the refusal beyond the reach
// of the series.
#include "Internal.h"
#include "Korvane.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUnwritten = -12345.5;
constexpr double kMm = 1e-3;
constexpr double kUm = 1e-6;

// GeographicLib set up on the current ellipsoid.
struct Reference {
    double a = Korvane::a;
    double f = (Korvane::a - Korvane::b) / Korvane::a;
    GeographicLib::TransverseMercatorExact tm{a, f, 0.9996};
    GeographicLib::PolarStereographic ups{a, f, 0.994};
    GeographicLib::Geodesic geodesic{a, f};

    // UTM easting/northing about `meridian` (degrees), the hemisphere from
    // the latitude.
    void utm(double meridian, double lat, double lon, double &e, double &n) const
    {
        tm.Forward(meridian, lat, lon, e, n);
        e += 500000;
        if (lat < 0)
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
    int count = 0;
    QString where = QStringLiteral("nowhere");
    void note(double v, double lat, double lon)
    {
        ++count;
        if (!(v <= value)) {  // NaN is the worst of all
            value = v;
            where = QStringLiteral("%1 at lat %2 lon %3").arg(v, 0, 'g', 4).arg(lat, 0, 'g', 12).arg(lon, 0, 'g', 12);
        }
    }
    bool within(double limit) const { return count > 0 && value <= limit; }
};
#define QVERIFY_WITHIN(worst, limit) QVERIFY2((worst).within(limit), qPrintable((worst).where))

// The zone a typed or read zone gives the inverse: sign for the hemisphere.
Korvane::ZoneArray typedZone(std::int64_t signedZone)
{
    return Korvane::zoneArrayFromSigned(signedZone);
}
Korvane::ZoneArray polarZone(bool north)
{
    return {0, Korvane::kPolarZone, north ? Korvane::kNorthBand : Korvane::kSouthBand};
}

// Longitudes and latitudes at and just either side of every edge of the
// official exceptions (32V, 31X to 37X), of the columns next to them and of
// the 180th meridian.
const double kEdgeLongitudes[] = {-180, -174, 0, 3, 6, 9, 12, 18, 21, 24, 30, 33, 36, 42, 174, 180};
const double kEdgeLatitudes[] = {-80, 0, 56, 64, 72, 84};
const double kEdgeNudge = 1e-9;

const char *datumName(int datum)
{
    return Korvane::datums[std::size_t(datum)].name;
}
void addDatumRows()
{
    QTest::addColumn<int>("datum");
    for (int i = 0; i < int(Korvane::datums.size()); ++i)
        QTest::addRow("%s", datumName(i)) << i;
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
        Korvane::FixedUTMZone = false;
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
    }

    // USGS Professional Paper 1395, worked UTM example on Clarke 1866.
    void publishedExample()
    {
        Korvane::selectDatum(2);
        double e = 0, n = 0;
        QVERIFY(Korvane::ll2utm(-73.5, 40.5, e, n, Korvane::utmZone));
        QCOMPARE(Korvane::utmZone[1], std::int64_t(18));
        QVERIFY2(std::fabs(e - 627106.5) < 0.1 && std::fabs(n - 4484124.4) < 0.1,
                 qPrintable(QStringLiteral("%1 %2").arg(e, 0, 'f', 4).arg(n, 0, 'f', 4)));

        double lon = 0, lat = 0;
        QVERIFY(Korvane::utm2ll(627106.5, 4484124.4, lon, lat, typedZone(18)));
        // 0.1 m is about 1.3e-6 degrees.
        QVERIFY2(std::fabs(lat - 40.5) < 1.5e-6 && std::fabs(lon + 73.5) < 1.5e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(lat, 0, 'g', 12).arg(lon, 0, 'g', 12)));
    }

    // Points 0.5 to 35 degrees from the meridian at every latitude of the
    // grid, forward and inverse, against the exact mapping: a micrometre.
    // The inverse is fed the exact easting and northing, so it is checked
    // independently of our forward.
    void exactTransverseMercator_data()
    {
        QTest::addColumn<int>("datum");
        QTest::addColumn<double>("offset");
        for (int datum = 0; datum < int(Korvane::datums.size()); ++datum)
            for (double offset : {0.5, 3.0, 6.0, 10.0, 20.0, 35.0})
                QTest::addRow("%s %g degrees", datumName(datum), offset) << datum << offset;
    }
    void exactTransverseMercator()
    {
        QFETCH(int, datum);
        QFETCH(double, offset);
        Korvane::selectDatum(datum);
        const Reference ref;
        Korvane::FixedUTMZone = true;  // zone 18 whatever the longitude
        Worst forward, inverse;
        for (double lat = -80; lat <= 84; lat += 0.5) {
            for (double lon : {-75 - offset, -75 + offset}) {
                double e = 0, n = 0, refE = 0, refN = 0;
                Korvane::ZoneArray zone{0, 18, 0};
                QVERIFY(Korvane::ll2utm(lon, lat, e, n, zone));
                ref.utm(-75, lat, lon, refE, refN);
                forward.note(std::hypot(e - refE, n - refN), lat, lon);

                double backLon = 0, backLat = 0;
                QVERIFY(Korvane::utm2ll(refE, refN, backLon, backLat,
                                        typedZone(Korvane::signedZone(18, lat))));
                inverse.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
            }
        }
        QVERIFY_WITHIN(forward, kUm);
        QVERIFY_WITHIN(inverse, kUm);
    }

    // Random points over the whole globe against GeographicLib's UTMUPS: the
    // same zone (0 for the polar grid), hemisphere, easting and northing, and
    // back through the zone as a cell would give it, to 1e-9 degrees.
    void randomGlobe_data() { addDatumRows(); }
    void randomGlobe()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        const GeographicLib::TransverseMercatorExact &tm = ref.tm;
        std::mt19937_64 rng(4242 + datum);
        std::uniform_real_distribution<double> anyLon(-180, 180), anyLat(-90, 90);
        Worst metres, degrees;
        for (int i = 0; i < 3000; ++i) {
            const double lon = anyLon(rng), lat = anyLat(rng);
            double e = 0, n = 0;
            Korvane::ZoneArray zone{};
            QVERIFY(Korvane::ll2utm(lon, lat, e, n, zone));

            // UTMUPS puts exactly 84N into UPS; the random points never hit it.
            const int refZone = GeographicLib::UTMUPS::StandardZone(lat, lon);
            QCOMPARE(zone[1], std::int64_t(refZone));
            double refE = 0, refN = 0;
            if (refZone == 0) {
                ref.polar(lat, lon, refE, refN);
            } else {
                // UTMUPS itself uses the series: the exact mapping is the reference.
                tm.Forward(6.0 * refZone - 183, lat, lon, refE, refN);
                refE += 500000;
                refN += lat < 0 ? 10000000 : 0;
            }
            metres.note(std::hypot(e - refE, n - refN), lat, lon);

            const bool north = lat >= 0;
            const Korvane::ZoneArray back = zone[1] == 0
                ? polarZone(north)
                : typedZone(Korvane::signedZone(zone[1], lat));
            double backLon = kUnwritten, backLat = kUnwritten;
            QVERIFY(Korvane::utm2ll(e, n, backLon, backLat, back));
            // Longitude means little within a metre of a pole.
            const double lonWeight = std::cos(lat * M_PI / 180) > 1e-6 ? std::cos(lat * M_PI / 180) : 0;
            degrees.note(std::max(std::fabs(backLat - lat),
                                  lonWeight * std::fabs(std::remainder(backLon - lon, 360.0))),
                         lat, lon);
        }
        QVERIFY_WITHIN(metres, kUm);
        QVERIFY_WITHIN(degrees, 1e-11);
    }

    // Zone numbers at and around every edge of the official exceptions, the
    // equator, the polar limits and the 180th meridian, against
    // GeographicLib's standard zone (UTM forced up to 84N, which is ours too);
    // beyond 84N the polar grid, zone 0. Each point is projected about its
    // zone's own meridian and comes back through that zone, to a micrometre.
    void zoneEdges_data()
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
    void zoneEdges()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        const Reference ref;
        Korvane::ZoneArray zone{};
        double e = 0, n = 0, lambda0 = kUnwritten;
        QVERIFY(Korvane::ll2utm(longitude, latitude, e, n, zone));
        const bool polar = latitude > 84 || latitude < -80;
        const int expected = polar
            ? 0
            : GeographicLib::UTMUPS::StandardZone(latitude, longitude, GeographicLib::UTMUPS::UTM);
        QCOMPARE(zone[1], std::int64_t(expected));

        Korvane::ZoneArray again{};
        Korvane::get_grid_zone(longitude, latitude, again, lambda0);
        QCOMPARE(again, zone);
        double refE = 0, refN = 0;
        Korvane::ZoneArray back = polarZone(latitude >= 0);
        if (polar) {
            QCOMPARE(lambda0, 0.0);
            ref.polar(latitude, longitude, refE, refN);
        } else {
            const double meridian = 6.0 * expected - 183;
            QVERIFY(std::fabs(lambda0 * 180 / M_PI - meridian) < 1e-12);
            ref.utm(meridian, latitude, longitude, refE, refN);
            back = typedZone(Korvane::signedZone(zone[1], latitude));
        }
        QVERIFY2(std::hypot(e - refE, n - refN) < kUm,
                 qPrintable(QStringLiteral("%1 %2 against %3 %4")
                                .arg(e, 0, 'f', 7).arg(n, 0, 'f', 7)
                                .arg(refE, 0, 'f', 7).arg(refN, 0, 'f', 7)));

        double backLon = kUnwritten, backLat = kUnwritten;
        QVERIFY(Korvane::utm2ll(e, n, backLon, backLat, back));
        QVERIFY(backLon >= -180 && backLon < 180);
        const double ground = ref.ground(latitude, longitude, backLat, backLon);
        QVERIFY2(ground < kUm, qPrintable(QString::number(ground)));
    }

    // The widened zones reach 6 degrees from their meridian: whole sweeps of
    // 32V and 31X to 37X there and back, and against the exact mapping.
    void widenedZones_data() { addDatumRows(); }
    void widenedZones()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Worst forward, roundTrip;
        auto visit = [&](double lon, double lat) {
            double e = 0, n = 0, backLon = 0, backLat = 0, refE = 0, refN = 0;
            Korvane::ZoneArray zone{};
            QVERIFY(Korvane::ll2utm(lon, lat, e, n, zone));
            ref.utm(6.0 * double(zone[1]) - 183, lat, lon, refE, refN);
            forward.note(std::hypot(e - refE, n - refN), lat, lon);
            QVERIFY(Korvane::utm2ll(e, n, backLon, backLat, typedZone(zone[1])));
            roundTrip.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
        };
        for (double lat = 56; lat < 64; lat += 0.25)
            for (double lon = 3; lon < 12; lon += 0.25)
                visit(lon, lat);
        for (double lat = 72; lat <= 84; lat += 0.25)
            for (double lon = 0; lon < 42; lon += 0.25)
                visit(lon, lat);
        QVERIFY_WITHIN(forward, kUm);
        QVERIFY_WITHIN(roundTrip, kUm);
    }

    // The polar grid both ways against GeographicLib's polar stereographic:
    // ll2utm gives zone 0 with the band's hemisphere, and utm2ll reads zone 0
    // back through the polar inverse.
    void polarBothWays_data() { addDatumRows(); }
    void polarBothWays()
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
                    QVERIFY(Korvane::ll2utm(lon, lat, e, n, zone));
                    QCOMPARE(zone[1], Korvane::kPolarZone);
                    QCOMPARE(zone[2] >= 10, lat > 0);
                    ref.polar(lat, lon, refE, refN);
                    forward.note(std::hypot(e - refE, n - refN), lat, lon);

                    double backLon = 0, backLat = 0;
                    QVERIFY(Korvane::utm2ll(refE, refN, backLon, backLat, polarZone(lat > 0)));
                    inverse.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
                    // And through the zone array ll2utm left.
                    QVERIFY(Korvane::utm2ll(refE, refN, backLon, backLat, zone));
                    inverse.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
                }
            }
        }
        QVERIFY_WITHIN(forward, kUm);
        QVERIFY_WITHIN(inverse, kUm);
    }

    // In fixed-zone mode a polar point is still projected in the polar grid,
    // and the fixed zone stays where it is for the next point.
    void fixedZoneKeepsPolar()
    {
        const Reference ref;
        Korvane::FixedUTMZone = true;
        Korvane::ZoneArray zone{0, 19, 0};
        double e = 0, n = 0, refE = 0, refN = 0;
        QVERIFY(Korvane::ll2utm(100, -85, e, n, zone));
        ref.polar(-85, 100, refE, refN);
        QVERIFY(std::hypot(e - refE, n - refN) < kUm);
        QCOMPARE(zone[1], std::int64_t(19));
        QVERIFY(Korvane::inPolarGrid(-85));
        QVERIFY(Korvane::ll2utm(-66, 10, e, n, zone));
        ref.utm(-69, 10, -66, refE, refN);
        QVERIFY(std::hypot(e - refE, n - refN) < kUm);

        // A fixed zone that is no zone projects nothing: it would be read
        // back as another grid.
        for (std::int64_t bad : {std::int64_t(0), std::int64_t(62), std::int64_t(-70)}) {
            messages.clear();
            zone = {0, bad, 0};
            e = n = kUnwritten;
            QVERIFY(!Korvane::ll2utm(-66, 10, e, n, zone));
            QCOMPARE(messages, std::vector<std::string>{"Invalid grid zone format"});
            QCOMPARE(e, kUnwritten);
        }
        messages.clear();
    }

    // Longitudes on the circle: 180 is zone 1, and a fixed zone measures the
    // difference from its meridian the short way round.
    void antimeridian_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<qint64>("fixedZone");  // 0: variable
        QTest::addColumn<qint64>("zone");
        QTest::addColumn<double>("meridian");
        QTest::addColumn<double>("backLongitude");
        QTest::addRow("180 is zone 1") << 180.0 << 10.0 << qint64(0) << qint64(1) << -177.0 << -180.0;
        QTest::addRow("-180 is zone 1") << -180.0 << -10.0 << qint64(0) << qint64(1) << -177.0 << -180.0;
        QTest::addRow("179.9 in zone 60") << 179.9 << 10.0 << qint64(0) << qint64(60) << 177.0 << 179.9;
        QTest::addRow("179.9 in fixed zone 1") << 179.9 << 10.0 << qint64(1) << qint64(1) << -177.0 << 179.9;
        QTest::addRow("-179.9 in fixed zone 60") << -179.9 << -40.0 << qint64(60) << qint64(60) << 177.0 << -179.9;
        QTest::addRow("190 is -170") << 190.0 << 10.0 << qint64(0) << qint64(2) << -171.0 << -170.0;
        QTest::addRow("-300 at 10N is 60E") << -300.0 << 10.0 << qint64(0) << qint64(41) << 63.0 << 60.0;
        QTest::addRow("zone 61 of old lists") << 180.0 << 10.0 << qint64(61) << qint64(61) << 183.0 << -180.0;
    }
    void antimeridian()
    {
        QFETCH(double, longitude);
        QFETCH(double, latitude);
        QFETCH(qint64, fixedZone);
        QFETCH(qint64, zone);
        QFETCH(double, meridian);
        QFETCH(double, backLongitude);
        const Reference ref;
        Korvane::FixedUTMZone = fixedZone != 0;
        Korvane::ZoneArray z{0, fixedZone, 0};
        double e = 0, n = 0, refE = 0, refN = 0;
        QVERIFY(Korvane::ll2utm(longitude, latitude, e, n, z));
        QCOMPARE(z[1], std::int64_t(zone));
        ref.utm(meridian, latitude, longitude, refE, refN);
        QVERIFY2(std::hypot(e - refE, n - refN) < kUm,
                 qPrintable(QStringLiteral("%1 %2 against %3 %4").arg(e, 0, 'f', 4).arg(n, 0, 'f', 4)
                                .arg(refE, 0, 'f', 4).arg(refN, 0, 'f', 4)));
        QVERIFY(std::fabs(e - 500000) < 700000);  // never millions of kilometres

        double lon = kUnwritten, lat = kUnwritten;
        QVERIFY(Korvane::utm2ll(e, n, lon, lat, typedZone(Korvane::signedZone(zone, latitude))));
        QVERIFY2(std::fabs(lon - backLongitude) < 1e-11 && std::fabs(lat - latitude) < 1e-11,
                 qPrintable(QStringLiteral("%1 %2").arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17)));
    }

    // Beyond the reach of the series (eta 1.6, about 10,180 km from the
    // meridian) nothing is projected or converted and one message says so;
    // just inside it the point is right to a millimetre.
    void beyondTheReach_data() { addDatumRows(); }
    void beyondTheReach()
    {
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        const Reference ref;
        Korvane::FixedUTMZone = true;
        const double reach = Korvane::maxGridDistance();
        QVERIFY(reach > 10170000 && reach < 10190000);

        // On the equator eta 1.6 is about 68 degrees from the meridian.
        double e = kUnwritten, n = kUnwritten;
        Korvane::ZoneArray zone{0, 26, 0};
        QVERIFY(!Korvane::ll2utm(-27 + 70, 0, e, n, zone));
        QCOMPARE(e, kUnwritten);
        QCOMPARE(messages, std::vector<std::string>{
            "Points more than 10,180 km from the central meridian of zone 26 cannot be "
            "projected in that zone."});
        messages.clear();
        // The singular points of the mapping, and beyond the reach westward.
        for (double lon : {-27 + 90.0, -27 - 90.0, -27 - 70.0})
            QVERIFY(!Korvane::ll2utm(lon, 0, e, n, zone));
        QCOMPARE(messages.size(), std::size_t(3));
        messages.clear();
        // Each refusal names its own zone and its own words, right after one
        // that named others.
        for (const std::int64_t number : {27, 26}) {
            Korvane::ZoneArray other{0, number, 0};
            QVERIFY(!Korvane::ll2utm(6.0 * double(number) - 183 + 70, 0, e, n, other));
        }
        double farLon = kUnwritten, farLat = kUnwritten;
        QVERIFY(!Korvane::utm2ll(500000 + 1.01 * reach, 0, farLon, farLat, typedZone(26)));
        QCOMPARE(messages, (std::vector<std::string>{
            "Points more than 10,180 km from the central meridian of zone 27 cannot be "
            "projected in that zone.",
            "Points more than 10,180 km from the central meridian of zone 26 cannot be "
            "projected in that zone.",
            "Eastings and northings more than 10,180 km from the central meridian of zone 26, "
            "or beyond its opposite equator, cannot be converted."}));
        messages.clear();

        // The equator beyond 90 degrees is the mapping's cut (north and south
        // of the meridian's far half at once): the sweep steps over it.
        Worst inside;
        for (double lat = -79; lat <= 84; lat += 2) {
            for (double offset = 30; offset < 180; offset += 1.5) {
                for (double lon : {-27 - offset, -27 + offset}) {
                    double refE = 0, refN = 0;
                    ref.utm(-27, lat, lon, refE, refN);
                    const bool within = std::fabs(refE - 500000) < reach * 0.9999;
                    const bool beyond = std::fabs(refE - 500000) > reach * 1.0001;
                    e = n = kUnwritten;
                    const bool projected = Korvane::ll2utm(lon, lat, e, n, zone);
                    if (within) {
                        QVERIFY(projected);
                        inside.note(std::hypot(e - refE, n - refN), lat, lon);
                        double backLon = 0, backLat = 0;
                        QVERIFY(Korvane::utm2ll(e, n, backLon, backLat,
                                                typedZone(Korvane::signedZone(26, lat))));
                        inside.note(ref.ground(lat, lon, backLat, backLon), lat, lon);
                    } else if (beyond) {
                        QVERIFY2(!projected, qPrintable(QStringLiteral("%1 %2").arg(lat).arg(lon)));
                        QCOMPARE(e, kUnwritten);
                        // Nor are the exact coordinates converted back.
                        double backLon = kUnwritten, backLat = kUnwritten;
                        QVERIFY(!Korvane::utm2ll(refE, refN, backLon, backLat,
                                                 typedZone(Korvane::signedZone(26, lat))));
                        QCOMPARE(backLon, kUnwritten);
                    }
                }
            }
        }
        QVERIFY_WITHIN(inside, kMm);
        messages.clear();

        // Typed coordinates: an easting beyond the reach, a northing beyond
        // the opposite equator.
        double lon = kUnwritten, lat = kUnwritten;
        QVERIFY(!Korvane::utm2ll(500000 + reach * 1.001, 1000000, lon, lat, typedZone(31)));
        QVERIFY(!Korvane::utm2ll(500000, 20100000, lon, lat, typedZone(31)));
        QCOMPARE(lon, kUnwritten);
        QCOMPARE(messages.size(), std::size_t(2));
        QVERIFY(QString::fromStdString(messages[0]).contains(QStringLiteral("zone 31")));
        messages.clear();
    }

    // Points prepared in a run, as a pass prepares its rows, project to the
    // same bits, zones and messages as each one alone: in both zone modes,
    // with points the projection refuses, polar points, the 180th meridian
    // and lanes left over in the middle of the run. A prepared point that
    // belongs to another point or another ellipsoid is not taken.
    void preparedPoints_data()
    {
        QTest::addColumn<int>("datum");
        QTest::addColumn<bool>("fixed");
        for (int i = 0; i < int(Korvane::datums.size()); ++i) {
            QTest::addRow("%s, variable", datumName(i)) << i << false;
            QTest::addRow("%s, fixed", datumName(i)) << i << true;
        }
    }
    void preparedPoints()
    {
        QFETCH(int, datum);
        QFETCH(bool, fixed);
        Korvane::selectDatum(datum);
        Korvane::FixedUTMZone = fixed;
        std::mt19937_64 random(std::uint64_t(datum) * 2 + fixed);
        std::uniform_real_distribution<double> anyLon(-200, 560), anyLat(-90, 90);
        std::vector<double> lons, lats;
        for (int i = 0; i < 4000; ++i) {
            lons.push_back(anyLon(random));
            lats.push_back(anyLat(random));
        }
        const double specials[][2] = {{180, 0},     {-180, 45},   {0, 0},     {3, 0},
                                      {-27 + 90, 0}, {-27 + 70, 1}, {10, 84},   {10, 84.0001},
                                      {10, -80},    {10, -80.0001}, {kNaN, 10}, {10, kNaN},
                                      {kInf, 10},   {10, 91},     {-0.0, -0.0}, {1e300, 5}};
        for (const auto &p : specials) {
            lons.push_back(p[0]);
            lats.push_back(p[1]);
        }
        const Korvane::ZoneArray start{0, fixed ? 26 : 0, 0};
        std::vector<Korvane::PreparedPoint> prepared(lons.size());
        // Runs of uneven length, as the ends of a pass's pieces leave them.
        for (std::size_t at = 0; at < lons.size();) {
            const std::size_t run = std::min<std::size_t>(lons.size() - at, 1 + at % 67);
            Korvane::prepareProjections(lons.data() + at, lats.data() + at, run, start,
                                        prepared.data() + at);
            at += run;
        }
        std::size_t refused = 0;
        for (std::size_t i = 0; i < lons.size(); ++i) {
            Korvane::ZoneArray alone = start, inRun = start;
            double e1 = kUnwritten, n1 = kUnwritten, s1 = kUnwritten;
            double e2 = kUnwritten, n2 = kUnwritten, s2 = kUnwritten;
            const bool one = Korvane::ll2utm(lons[i], lats[i], e1, n1, alone, s1);
            const std::vector<std::string> toldAlone = messages;
            messages.clear();
            const bool two = Korvane::ll2utm(lons[i], lats[i], e2, n2, inRun, &s2, prepared[i]);
            const QString where = QStringLiteral("%1 %2").arg(lons[i], 0, 'g', 17).arg(lats[i], 0, 'g', 17);
            QVERIFY2(one == two, qPrintable(where));
            QVERIFY2(alone == inRun, qPrintable(where));
            QVERIFY2(messages == toldAlone, qPrintable(where));
            refused += !one;
            messages.clear();
            if (one) {
                QCOMPARE(std::bit_cast<std::uint64_t>(e2), std::bit_cast<std::uint64_t>(e1));
                QCOMPARE(std::bit_cast<std::uint64_t>(n2), std::bit_cast<std::uint64_t>(n1));
                QCOMPARE(std::bit_cast<std::uint64_t>(s2), std::bit_cast<std::uint64_t>(s1));
            }
        }
        QVERIFY2(refused > (fixed ? 100u : 3u), qPrintable(QString::number(refused)));

        // And back: the inverse of eastings and northings anywhere on and
        // beyond the grid, in zones south and north, polar and invalid ones.
        std::uniform_real_distribution<double> anyEasting(-1.2e7, 1.3e7), anyNorthing(-2e7, 3e7);
        std::uniform_int_distribution<int> anyZone(-62, 62);
        std::vector<double> eastings, northings;
        std::vector<Korvane::ZoneArray> zones;
        for (int i = 0; i < 4000; ++i) {
            eastings.push_back(anyEasting(random));
            northings.push_back(anyNorthing(random));
            const int zone = anyZone(random);
            zones.push_back(zone == 62 ? polarZone(i % 2 == 0) : typedZone(zone));
        }
        for (double e : {500000.0, kNaN, -kInf})
            for (double n : {0.0, 9999999.9, kNaN}) {
                eastings.push_back(e);
                northings.push_back(n);
                zones.push_back(typedZone(-19));
            }
        std::vector<Korvane::PreparedInverse> inverses(eastings.size());
        for (std::size_t at = 0; at < eastings.size();) {
            const std::size_t run = std::min<std::size_t>(eastings.size() - at, 1 + at % 61);
            Korvane::prepareInverses(eastings.data() + at, northings.data() + at,
                                     zones.data() + at, run, inverses.data() + at);
            at += run;
        }
        std::size_t converted = 0;
        for (std::size_t i = 0; i < eastings.size(); ++i) {
            double lon1 = kUnwritten, lat1 = kUnwritten, lon2 = kUnwritten, lat2 = kUnwritten;
            const bool one = Korvane::utm2ll(eastings[i], northings[i], lon1, lat1, zones[i]);
            const std::vector<std::string> toldAlone = messages;
            messages.clear();
            const bool two =
                Korvane::utm2ll(eastings[i], northings[i], lon2, lat2, zones[i], inverses[i]);
            const QString where = QStringLiteral("%1 %2 zone %3")
                                      .arg(eastings[i], 0, 'g', 17)
                                      .arg(northings[i], 0, 'g', 17)
                                      .arg(zones[i][1]);
            QVERIFY2(one == two && messages == toldAlone, qPrintable(where));
            messages.clear();
            converted += one;
            QVERIFY2(std::bit_cast<std::uint64_t>(lon1) == std::bit_cast<std::uint64_t>(lon2)
                         && std::bit_cast<std::uint64_t>(lat1) == std::bit_cast<std::uint64_t>(lat2),
                     qPrintable(where));
        }
        QVERIFY(converted > 1000 && converted < eastings.size() - 1000);

        // Prepared for the neighbouring point, or on another ellipsoid.
        Korvane::PreparedPoint other;
        const double lon[] = {-70.5, -70.25}, lat[] = {-33.25, -33.25};
        Korvane::prepareProjections(lon, lat, 1, start, &other);
        double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
        Korvane::ZoneArray zone = start;
        QVERIFY(Korvane::ll2utm(lon[1], lat[1], e1, n1, zone));
        QVERIFY(Korvane::ll2utm(lon[1], lat[1], e2, n2, zone, nullptr, other));
        QCOMPARE(e2, e1);
        QCOMPARE(n2, n1);
        Korvane::selectDatum(datum == 2 ? 0 : 2);
        QVERIFY(Korvane::ll2utm(lon[0], lat[0], e1, n1, zone));
        QVERIFY(Korvane::ll2utm(lon[0], lat[0], e2, n2, zone, nullptr, other));
        QCOMPARE(e2, e1);
        QCOMPARE(n2, n1);
        messages.clear();
    }

    // The four-lane arithmetic and the one-point arithmetic of processors
    // without AVX2 agree to 10 nm in the grid (a few units in the last place
    // of a northing) and to 1e-12 degrees (more than 1e-13 only in longitudes
    // near the pole), far below what either may differ from the exact mapping.
    void fourLanesAgreeWithOnePoint_data() { addDatumRows(); }
    void fourLanesAgreeWithOnePoint()
    {
        if (!Korvane::detail::hasFourLanes())
            QSKIP("one-point arithmetic only here");
        QFETCH(int, datum);
        Korvane::selectDatum(datum);
        Korvane::FixedUTMZone = true;
        std::mt19937_64 random(std::uint64_t(datum) + 11);
        std::uniform_real_distribution<double> lonOff(-40, 40), anyLat(-79.9, 83.9);
        Worst grid, degrees;
        for (int i = 0; i < 20000; ++i) {
            const double lat = anyLat(random), lon = -27 + lonOff(random);
            double e[2], n[2], backLon[2], backLat[2];
            bool ok[2], back[2];
            for (int lanes = 0; lanes < 2; ++lanes) {
                Korvane::detail::allowFourLanes(lanes == 0);
                Korvane::ZoneArray zone{0, 26, 0};
                ok[lanes] = Korvane::ll2utm(lon, lat, e[lanes], n[lanes], zone);
                back[lanes] = ok[lanes]
                    && Korvane::utm2ll(e[lanes], n[lanes], backLon[lanes], backLat[lanes],
                                       typedZone(Korvane::signedZone(26, lat)));
            }
            Korvane::detail::allowFourLanes(true);
            QCOMPARE(ok[1], ok[0]);
            QCOMPARE(back[1], back[0]);
            if (!back[0])
                continue;
            grid.note(std::hypot(e[1] - e[0], n[1] - n[0]), lat, lon);
            degrees.note(std::max(std::fabs(backLon[1] - backLon[0]),
                                  std::fabs(backLat[1] - backLat[0])),
                         lat, lon);
        }
        messages.clear();
        QVERIFY_WITHIN(grid, 1e-8);
        QVERIFY_WITHIN(degrees, 1e-12);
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
            QVERIFY(Korvane::ll2utm(longitude, latitude, e, n, zone));
            QCOMPARE(zone[2] < 10, south);
            if (south)
                QVERIFY2(n > 9999999.9 && n <= 10000000, qPrintable(QString::number(n, 'g', 17)));
            else
                QVERIFY2(n >= 0 && n < 0.1 && !std::signbit(n),
                         qPrintable(QString::number(n, 'g', 17)));

            for (const Korvane::ZoneArray &back :
                 {zone, typedZone(south ? -zone[1] : zone[1])}) {
                double lon = kUnwritten, lat = kUnwritten;
                QVERIFY(Korvane::utm2ll(e, n, lon, lat, back));
                QVERIFY2(std::fabs(lat - latitude) < 1e-12 && std::fabs(lon - longitude) < 1e-9,
                         qPrintable(QStringLiteral("%1 %2").arg(lon, 0, 'g', 17).arg(lat, 0, 'g', 17)));
            }
        }
    }

    // Values that follow exactly from the mapping, not just to a micrometre.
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

    // A typed zone carries only its hemisphere: the inverse reads band 15 as
    // north and 5 as south, whatever the point's own band; a polar band read
    // with a zone number still means the polar grid.
    void inverseReadsTheBand()
    {
        double e = 0, n = 0, lon = 0, lat = 0;
        Korvane::ZoneArray zone{};
        Korvane::ll2utm(-70, -33, e, n, zone);
        QVERIFY(Korvane::utm2ll(e, n, lon, lat, typedZone(19)));
        QVERIFY2(lat > 0, qPrintable(QString::number(lat)));
        QVERIFY(Korvane::utm2ll(e, n, lon, lat, typedZone(-19)));
        QVERIFY(std::fabs(lat + 33) < 1e-11 && std::fabs(lon + 70) < 1e-11);

        Korvane::FixedUTMZone = true;
        zone = {0, 32, 0};
        Korvane::ll2utm(10, 89, e, n, zone);
        QCOMPARE(zone, (Korvane::ZoneArray{0, 32, 21}));
        QVERIFY(Korvane::utm2ll(e, n, lon, lat, zone));
        QVERIFY(std::fabs(lat - 89) < 1e-11 && std::fabs(lon - 10) < 1e-9);
    }

    // Switching datums between calls is always seen, and the two datums with
    // the same ellipsoid convert identically.
    void datumChangeIsSeen()
    {
        double e[5], n[5], lon[5], lat[5];
        for (int i : {0, 1, 2, 3, 4}) {
            Korvane::selectDatum(i);
            Korvane::ZoneArray z{};
            Korvane::ll2utm(-70, -33, e[i], n[i], z);
            Korvane::utm2ll(400000, 6000000, lon[i], lat[i], typedZone(-19));
        }
        QVERIFY(n[0] != n[1]);  // b differs by 0.1 mm: about 0.1 mm here too
        QVERIFY(std::fabs(n[0] - n[1]) < 0.001);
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

    // Numbers no reader gives: every call returns and says whether it
    // computed a point; what it computed is finite.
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
        for (double other : {value, 1000000.0, 45.0}) {
            for (bool fixed : {false, true}) {
                Korvane::FixedUTMZone = fixed;
                for (auto [lonIn, latIn] : {std::pair{value, other}, std::pair{other, value}}) {
                    double e = kUnwritten, n = kUnwritten;
                    Korvane::ZoneArray z{0, 31, 0};
                    if (Korvane::ll2utm(lonIn, latIn, e, n, z))
                        QVERIFY(std::isfinite(e) && std::isfinite(n));
                    else
                        QVERIFY(e == kUnwritten && n == kUnwritten);
                }
            }
            Korvane::FixedUTMZone = false;
            for (std::int64_t band : {15, 5, 21, -1}) {
                for (std::int64_t number : {std::int64_t(0), std::int64_t(32)}) {
                    for (auto [east, north] : {std::pair{value, other}, std::pair{other, value}}) {
                        double lon = kUnwritten, lat = kUnwritten;
                        if (Korvane::utm2ll(east, north, lon, lat, Korvane::ZoneArray{0, number, band})) {
                            QVERIFY(std::isfinite(lon) && std::isfinite(lat));
                            QVERIFY(std::fabs(lat) <= 90 && lon >= -180 && lon < 180);
                        } else {
                            QVERIFY(lon == kUnwritten && lat == kUnwritten);
                        }
                    }
                }
            }
        }
        messages.clear();
    }
};

// Every case twice where the processor has AVX2: with the four-lane
// arithmetic every point takes there, and with the one-point arithmetic of
// other processors.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestProjections test;
    int failed = QTest::qExec(&test, argc, argv);
    if (Korvane::detail::hasFourLanes()) {
        Korvane::detail::allowFourLanes(false);
        std::puts("Again, one point at a time:");
        failed += QTest::qExec(&test, argc, argv);
        Korvane::detail::allowFourLanes(true);
    }
    return failed;
}
#include "tst_projections.moc"
