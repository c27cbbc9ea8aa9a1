// The reader of coordinate text: every notation users write, and every form
// that must be refused rather than read in part.
#include "CoordinateText.h"

#include <GeographicLib/UTMUPS.hpp>

#include <QTest>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace CoordinateText;

// Test data columns travel as QVariant, which needs these enums known to the meta-type system.
Q_DECLARE_METATYPE(CoordinateText::Kind)
Q_DECLARE_METATYPE(CoordinateText::Status)

class TestCoordinateText : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void sameTextAsQString();
    void plainDecimalsReadAsFromChars();
    void zones_data();
    void zones();
    void gridLimitsAgreeWithReference_data();
    void gridLimitsAgreeWithReference();
};

// Rows that are not Ok give 0 as their value, because numbers() checks that a refused text leaves
// no partly read number behind.
void TestCoordinateText::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Status>("status");
    QTest::addColumn<double>("value");

    const Kind lon = Kind::Longitude, lat = Kind::Latitude, m = Kind::Metres;
    const Status ok = Status::Ok, no = Status::Unreadable, empty = Status::Empty;
    auto row = [](const char *name, const QString &text, Kind kind, Status status, double value) {
        QTest::addRow("%s", name) << text << kind << status << value;
    };

    row("plain", "-70.6693", lon, ok, -70.6693);
    row("blanks around", " \t-33.5 ", lat, ok, -33.5);
    row("exponent", "6.2977e6", m, ok, 6297700);
    row("plus sign", "+12", m, ok, 12);
    row("leading dot", ".5", m, ok, 0.5);
    row("minus zero", "-0", lat, ok, 0);
    // A single comma without a dot is a decimal comma, even before three digits: 344,846 is
    // 344.846. With a dot after it or a second comma, commas separate thousands.
    row("decimal comma", "-70,6693", lon, ok, -70.6693);
    row("decimal comma metres", "344,846", m, ok, 344.846);
    row("thousands with decimals", "6,297,700.156", m, ok, 6297700.156);
    row("thousands, one group and decimals", "297,700.5", m, ok, 297700.5);
    row("thousands, two groups", "6,297,700", m, ok, 6297700);
    row("no-break space around", QString::fromUtf8("\u00A012.5\u00A0"), m, ok, 12.5);

    // The letter S or W negates the whole sum, not just the degrees: 33 + 26/60 + 56.1/3600 gives
    // about -33.448917.
    row("dms marks", QString::fromUtf8("33°26'56.1\"S"), lat, ok, -(33 + 26 / 60.0 + 56.1 / 3600));
    row("dms blanks", "33 26 56.1 S", lat, ok, -(33 + 26 / 60.0 + 56.1 / 3600));
    // The same latitude as above with decimal minutes, since 56.1 seconds are 0.935 of a minute.
    row("dms letter first", "S33 26.935", lat, ok, -(33 + 26.935 / 60));
    row("dms colons", "33:26:56.1S", lat, ok, -(33 + 26 / 60.0 + 56.1 / 3600));
    row("dms minus, minutes mark", QString::fromUtf8("-33°26.935'"), lat, ok, -(33 + 26.935 / 60));
    row("dms primes", QString::fromUtf8("70°40′09″W"), lon, ok, -(70 + 40 / 60.0 + 9 / 3600.0));
    row("dms two apostrophes", QString::fromUtf8("70°40'09''W"), lon, ok, -(70 + 40 / 60.0 + 9 / 3600.0));
    row("dms typographic quotes", QString::fromUtf8("70°40’09”W"), lon, ok, -(70 + 40 / 60.0 + 9 / 3600.0));
    row("dms ordinal sign", QString::fromUtf8("70º40'W"), lon, ok, -(70 + 40 / 60.0));
    row("dms east", "12 30 E", lon, ok, 12.5);
    row("dms north lower case", "45 30 n", lat, ok, 45.5);
    row("dms decimal comma seconds", QString::fromUtf8("33°26'56,1\"S"), lat, ok, -(33 + 26 / 60.0 + 56.1 / 3600));
    row("degrees with letter", "70.5W", lon, ok, -70.5);
    row("degrees with mark", QString::fromUtf8("70.5°"), lon, ok, 70.5);

    // Nothing typed is told apart from text that cannot be read; blanks count as nothing typed.
    row("empty", "", lon, empty, 0);
    row("blanks only", "  \t", m, empty, 0);
    row("lone minus", "-", lon, no, 0);
    row("text after number", "12abc", m, no, 0);
    row("two numbers", "12 13", m, no, 0);
    // Blanks alone do not make degrees and minutes: "45 30 n" is read, but this text has neither a
    // letter nor a mark.
    row("two numbers in degrees", "33 26", lat, no, 0);
    row("nan", "nan", m, no, 0);
    row("inf", "inf", m, no, 0);
    // Beyond the range of a double, and refused rather than read as infinity.
    row("too large", "1e400", m, no, 0);
    row("exponent without digits", "1e", m, no, 0);
    row("hexadecimal", "0x10", m, no, 0);
    row("two dots", "1.2.3", m, no, 0);
    row("comma and dot decimal", "1.234,5", m, no, 0);
    row("trailing comma", "5,", m, no, 0);
    // With a decimal dot present the commas can only be separators, and then groups must have
    // three digits.
    row("group of two", "6,29,700.1", m, no, 0);
    row("group of four", "6,2977,00.1", m, no, 0);
    // A letter must fit the kind asked for: W is refused in a latitude, S in a longitude and E in
    // metres.
    row("latitude letter in longitude", "70W", lat, no, 0);
    row("longitude letter in latitude", "33S", lon, no, 0);
    row("letter in metres", "500000E", m, no, 0);
    row("degrees in metres", QString::fromUtf8("33°"), m, no, 0);
    // The sign may be given once, by a minus or by a letter, not by both.
    row("minus and letter", "-33S", lat, no, 0);
    row("two letters", "S33S", lat, no, 0);
    // Minutes and seconds must stay below 60; they are not carried into the next unit.
    row("minutes of 60", "33 60 S", lat, no, 0);
    row("seconds of 60", "33 26 60 S", lat, no, 0);
    // Only the last component may have a fraction, as in "S33 26.935".
    row("fraction before minutes", "33.5 26 S", lat, no, 0);
    row("four components", "33:26:56:1", lat, no, 0);
    row("minutes mark first", "33' S", lat, no, 0);
    row("dangling colon", "33:", lat, no, 0);
    row("letter alone", "S", lat, no, 0);
    row("word", "Latitude", lat, no, 0);
}

