/*
 * Checks how text becomes numbers, how numbers become text, and how words compare without regard
 * to case. Most checks are tables: a _data method fills named columns, and Qt Test runs the method
 * it is named after once per row. Reading is tried on bytes and on UTF-16, and writing through a
 * QString and through a caller's buffer, so both forms must give the same answer. One test has no
 * table and compares the writer with a reference built from printf over about a million values,
 * then reads the written text back.
 */
#include "NumberText.h"

#include <QTest>

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <random>
#include <string_view>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void textToNumber_data();
    void textToNumber();
    void nonLatinText();
    void numberToText_data();
    void numberToText();
    void roundedShortestOfRandomDoubles();
    void integers_data();
    void integers();
    void caseInsensitiveComparison_data();
    void caseInsensitiveComparison();
};

void TestNumberText::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::addRow("empty") << "" << 0.0;
    QTest::addRow("blanks only") << " \t " << 0.0;
    QTest::addRow("leading blanks and tabs") << " \t 12.5" << 12.5;
    // Only spaces and tabs are skipped before a number. A line break ends the reading before any
    // digit is seen, which gives 0.
    QTest::addRow("newline is not a blank") << "\n5" << 0.0;
    QTest::addRow("plus sign") << "+4" << 4.0;
    QTest::addRow("minus sign") << "-70.123456789" << -70.123456789;
    QTest::addRow("point first") << ".5" << 0.5;
    QTest::addRow("signed point first") << "-.5" << -0.5;
    QTest::addRow("point last") << "5." << 5.0;
    QTest::addRow("point alone") << "." << 0.0;
    QTest::addRow("sign alone") << "-" << 0.0;
    QTest::addRow("two signs") << "+-5" << 0.0;
    QTest::addRow("blank after sign") << "- 5" << 0.0;
    QTest::addRow("leading zeros") << "007" << 7.0;
    // Reading takes the longest valid number at the start and ignores the rest: 2.5e+3 is 2500 and
    // the x is dropped.
    QTest::addRow("exponent") << "2.5e+3x" << 2500.0;
    QTest::addRow("capital exponent") << "1E-2" << 0.01;
    // An exponent counts only if it has digits. Otherwise the number ends before the e, so 1e and
    // 1e+ are both 1.
    QTest::addRow("exponent without digits") << "1e" << 1.0;
    QTest::addRow("exponent with sign only") << "1e+" << 1.0;
    QTest::addRow("exponent then letters") << "3e-x" << 3.0;
    QTest::addRow("point then exponent") << "5.e1" << 50.0;
    QTest::addRow("exponent without mantissa") << "e5" << 0.0;
    QTest::addRow("comma is not a decimal point") << "1,5" << 1.0;
    QTest::addRow("trailing letters") << "12abc" << 12.0;
    QTest::addRow("second number ignored") << "1 2" << 1.0;
    QTest::addRow("nan") << "nan" << 0.0;
    QTest::addRow("inf") << "inf" << 0.0;
    QTest::addRow("signed infinity") << "-infinity" << 0.0;
    // The 0 is read as a complete number and the x ends it, so hexadecimal is never interpreted.
    QTest::addRow("hex") << "0x1A" << 0.0;
    // A value beyond the range of double gives 0, not infinity, just as the words nan and inf do.
    QTest::addRow("too large") << "1e400" << 0.0;
    QTest::addRow("too large negative") << "-1e400" << 0.0;
    QTest::addRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::addRow("smallest subnormal") << "4.9406564584124654e-324"
                                         << std::numeric_limits<double>::denorm_min();
    // These digits spell out the exact binary value of the double nearest to 0.1.
    QTest::addRow("correctly rounded")
        << "0.1000000000000000055511151231257827021181583404541015625" << 0.1;
    // Longer than the stack buffer of the QStringView reader.
    QTest::addRow("two hundred digits") << "1" + QString(199, u'0') + ".5" << 1e199;
}

void TestNumberText::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    // The rows hold only ASCII, so these bytes are the same in Latin-1 and UTF-8. The array must
    // outlive the view made from it.
    const QByteArray latin1 = text.toLatin1();
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    const double fromUtf8 = ::textToNumber(std::string_view(latin1.constData(), latin1.size()));
    const double fromUtf16 = ::textToNumber(QStringView(text));
    QCOMPARE(fromUtf8, expected);
    QCOMPARE(fromUtf16, expected);
}

void TestNumberText::nonLatinText()
{
    // The degree sign ends the number like any other foreign character, so the minutes after it
    // are not read.
    QCOMPARE(::textToNumber(QStringView(u"12\u00B0 30'")), 12.0);
    QCOMPARE(::textToNumber(QStringView(u"\u0661\u0662")), 0.0);  // Arabic-Indic digits
    QCOMPARE(::textToNumber(QStringView(u"\u00A05")), 0.0);       // no-break space is no blank
    // A negative zero must not leak into cells as "-0".
    QVERIFY(!std::signbit(::textToNumber(std::string_view("-0.0"))));
}

