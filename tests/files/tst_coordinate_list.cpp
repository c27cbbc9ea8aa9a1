// The text side of coordinate lists: lines, fields, decoding, headers, numbering.
#include "CoordinateList.h"

#include <QTest>

using namespace CoordinateList;

namespace {
// Copies each view into a QString, so the result no longer depends on the bytes that were split
// and can be compared with a QStringList column.
QStringList toList(const std::vector<std::string_view> &lines)
{
    QStringList out;
    for (std::string_view l : lines)
        out << QString::fromUtf8(l.data(), qsizetype(l.size()));
    return out;
}
} // namespace

class TestCoordinateList : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void fields_data();
    void fields();
    void decoding_data();
    void decoding();
    void latin1KeepsEveryByte();
    void header_data();
    void header();
    void rowNumbers_data();
    void rowNumbers();
    void saveModes();
};

void TestCoordinateList::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    // An ending closes a line and does not open another, yet text without an ending still has one
    // line. Empty text and a lone ending therefore give the same result, one empty line.
    QTest::addRow("empty text is one empty line") << QByteArray() << QStringList{""};
    QTest::addRow("no ending") << QByteArray("A") << QStringList{"A"};
    QTest::addRow("final LF adds no line") << QByteArray("A\nB\n") << QStringList{"A", "B"};
    QTest::addRow("final CR adds no line") << QByteArray("A\r") << QStringList{"A"};
    QTest::addRow("CR LF, CR and LF alike") << QByteArray("A\r\nB\rC\nD")
                                            << QStringList{"A", "B", "C", "D"};
    // Five endings make five lines: the last LF closes an empty line after B and adds nothing
    // behind it.
    QTest::addRow("blank lines are lines") << QByteArray("A\n\n\nB\n\n")
                                           << QStringList{"A", "", "", "B", ""};
    // Only a CR directly followed by LF counts as one ending. The first CR stands alone and the
    // second pairs with the LF, which leaves one empty line between A and B.
    QTest::addRow("CR then CR LF is two endings") << QByteArray("A\r\r\nB")
                                                  << QStringList{"A", "", "B"};
    QTest::addRow("LF CR is two endings") << QByteArray("A\n\rB") << QStringList{"A", "", "B"};
    QTest::addRow("only an ending") << QByteArray("\r\n") << QStringList{""};
    QTest::addRow("CR-only file, many lines") << QByteArray("1\r2\r3\r4\r")
                                              << QStringList{"1", "2", "3", "4"};
}

void TestCoordinateList::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(toList(splitLines(std::string_view(text.constData(), std::size_t(text.size())))),
             expected);
}

void TestCoordinateList::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("firstFour");
    QTest::addRow("no tab is one field") << "12.5" << 1 << QStringList{"12.5", "", "", ""};
    QTest::addRow("three fields") << "a\tb\tc" << 3 << QStringList{"a", "b", "c", ""};
    QTest::addRow("empty line") << "" << 1 << QStringList{"", "", "", ""};
    // The number of fields is the number of tabs plus one, so three tabs give four fields, the
    // last one empty.
    QTest::addRow("empty fields between tabs") << "\t\tx\t" << 4 << QStringList{"", "", "x", ""};
    QTest::addRow("blanks belong to the field") << " 1 \t 2" << 2 << QStringList{" 1 ", " 2", "", ""};
    // There are far more fields than the array of four in fields() can take; splitFields() must
    // fill only those four and still return the full count, 5001.
    QTest::addRow("thousands of tabs")
        << QString(u'\t').repeated(5000) + "end" << 5001 << QStringList{"", "", "", ""};
}