// The tolerance is 1e-12 up to a magnitude of 1 and relative above it, about 6.3e-6 for 6297700.
// It leaves room for rounding in the sums of degrees, minutes and seconds.
void TestCoordinateText::numbers()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(Status, status);
    QFETCH(double, value);

    const QByteArray utf8 = text.toUtf8();
    const Number read = readNumber(std::string_view(utf8.constData(), std::size_t(utf8.size())), kind);
    QCOMPARE(read.status, status);
    if (status == Status::Ok)
        QVERIFY2(std::fabs(read.value - value) <= 1e-12 * std::max(1.0, std::fabs(value)),
                 qPrintable(QString::number(read.value, 'g', 17)));
    else
        QCOMPARE(read.value, 0.0);
}

// The UTF-8 and UTF-16 overloads must agree in status and exact value. The degree sign matters
// here: it takes two bytes in one encoding and a single unit in the other.
void TestCoordinateText::sameTextAsQString()
{
    for (const char *text : {"33°26'56.1\"S", "-70,6693", "6,297,700.156", "S33 26.935", "junk"}) {
        const QString q = QString::fromUtf8(text);
        const Number a = readNumber(std::string_view(text), Kind::Latitude);
        const Number b = readNumber(QStringView(q), Kind::Latitude);
        QCOMPARE(a.status, b.status);
        QCOMPARE(a.value, b.value);
    }
}