void TestNumberText::numberToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::addRow("zero") << 0.0 << "0";
    QTest::addRow("negative zero") << -0.0 << "0";
    QTest::addRow("integer") << -19.0 << "-19";
    QTest::addRow("decimals") << -70.123456789 << "-70.123456789";
    QTest::addRow("binary inexact") << 0.1 << "0.1";
    // The sum is really 0.30000000000000004; rounding to 12 significant digits removes the error.
    QTest::addRow("sum of inexacts") << 0.1 + 0.2 << "0.3";
    // Six digits before the point leave six after it. The seven-digit northing below keeps only
    // five.
    QTest::addRow("easting") << 583959.3724038491 << "583959.372404";
    QTest::addRow("northing") << 4507350.982788172 << "4507350.98279";
    QTest::addRow("negative northing digits") << -4507350.982788172 << "-4507350.98279";
    QTest::addRow("longitude") << -73.49999999999997 << "-73.5";
    QTest::addRow("typed easting") << 345678.123456 << "345678.123456";
    QTest::addRow("round easting") << 500000.0 << "500000";
    QTest::addRow("southern false northing") << 10000000.0 << "10000000";
    QTest::addRow("polar origin") << 2e6 << "2000000";
    // Below 0.1 the limit is twelve decimals instead of twelve significant digits, and the text
    // stays plain rather than turning to 9.04e-06.
    QTest::addRow("small fraction") << 9.04e-06 << "0.00000904";
    QTest::addRow("negative small fraction") << -0.00001234 << "-0.00001234";
    // Rounding that carries into a new digit.
    QTest::addRow("carry to 10") << 9.9999999999996 << "10";
    QTest::addRow("carry to -10") << -9.9999999999996 << "-10";
    QTest::addRow("carry to 1") << 0.99999999999996 << "1";
    QTest::addRow("carry below 0.1") << 0.099999999999996 << "0.1";
    // The thirteenth decimal decides: a 5 here carries through all the nines to 0.1, while the 4
    // in the next row leaves them standing.
    QTest::addRow("carry at 12 decimals") << 0.0999999999995 << "0.1";
    QTest::addRow("no carry at 12 decimals") << 0.0999999999994 << "0.099999999999";
    // Ties (exact in binary) go to the even digit.
    QTest::addRow("tie up to even") << 999999999999.5 << "1000000000000";
    QTest::addRow("tie down to even") << 100000000000.5 << "100000000000";
    QTest::addRow("tie up to even odd") << 100000000001.5 << "100000000002";
    // Digits past the twelfth become zeros, so that the number keeps its size: 123456789012|3
    // gives 1234567890120.
    QTest::addRow("12 digits of 13") << 1234567890123.0 << "1234567890120";
    QTest::addRow("12 digits of 15") << 123456789012345.6 << "123456789012000";
    // The last three digits, 499, are just under half a unit of the twelfth digit, so this rounds
    // down and stays below 1e15.
    QTest::addRow("largest plain") << 999999999999499.0 << "999999999999000";
    // A value that rounds to 1e15 or more takes an exponent.
    QTest::addRow("rounds to 1e15") << 1e15 - 0.5 << "1e+15";
    QTest::addRow("1e15") << 1e15 << "1e+15";
    QTest::addRow("large") << -1.5e20 << "-1.5e+20";
    QTest::addRow("largest double") << std::numeric_limits<double>::max() << "1.79769313486e+308";
    // Twelve decimals at most: below 5e-13 everything is 0.
    QTest::addRow("smallest shown") << 1e-12 << "0.000000000001";
    // 0.7 of the last decimal place rounds up to one whole unit and keeps its sign; the -4.9e-13
    // row rounds to zero and loses it.
    QTest::addRow("rounds up to 1e-12") << -7e-13 << "-0.000000000001";
    QTest::addRow("rounds to 0") << 4.9e-13 << "0";
    QTest::addRow("negative rounds to 0") << -4.9e-13 << "0";
    QTest::addRow("1e-7") << 1e-7 << "0.0000001";
    QTest::addRow("twelve decimals") << 0.000123456789012345 << "0.000123456789";
    QTest::addRow("denormal") << -1e-323 << "0";
    QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0";
    QTest::addRow("infinity") << -std::numeric_limits<double>::infinity() << "0";
}

void TestNumberText::numberToText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(::numberToText(value), expected);
    char buffer[kNumberTextMax];
    const int length = numberToChars(value, buffer);
    // The text is taken by the returned length, so the check does not rely on a terminating zero
    // in the buffer.
    QCOMPARE(QString::fromLatin1(buffer, length), expected);
}