void TestCoordinateList::fields()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(QStringList, firstFour);
    // Holds the bytes that `bytes`, `first` and `f` point into, so it must outlive them.
    const QByteArray utf8 = line.toUtf8();
    const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));

    // The UTF-16 and UTF-8 overloads and splitFields() are held to the same expectations, so the
    // ways of reading a line cannot drift apart.
    QCOMPARE(fieldCount(QStringView(line)), count);
    QCOMPARE(fieldCount(bytes), count);
    std::array<std::string_view, 4> first;
    QCOMPARE(splitFields(bytes, first), count);
    // field() counts from 1, while the array and the expected list count from 0. Where a line has
    // fewer than four fields, the remaining entries must come out empty.
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(field(QStringView(line), n).toString(), firstFour[n - 1]);
        const std::string_view f = field(bytes, n);
        QCOMPARE(QString::fromUtf8(f.data(), qsizetype(f.size())), firstFour[n - 1]);
        QCOMPARE(QString::fromUtf8(first[n - 1].data(), qsizetype(first[n - 1].size())),
                 firstFour[n - 1]);
    }
    // Numbers past the last field and below the first give empty text, not a failure, so callers
    // may ask for a column that a short line lacks.
    QCOMPARE(field(QStringView(line), count + 1).toString(), QString());
    QCOMPARE(field(QStringView(line), 0).toString(), QString());
}

void TestCoordinateList::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("ASCII") << QByteArray("Longitude\tLatitude\n") << "Longitude\tLatitude\n";
    QTest::addRow("UTF-8 kept") << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
                                << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    QTest::addRow("leading BOM dropped") << QByteArray("\xEF\xBB\xBFLongitude") << "Longitude";
    QTest::addRow("inner BOM dropped") << QByteArray("A\xEF\xBB\xBF-70\t\xEF\xBB\xBF")
                                       << "A-70\t";
    // E9 would start a three-byte UTF-8 sequence, but a tab follows, so the byte is taken as
    // Latin-1 and becomes U+00E9, written C3 A9.
    QTest::addRow("Latin-1") << QByteArray("Caf\xE9\t-70") << QString::fromUtf8("Caf\xC3\xA9\t-70");
    // The length is given because a QByteArray built from a plain literal would stop at the NUL.
    QTest::addRow("NUL bytes are text") << QByteArray("1\0\t2", 4) << QString(QChar(u'1')) + QChar(0) + "\t2";
    // C0 AF would be a two-byte form of "/", which UTF-8 forbids. Each of the two bytes then
    // becomes a Latin-1 character of its own.
    QTest::addRow("overlong form is not UTF-8") << QByteArray("\xC0\xAF") << QString::fromUtf8("\xC3\x80\xC2\xAF");
    QTest::addRow("surrogate is not UTF-8") << QByteArray("\xED\xA0\x80") << QString::fromUtf8("\xC3\xAD\xC2\xA0\xC2\x80");
    QTest::addRow("cut sequence at the end") << QByteArray("ab\xE2\x82") << QString::fromUtf8("ab\xC3\xA2\xC2\x82");
    QTest::addRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString::fromUtf8("\xC3\xB4\xC2\x90\xC2\x80\xC2\x80");
    // The fallback works byte by byte: the lone E9 and FF are converted, while the valid sequences
    // for é and € around them stay as they are.
    QTest::addRow("one bad byte spoils nothing else")
        << QByteArray("Caf\xC3\xA9\t\xE9\t\xE2\x82\xAC\xFF") << QString::fromUtf8("Caf\xC3\xA9\t\xC3\xA9\t\xE2\x82\xAC\xC3\xBF");
    QTest::addRow("BOM before a bad byte dropped") << QByteArray("\xEF\xBB\xBF\xFF") << QString::fromUtf8("\xC3\xBF");
    QTest::addRow("cut sequence inside") << QByteArray("\xE2\x82-70") << QString::fromUtf8("\xC3\xA2\xC2\x82-70");
    QTest::addRow("UTF-16 LE") << QByteArray("\xFF\xFE" "L\0o\0\t\0\xE9\0\xAC\x20\n\0", 14)
                               << QString::fromUtf8("Lo\t\xC3\xA9\xE2\x82\xAC\n");
    // The literal is split before the digits because \07 and \01 would each be read as a single
    // octal escape. The FE FF in the middle is a byte-order mark inside the text and is dropped.
    QTest::addRow("UTF-16 BE") << QByteArray("\xFE\xFF" "\0-\0" "7\0\t\xFE\xFF\0" "1", 12) << "-7\t1";
    // The units D83D and DE00 combine to U+1F600, one character of four bytes in UTF-8.
    QTest::addRow("UTF-16 surrogate pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6)
                                           << QString::fromUtf8("\xF0\x9F\x98\x80");
    // DC00 without a partner becomes U+FFFD, and so does the single byte left over after the last
    // whole unit.
    QTest::addRow("UTF-16 lone surrogate, odd byte") << QByteArray("\xFF\xFE\x00\xDCx\0y", 7)
                                                     << QString::fromUtf8("\xEF\xBF\xBDx\xEF\xBF\xBD");
    QTest::addRow("empty UTF-16") << QByteArray("\xFE\xFF") << "";
}