// A plain decimal reads as the nearest double, as from_chars reads it, on
// either side of what fits exactly: 19 digits, 2^53, powers of ten to 10^22.
void TestCoordinateText::plainDecimalsReadAsFromChars()
{
    // 9007199254740993 is 2^53 + 1, which no double holds. It lies halfway between two doubles and
    // rounds to the even one, 9007199254740992.
    std::vector<std::string> texts = {"9007199254740992", "9007199254740993", "9007199254740993e-22",
                                      "9007199254740991e22", "1e22", "1e23", "1e-22", "1e-23",
                                      "1234567890123456789", "12345678901234567891", "0.1",
                                      "-0.000", "000000000000000000000000001.5", "4.35e-3"};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> length(1, 24), digit(0, 9), exponent(-30, 30);
    for (int i = 0; i < 100000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int n = length(random);
        // With n = 3, 0 puts the point first (".123"), 3 puts it last ("123.") and 4 leaves it
        // out. The last place is handled after the loop, which ends before k reaches n.
        const int point = int(random() % unsigned(n + 2));  // n + 1: no point
        for (int k = 0; k < n; ++k) {
            if (k == point)
                text += '.';
            text += char('0' + digit(random));
        }
        if (point == n)
            text += '.';
        if (random() % 3 == 0) {
            text += 'e';
            text += std::to_string(exponent(random));
        }
        texts.push_back(std::move(text));
    }
    for (const std::string &text : texts) {
        // The minus is skipped here and applied to the result below.
        const char *const first = text.data() + (text[0] == '-');
        double expected = 0;
        std::from_chars(first, text.data() + text.size(), expected);
        // Adding 0.0 turns -0.0 into 0.0, so "-0.000" is expected to read as positive zero. The
        // bytewise comparison below would tell the two apart.
        expected = (text[0] == '-' ? -expected : expected) + 0.0;
        const Number read = readNumber(std::string_view(text), Kind::Metres);
        QVERIFY2(read.ok() && std::memcmp(&read.value, &expected, sizeof expected) == 0,
                 qPrintable(QString::fromStdString(text) + " read as "
                            + QString::number(read.value, 'g', 17)));
    }
}

// The expected zone carries the hemisphere twice: in its sign, and in the band number, 5 for south
// and 15 for north. Rows that are not Ok give zeros, which zones() does not compare.
void TestCoordinateText::zones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Status>("status");
    QTest::addColumn<qint64>("zone");
    QTest::addColumn<qint64>("band");

    const Status ok = Status::Ok, no = Status::Unreadable, bad = Status::Invalid;
    auto row = [](const QString &text, Status status, qint64 zone, qint64 band) {
        QTest::addRow("\"%s\"", qPrintable(text)) << text << status << zone << band;
    };
    // Without a letter the sign decides the hemisphere: 19 is northern, -19 southern.
    row("19", ok, 19, 15);
    row(" 19 ", ok, 19, 15);
    row("+19", ok, 19, 15);
    row("-19", ok, -19, 5);
    row("07", ok, 7, 15);
    row("19N", ok, 19, 15);
    row("19n", ok, 19, 15);
    // S after a number means south, although the latitude band S lies north of the equator.
    row("19S", ok, -19, 5);
    row("19 S", ok, -19, 5);
    row("-19S", ok, -19, 5);
    row("1", ok, 1, 15);
    row("60", ok, 60, 15);
    // Every band letter: C to M south, P to X north.
    for (char c = 'C'; c <= 'X'; ++c) {
        if (c == 'I' || c == 'O' || c == 'N' || c == 'S')
            continue;
        const bool south = c <= 'M';
        row(QStringLiteral("19") + QLatin1Char(c), ok, south ? -19 : 19, south ? 5 : 15);
        row(QStringLiteral("33") + QLatin1Char(char(c - 'A' + 'a')), ok, south ? -33 : 33, south ? 5 : 15);
    }
    // The polar grids are zone 0, so only the band tells north from south. The letter N or S alone
    // is enough to name one.
    row("UPS N", ok, 0, 15);
    row("UPSN", ok, 0, 15);
    row("ups s", ok, 0, 5);
    row("n", ok, 0, 15);
    row("S", ok, 0, 5);

    // Invalid means the text has the form of a zone but names none that exists. A typed 0 is
    // refused even though polar zones are held as 0; those need the letters.
    row("0", bad, 0, 0);
    row("-0", bad, 0, 0);
    row("61", bad, 0, 0);
    row("-61", bad, 0, 0);
    // Too large for a 64-bit integer; it must be refused as a zone and not wrap round to a valid
    // number.
    row("999999999999999999999", bad, 0, 0);
    // A sign and a letter may stand together only if they agree: "-19S" is read, while a minus
    // with N or P, or a plus with S, is invalid.
    row("-19N", bad, 0, 0);
    row("-19P", bad, 0, 0);
    row("+19S", bad, 0, 0);
    row("19I", bad, 0, 0);
    row("19O", bad, 0, 0);
    row("19A", bad, 0, 0);
    row("19Z", bad, 0, 0);

    row("", Status::Empty, 0, 0);
    row("-", no, 0, 0);
    row("19.5", no, 0, 0);
    row("19SS", no, 0, 0);
    row("19 S x", no, 0, 0);
    row("UTM 19", no, 0, 0);
    // A polar grid needs its hemisphere, and a band letter such as Q needs a zone number before
    // it.
    row("UPS", no, 0, 0);
    row("UPS X", no, 0, 0);
    row("Q", no, 0, 0);
    row("zone", no, 0, 0);
}

