#include "NumberText.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void textToNumber_data();
    void textToNumber();
    void nonLatinText();
    void numberToText_data();
    void numberToText();
    void roundTripOfRandomDoubles();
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
    QTest::addRow("exponent") << "2.5e+3x" << 2500.0;
    QTest::addRow("capital exponent") << "1E-2" << 0.01;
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
    QTest::addRow("hex") << "0x1A" << 0.0;
    QTest::addRow("too large") << "1e400" << 0.0;
    QTest::addRow("too large negative") << "-1e400" << 0.0;
    QTest::addRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::addRow("smallest subnormal") << "4.9406564584124654e-324"
                                         << std::numeric_limits<double>::denorm_min();
    QTest::addRow("correctly rounded")
        << "0.1000000000000000055511151231257827021181583404541015625" << 0.1;
    // Longer than the stack buffer of the QStringView reader.
    QTest::addRow("two hundred digits") << "1" + QString(199, u'0') + ".5" << 1e199;
}

void TestNumberText::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    const QByteArray latin1 = text.toLatin1();
    const double fromUtf8 = ::textToNumber(std::string_view(latin1.constData(), latin1.size()));
    const double fromUtf16 = ::textToNumber(QStringView(text));
    QCOMPARE(fromUtf8, expected);
    QCOMPARE(fromUtf16, expected);
}

void TestNumberText::nonLatinText()
{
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
    QTest::addRow("easting") << 345678.123456 << "345678.123456";
    QTest::addRow("round easting") << 500000.0 << "500000";
    QTest::addRow("southern false northing") << 10000000.0 << "10000000";
    QTest::addRow("polar origin") << 2e6 << "2000000";
    QTest::addRow("small fraction") << -0.00001234 << "-0.00001234";
    QTest::addRow("largest plain") << 987654321012345.6 << "987654321012345.6";
    QTest::addRow("large") << 1e15 << "1e+15";
    QTest::addRow("small") << 1e-7 << "1e-07";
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
    QCOMPARE(QString::fromLatin1(buffer, length), expected);
}

void TestNumberText::roundTripOfRandomDoubles()
{
    std::mt19937_64 random(20240531);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    const double extremes[] = {std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::nextafter(1.0, 2.0)};
    auto check = [](double value) {
        const QString text = ::numberToText(value);
        QVERIFY2(text.size() < kNumberTextMax, qPrintable(text));
        const double back = ::textToNumber(QStringView(text));
        QVERIFY2(std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value),
                 qPrintable(text));
    };
    for (double value : extremes)
        check(value);
    for (int i = 0; i < 20000; ++i) {
        // Every bit pattern of a finite double, and everyday coordinates.
        const double any = std::bit_cast<double>(random());
        if (std::isfinite(any) && any != 0.0)
            check(any);
        check(degrees(random));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestNumberText::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::addRow("zone") << "-19" << qint64(-19);
    QTest::addRow("truncated toward zero") << "-19.9" << qint64(-19);
    QTest::addRow("positive fraction") << "61.99" << qint64(61);
    QTest::addRow("no number") << "N/A" << qint64(0);
    QTest::addRow("above int64") << "1e30" << std::numeric_limits<qint64>::max();
    QTest::addRow("below int64") << "-1e30" << std::numeric_limits<qint64>::min();
}

void TestNumberText::integers()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);

    QCOMPARE(qint64(textToInteger(text)), expected);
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
    QTest::addRow("longer word") << "Lon" << "longitude" << false << false;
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
    QCOMPARE(equalsIgnoreCase(b, a), equal);
    QCOMPARE(containsIgnoreCase(a, b), aContainsB);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