void TestCoordinateList::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QByteArray utf8 = decodeToUtf8(bytes);
    // Checked on the bytes themselves, because QString::fromUtf8() turns invalid input into
    // U+FFFD, which the lone-surrogate row expects, so bad output could pass there.
    QVERIFY(isValidUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
    QCOMPARE(QString::fromUtf8(utf8), text);
}

void TestCoordinateList::latin1KeepsEveryByte()
{
    QByteArray all("x");  // not read as a UTF-16 byte-order mark
    // Counting down puts FF and FE first, hence the letter before them. In this order no lead byte
    // is followed by the bytes that would complete it, so nothing here forms a valid sequence
    // above ASCII.
    for (int c = 255; c >= 0; --c)
        all.append(char(c));
    QCOMPARE(QString::fromUtf8(decodeToUtf8(all)).toLatin1(), all);

    // Valid sequences between invalid bytes are kept as UTF-8.
    const QByteArray mixed = all + "\xC3\xA9" + all;
    // The first copy ends in NUL and the second starts with x, so C3 A9 stands apart from its
    // neighbours and must become one character, not two.
    QCOMPARE(QString::fromUtf8(decodeToUtf8(mixed)),
             QString::fromLatin1(all) + QChar(0xE9) + QString::fromLatin1(all));
}