// Zone and band are compared through the QStringView overload only; the UTF-8 overload is checked
// for the same status.
void TestCoordinateText::zones()
{
    QFETCH(QString, text);
    QFETCH(Status, status);
    QFETCH(qint64, zone);
    QFETCH(qint64, band);

    const Zone read = readZone(QStringView(text));
    QCOMPARE(read.status, status);
    if (status == Status::Ok) {
        QCOMPARE(read.zone[1], zone);
        QCOMPARE(read.zone[2], band);
    }
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(readZone(std::string_view(utf8.constData(), std::size_t(utf8.size()))).status, status);
}

void TestCoordinateText::gridLimitsAgreeWithReference_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("north");
    QTest::addColumn<double>("easting");
    QTest::addColumn<double>("northing");

    // Both sides of each limit, for each grid and hemisphere.
    const double eps = 1;
    for (bool north : {true, false}) {
        // 5000 km lies within the northing limits of both hemispheres, so in these rows the
        // easting alone decides.
        const double mid = 5000e3;
        for (double e : {0.0, -eps, 1000e3, 1000e3 + eps, 500e3})
            QTest::addRow("utm %s e=%g", north ? "N" : "S", e) << 19 << north << e << mid;
        // The southern limits are the northern ones moved by the 10,000 km false northing: -9100
        // km becomes 900 km and 9600 km becomes 19600 km.
        const double lows[] = {north ? -9100e3 : 900e3, north ? 9600e3 : 19600e3};
        for (double n : {lows[0], lows[0] - eps, lows[1], lows[1] + eps})
            QTest::addRow("utm %s n=%g", north ? "N" : "S", n) << 19 << north << 500e3 << n;
        // Polar limits lie evenly around 2000 km, where the pole is: 800 km either way in the
        // north, 1300 km in the south. The other coordinate stays at 2000 km, so one limit is
        // tested at a time.
        const double lo = north ? 1200e3 : 700e3, hi = north ? 2800e3 : 3300e3;
        for (double v : {lo, lo - eps, hi, hi + eps}) {
            QTest::addRow("ups %s e=%g", north ? "N" : "S", v) << 0 << north << v << 2000e3;
            QTest::addRow("ups %s n=%g", north ? "N" : "S", v) << 0 << north << 2000e3 << v;
        }
    }
}

// GeographicLib throws for coordinates outside its grid limits, so whether Reverse() throws is the
// expected answer; the latitude and longitude it computes are not used.
void TestCoordinateText::gridLimitsAgreeWithReference()
{
    QFETCH(int, zone);
    QFETCH(bool, north);
    QFETCH(double, easting);
    QFETCH(double, northing);

    bool reference = true;
    try {
        double lat = 0, lon = 0;
        GeographicLib::UTMUPS::Reverse(zone, north, easting, northing, lat, lon);
    } catch (const GeographicLib::GeographicErr &) {
        reference = false;
    }
    // The sign marks the southern hemisphere for zone 19, but negating zone 0 changes nothing, so
    // on the polar grids the band alone carries it.
    const Korvane::ZoneArray array{0, north ? zone : -zone, north ? 15 : 5};
    QCOMPARE(gridInRange(array, easting, northing), reference);
}

QTEST_GUILESS_MAIN(TestCoordinateText)
#include "tst_coordinate_text.moc"