// Against an independent reading of the rule: printf rounds the exact value
// (12 significant digits from 0.1 on, 12 decimals below), and the shortest
// round-trip text of that rounded value is the expected text. A million
// values: eastings, northings, degrees, every decade, every bit pattern.
void TestNumberText::roundedShortestOfRandomDoubles()
{
    // The fixed seed repeats the same sequence on each run with a given standard library, so a
    // failing value can be met again.
    std::mt19937_64 random(20240531);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0), eastings(100e3, 900e3),
        northings(-10e6, 10e6), unit(-1, 1);
    // Powers from -14 to 16 reach past each place where the rule changes: values that vanish below
    // 5e-13, the switch at 0.1 and the exponent from 1e15.
    std::uniform_int_distribution<int> exponent(-14, 16), decimals(0, 13);
    auto check = [](double value) {
        char reference[400];
        // %.11e gives one digit before the point and eleven after, twelve in all. For example
        // 583959.3724038491 prints as 5.83959372404e+05, is read back as 583959.372404, and that
        // is the text expected.
        std::snprintf(reference, sizeof reference, std::fabs(value) < 0.1 ? "%.12f" : "%.11e",
                      value);
        const double rounded = std::strtod(reference, nullptr) + 0.0;  // no -0
        char expected[64];
        // The choice looks at the rounded value, not the original: 1e15 - 0.5 has become 1e15 by
        // now and must be written as 1e+15.
        const auto format = std::fabs(rounded) < 1e15 ? std::chars_format::fixed
                                                      : std::chars_format::general;
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // double. It adds no terminator, so the end pointer gives the length.
        const auto end = std::to_chars(expected, expected + sizeof expected, rounded, format).ptr;
        char text[kNumberTextMax];
        const int length = numberToChars(value, text);
        const std::string_view written(text, std::size_t(length));
        QVERIFY2(written == std::string_view(expected, std::size_t(end - expected)),
                 qPrintable(QStringLiteral("%1: %2, expected %3")
                                .arg(value, 0, 'g', 17)
                                .arg(QLatin1String(written), QLatin1String(expected, end))));
        QVERIFY2(length < kNumberTextMax, qPrintable(QLatin1String(written)));
        // The written text must also read back as the rounded value, which ties the writer and the
        // reader together.
        QCOMPARE(::textToNumber(written), rounded);
    };
    // The nextafter values sit one step from a boundary. The one under 0.1 takes the
    // twelve-decimal branch and still has to come out as 0.1.
    const double extremes[] = {std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::nextafter(1.0, 2.0),
                               std::nextafter(1.0, 0.0),
                               std::nextafter(0.1, 0.0),
                               std::nextafter(1e12, 0.0),
                               std::nextafter(1e15, 0.0)};
    for (double value : extremes)
        check(value);
    // Each pass checks up to six values, so 166666 passes come to just under a million.
    for (int i = 0; i < 1000000 / 6; ++i) {
        // Short decimals make ties that are exact in binary.
        const double any = std::bit_cast<double>(random());
        // Random bit patterns include infinities and NaN, for which printf gives words instead of
        // digits. The writer's answer for those is covered by the table above.
        if (std::isfinite(any))
            check(any);
        check(degrees(random));
        check(eastings(random));
        check(northings(random));
        check(unit(random) * std::pow(10.0, exponent(random)));
        check(std::round(northings(random) * 1e6) / std::pow(10.0, decimals(random)));
        // A failed check inside the lambda returns only from the lambda, so the loop has to ask
        // for the failure itself to stop at the first bad value.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestNumberText::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::addRow("zone") << "-19" << qint64(-19);
    // The fraction is cut off, not rounded down: floor would give -20 here.
    QTest::addRow("truncated toward zero") << "-19.9" << qint64(-19);
    QTest::addRow("positive fraction") << "61.99" << qint64(61);
    QTest::addRow("no number") << "N/A" << qint64(0);
    // Out of range values stop at the nearest int64 limit, unlike textToNumber(), which gives 0
    // when a double overflows.
    QTest::addRow("above int64") << "1e30" << std::numeric_limits<qint64>::max();
    QTest::addRow("below int64") << "-1e30" << std::numeric_limits<qint64>::min();
}

void TestNumberText::integers()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);

    QCOMPARE(qint64(textToInteger(text)), expected);
    // The expected values include both int64 limits, so the writer is also tried on the minimum,
    // whose positive counterpart does not fit in the type.
    QCOMPARE(integerToText(expected), QString::number(expected));
}

void TestNumberText::caseInsensitiveComparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("aContainsB");

    QTest::addRow("mode") << "utm" << "UTM" << true << true;
    QTest::addRow("different") << "LL" << "UTM" << false << false;
    QTest::addRow("prefix") << "LL" << "L" << false << true;
    QTest::addRow("word inside") << "Longitude\tLatitude" << "LATITUDE" << false << true;
    // Containment has a direction: the second text is looked for in the first, and the shorter one
    // cannot hold the longer.
    QTest::addRow("longer word") << "Lon" << "longitude" << false << false;
    // Case folding has to cover letters outside ASCII, here Ä and ä.
    QTest::addRow("accented") << "Ärger" << "äRGER" << true << true;
    QTest::addRow("empty word") << "x" << "" << false << true;
}

void TestNumberText::caseInsensitiveComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QFETCH(bool, aContainsB);

    QCOMPARE(equalsIgnoreCase(a, b), equal);
    // Equality is tried both ways round because swapping the texts must not change it.
    QCOMPARE(equalsIgnoreCase(b, a), equal);
    QCOMPARE(containsIgnoreCase(a, b), aContainsB);
}

// This main creates a QCoreApplication, so the tests run without a display. The .moc include is
// needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