void TestCoordinateList::header_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("zoneFirst");
    QTest::addColumn<bool>("latitudeFirst");
    QTest::addColumn<int>("fields");
    QTest::addColumn<bool>("asksZone");

    // The first of three fields has to be "Zone" or "UTM Zone" in full, in any case; one trailing
    // blank, as in "Zone " below, is enough to lose zoneFirst.
    QTest::addRow("zone first") << "Zone\tEastings\tNorthings" << "UTM" << true << false << 3 << false;
    QTest::addRow("capitals") << "ZONE\tEASTINGS\tNORTHINGS" << "UTM" << true << false << 3 << false;
    QTest::addRow("as Save UTM writes") << "UTM Zone\tEastings\tNorthings" << "UTM" << true << false << 3 << false;
    QTest::addRow("utm zone in small letters") << "utm zone\teastings\tnorthings" << "UTM" << true << false << 3 << false;
    QTest::addRow("zone field must equal") << "Zone \tEastings\tNorthings" << "UTM" << false << false << 3 << false;
    QTest::addRow("zone last") << "Eastings\tNorthings\tZone" << "UTM" << false << false << 3 << false;
    // The zone is asked for when a UTM header has exactly two fields; with one, three or more the
    // flag stays off, even if no zone column was recognized.
    QTest::addRow("two columns ask") << "Eastings\tNorthings" << "UTM" << false << false << 2 << true;
    // The ends are trimmed before counting, so the final tab and blank do not make a third field.
    QTest::addRow("ends trimmed") << "  Eastings\tNorthings \t " << "UTM" << false << false << 2 << true;
    QTest::addRow("four fields: no zone") << "Zone\tEastings\tNorthings\tName" << "UTM" << false << false << 4 << false;
    QTest::addRow("contains, one field") << "MyEastingsList" << "UTM" << false << false << 1 << false;
    QTest::addRow("Eastings wins over Longitude") << "Latitude\tLongitude\tEastings" << "UTM" << false << false << 3 << false;
    QTest::addRow("geographic") << "Longitude\tLatitude" << "LL" << false << false << 2 << false;
    QTest::addRow("latitude first") << "Latitude\tLongitude" << "LL" << false << true << 2 << false;
    QTest::addRow("latitude first, any case") << "LATITUDE\tlongitude" << "LL" << false << true << 2 << false;
    QTest::addRow("id column first") << "ID\tLongitude\tLatitude" << "LL" << false << false << 3 << false;
    QTest::addRow("contains Longitude") << "longitudes" << "LL" << false << false << 1 << false;
    // "Eastings" would normally make this UTM. The full five-column header, in any case, is an
    // exception and is read as longitude and latitude; the swapped one below is not and falls back
    // to UTM.
    QTest::addRow("as Save Table writes") << "Longitude\tLatitude\tUTM Zone\tEastings\tNorthings" << "LL" << false << false << 5 << false;
    QTest::addRow("Save Table header, small letters") << "longitude\tlatitude\tutm zone\teastings\tnorthings" << "LL" << false << false << 5 << false;
    QTest::addRow("Save Table header swapped is UTM") << "Latitude\tLongitude\tUTM Zone\tEastings\tNorthings" << "UTM" << false << false << 5 << false;
    QTest::addRow("neither word") << "Name\tValue" << "?" << false << false << 2 << false;
    QTest::addRow("empty") << "" << "?" << false << false << 1 << false;
}

void TestCoordinateList::header()
{
    QFETCH(QString, header);
    const HeaderLayout layout = recognizeHeader(header);
    // Comparing the kind as text lets the table hold plain strings, and a failure prints a
    // readable name.
    QTEST(QString::fromLatin1(inputKindText(layout.kind)), "kind");
    QTEST(layout.zoneFirst, "zoneFirst");
    QTEST(layout.latitudeFirst, "latitudeFirst");
    QTEST(layout.fieldCount, "fields");
    QTEST(layout.asksZone, "asksZone");
}

void TestCoordinateList::rowNumbers_data()
{
    QTest::addColumn<qlonglong>("k");
    QTest::addColumn<QString>("text");
    // Numbers are padded with blanks on the left to three places; longer ones keep all their
    // digits.
    QTest::addRow("1") << 1LL << "  1";
    QTest::addRow("9") << 9LL << "  9";
    QTest::addRow("10") << 10LL << " 10";
    QTest::addRow("99") << 99LL << " 99";
    QTest::addRow("100") << 100LL << "100";
    QTest::addRow("101") << 101LL << "101";
    QTest::addRow("1000000") << 1000000LL << "1000000";
}

void TestCoordinateList::rowNumbers()
{
    QFETCH(qlonglong, k);
    QTEST(rowNumberText(k), "text");
}

void TestCoordinateList::saveModes()
{
    QCOMPARE(saveModeFromText(u"all"), SaveMode::All);
    QCOMPARE(saveModeFromText(u"ALL"), SaveMode::All);
    QCOMPARE(saveModeFromText(u"utm"), SaveMode::UTM);
    QCOMPARE(saveModeFromText(u"Ll"), SaveMode::LL);
    // An unknown word gives an empty optional rather than a default mode, so callers have to
    // handle that case.
    QVERIFY(!saveModeFromText(u"lat").has_value());
}

// No widget is used here, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestCoordinateList)
#include "tst_coordinate_list.moc"
