// The text side of the import: delimiters, widths, splitting, cell texts and
// the row layout of the Parsed File table.
#include "ImportTable.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "Parallel.h"
#include "TextTable.h"

#include <QTest>

#include <cstdint>
#include <string>

using namespace TextTable;

// The data tables hold Delimiter in addColumn<Delimiter> columns and QFETCH takes it back out,
// both by meta type. The macro has to stand outside any namespace, so the type is written with its
// full name.
Q_DECLARE_METATYPE(TextTable::Delimiter)

namespace {

// The view borrows the bytes, so the array must outlive it. Its length comes from size(), not from
// a search for a terminator, so NUL bytes inside a line count as text.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// The size of the vector tells splitLine how many fields it may write; room 0 gives an empty one.
// The line and scratch both stay alive until the texts are copied into QStrings, so no view is
// read after its bytes are gone.
QStringList split(const QByteArray &line, Delimiter delimiter, int room)
{
    std::vector<std::string_view> out(static_cast<std::size_t>(room));
    std::string scratch;
    // Fewer fields than the room are usual: "1,,3" with room 60 gives 3, and the entries after
    // those are not read.
    const int kept = splitLine(view(line), delimiter, out, scratch);
    QStringList texts;
    for (int i = 0; i < kept; ++i)
        texts << QString::fromUtf8(out[std::size_t(i)].data(), qsizetype(out[std::size_t(i)].size()));
    return texts;
}

// Writes a row as its column count, a colon, then each cell followed by a bar, with "+" before a
// checked cell. "2:+6||" is a row of two columns: a checked cell "6" and an empty one. The count
// and the closing bars keep empty cells at the end visible in a comparison.
QStringList dump(const RowStore &rows)
{
    QStringList out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QByteArray row = QByteArray::number(rows.columns(r)) + ':';
        for (int c = 0; c < rows.columns(r); ++c) {
            const std::string_view text = rows.text(r, c);
            row += (rows.check(r, c) ? "+" : "") + QByteArray(text.data(), qsizetype(text.size())) + '|';
        }
        // Latin-1 turns each byte into one character, so bytes that are no valid UTF-8 still
        // differ in the dump instead of merging into replacement characters.
        out << QString::fromLatin1(row);
    }
    return out;
}

// One line per message: the text, how often it came, then the listed rows, as in "text x3: 4 7 9".
// A difference in the order of messages or of rows shows up as well.
QStringList dump(const std::vector<ImportTable::Message> &messages)
{
    QStringList out;
    for (const ImportTable::Message &m : messages) {
        // arg() works on the literal alone, before the two are joined, so a percent sign in the
        // message text is not taken for a place marker.
        QString line = QString::fromStdString(m.text) + QStringLiteral(" x%1:").arg(m.count);
        for (std::int64_t row : m.first)
            line += QStringLiteral(" %1").arg(row);
        out << line;
    }
    return out;
}

// Lines of every kind the import meets, from a fixed seed: quoted fields
// (with delimiters, doubled quotes and tabs inside), other delimiters, blank
// and over-wide lines, CR, LF and CR LF endings, coordinates that do not
// read, lie outside the grid or in the polar grid, and a quoted field open
// over the middle third of the text.
QByteArray variedTable(int lines)
{
    std::uint32_t seed = 20240611;
    // A linear congruential generator whose modulus 2^32 comes from unsigned wraparound. The low 8
    // bits are dropped because they repeat after short periods. 24 bits remain, so a bound above
    // 16777216 would leave values that never come up; the largest used here is 9300000. The bound
    // must not be 0. Adding, removing or reordering a call changes the rest of the table.
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    // Ten entries, matched by next(10) below; the two have to change together.
    const char *zones[] = {"18", "-18", "19H", "UPS N", "UPS S", "62", "x", "", "60", "1"};
    QByteArray out = "name,lat,lon,zone,easting,northing\n";
    for (int i = 0; i < lines; ++i) {
        // 0 to 18000 hundredths above -90 gives -90.00 to 90.00, both poles included.
        const QByteArray lat = QByteArray::number(-90 + next(18001) * 0.01, 'f', 2);
        const QByteArray lon = QByteArray::number(-180 + next(36001) * 0.01, 'f', 2);
        const QByteArray zone = zones[next(10)];
        // About one line in nine gets the easting 2000000; the others lie between 100000 and
        // 899999. The second number is drawn only when the first is not 0, so lines use up
        // different counts of draws.
        const QByteArray easting = next(9) == 0 ? QByteArray("2000000")
                                                : QByteArray::number(100000 + next(800000));
        const QByteArray northing = QByteArray::number(next(9300000));
        const QByteArray rest = "," + zone + "," + easting + "," + northing;
        QByteArray line = "site" + QByteArray::number(i) + "," + lat + "," + lon + rest;
        const bool middle = i >= lines / 3 && i < 2 * lines / 3;
        if (i == lines / 3)
            line = "open,\"a field over many lines";
        else if (i == 2 * lines / 3)
            line = "closed here\"," + lat + "," + lon + rest;
        else if (!middle || next(2) == 0) {
            // Eleven of the fourteen values replace the regular line and three leave it. Within
            // the middle third the draw before this one skips the switch for about half the lines,
            // so regular lines are more frequent there.
            switch (next(14)) {
            case 0: line = ""; break;
            case 1: line = "\"quoted, name\"," + lat + "," + lon + rest; break;
            case 2: line = "\"say \"\"hi\"\"\tthere\"," + lat + "," + lon + rest; break;
            case 3: line = "bad,abc," + lon + rest; break;
            case 4: line = "far,95," + lon + rest; break;
            case 5: line = "a;b;" + lat + ";" + lon; break;
            case 6: line = "t\t" + lat + "\t" + lon + "\t" + zone; break;
            case 7: line = "  spaced   " + lat + "  " + lon + "  "; break;
            // 0 to 79 commas make 1 to 80 fields, so these lines fall on both sides of the limit
            // of 60 fields.
            case 8: line = "wide" + QByteArray(next(80), ','); break;
            case 9: line = "gap,," + lon + rest; break;
            case 10: line = "tabbed\tname," + lat + "," + lon + rest; break;
            default: break;
            }
        }
        // A double quote here would end the open field early, so the quotes of cases 1 and 2
        // become apostrophes. The first line of the range is left out because its quote is the one
        // that opens the field.
        if (middle && i != lines / 3 && line.contains('"'))
            line.replace('"', '\'');
        // One line in twelve ends in CR, one in CR LF and the rest in LF. When an empty line
        // ending in LF follows a line ending in CR, the two endings join into one CR LF, so the
        // text can have fewer lines than the loop made.
        const std::uint32_t ending = next(12);
        out += line + (ending == 0 ? "\r" : ending == 1 ? "\r\n" : "\n");
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared. Before a test it calls the slot of the
// same name with _data, if there is one, and then runs the test once per row; the names must
// therefore stay paired. The object holds no state of its own.
class TestTextTable : public QObject {
    Q_OBJECT
private slots:
    void lineShapes_data();
    void lineShapes();
    void tableShapes_data();
    void tableShapes();
    void splitting_data();
    void splitting();
    void hugeLinesStayLinear();
    void quotesOverLineBreaks_data();
    void quotesOverLineBreaks();
    void cellTexts_data();
    void cellTexts();
    void previewRows();
    void sameOnOneThreadAndMany();
    void layouts_data();
    void layouts();
    void layoutKinds();
    void firstDataRows_data();
    void firstDataRows();
};

// The rows fix the precedence tab, semicolon, comma, space, counted outside quotes: "a,b c\td" is
// a tab line of 2 fields. For tab, semicolon and comma the fields are the delimiters plus one, so
// empty ones count; for spaces only the pieces count. A line without a delimiter has 0 fields, not
// 1.
void TestTextTable::lineShapes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Delimiter>("delimiter");
    // A value streamed into a row must have exactly the column's type, hence qint64(3) in the
    // rows; a plain 3 is an int and Qt Test refuses it.
    QTest::addColumn<qint64>("fields");
    QTest::addRow("tabs") << QByteArray("Name\tLon\tLat") << Delimiter::Tab << qint64(3);
    QTest::addRow("tab wins over comma and space")
        << QByteArray("a,b c\td") << Delimiter::Tab << qint64(2);
    QTest::addRow("comma wins over space") << QByteArray("a b,c d") << Delimiter::Comma << qint64(2);
    QTest::addRow("empty comma fields count") << QByteArray("1,,3") << Delimiter::Comma << qint64(3);
    QTest::addRow("trailing comma counts") << QByteArray("1,2,") << Delimiter::Comma << qint64(3);
    QTest::addRow("empty tab fields count") << QByteArray("\t\t") << Delimiter::Tab << qint64(3);
    QTest::addRow("runs of spaces are one separator")
        << QByteArray("  10.5   -33.2  ") << Delimiter::Space << qint64(2);
    QTest::addRow("spaces only") << QByteArray("   ") << Delimiter::Space << qint64(0);
    QTest::addRow("no delimiter") << QByteArray("word") << Delimiter::None << qint64(0);
    QTest::addRow("empty line") << QByteArray() << Delimiter::None << qint64(0);
    QTest::addRow("semicolon wins over comma and space")
        << QByteArray("A;-33,4;-70,6 m") << Delimiter::Semicolon << qint64(3);
    QTest::addRow("tab wins over semicolon") << QByteArray("a;b\tc") << Delimiter::Tab << qint64(2);
    QTest::addRow("quoted comma is no delimiter")
        << QByteArray("\"a,b\",c") << Delimiter::Comma << qint64(2);
    QTest::addRow("quoted tab and semicolon are no delimiters")
        << QByteArray("\"a\tb;c\",d,e") << Delimiter::Comma << qint64(3);
    QTest::addRow("quoted space is no delimiter")
        << QByteArray("\"New York\" 40.7 -74") << Delimiter::Space << qint64(3);
    QTest::addRow("only quoted delimiters") << QByteArray("\"a,b\"") << Delimiter::None << qint64(0);
    // A quote opens a quoted field only at the field's start. Were the seconds sign taken for an
    // opening quote, the comma after it would be hidden and the line would have no delimiter.
    QTest::addRow("a quote inside a field is text")
        << QByteArray("33\u00B026'56\"S,70W") << Delimiter::Comma << qint64(2);
}

void TestTextTable::lineShapes()
{
    QFETCH(QByteArray, line);
    QFETCH(Delimiter, delimiter);
    QFETCH(qint64, fields);
    const LineShape shape = lineShape(view(line));
    QCOMPARE(shape.delimiter, delimiter);
    QCOMPARE(shape.fields, fields);
}

// nFields is the widest line's field count, at most 60, plus one column for the row number, or 0
// when no line has a delimiter. Lines are counted with their own delimiter, whichever one the
// table ends up with.
void TestTextTable::tableShapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Delimiter>("delimiter");
    QTest::addColumn<int>("nFields");
    QTest::addColumn<bool>("capped");
    QTest::addColumn<qint64>("lines");
    QTest::addRow("Name Lon Lat") << QByteArray("Name\tLon\tLat\nA\t1\t2\nB\t3\t4\n")
                                  << Delimiter::Tab << 4 << false << qint64(3);
    // "1,2" is the last line with a delimiter, so the table is comma-separated, and "nothing"
    // after it does not undo that. The width still comes from the first line: 3 tab fields plus 1
    // make 4.
    QTest::addRow("last delimited line decides")
        << QByteArray("a\tb\tc\nd\te\n1,2\nnothing\n") << Delimiter::Comma << 4 << false
        << qint64(4);
    QTest::addRow("widest line decides the width")
        << QByteArray("1 2\n1,2,3,4,5\n") << Delimiter::Comma << 6 << false << qint64(2);
    QTest::addRow("no delimiter anywhere") << QByteArray("one\ntwo\n") << Delimiter::None << 0
                                           << false << qint64(2);
    QTest::addRow("empty file") << QByteArray() << Delimiter::None << 0 << false << qint64(0);
    // 59 commas make 60 fields and 61 columns. One more comma gives the same 61 columns, so only
    // the capped flag tells the two cases apart.
    QTest::addRow("60 fields fit") << QByteArray(59, ',') << Delimiter::Comma << 61 << false
                                   << qint64(1);
    QTest::addRow("61 fields are capped") << QByteArray(60, ',') << Delimiter::Comma << 61 << true
                                          << qint64(1);
    // The cap is remembered although the last delimited line has just two fields.
    QTest::addRow("75 fields") << (QByteArray(74, ',') + "\n1,2\n") << Delimiter::Comma << 61
                               << true << qint64(2);
    // A lone CR ends a line, and the break at the end of the text starts no further one: 2 lines,
    // the wider with 3 fields plus 1.
    QTest::addRow("CR line ends") << QByteArray("a,b\rc,d,e\r") << Delimiter::Comma << 4 << false
                                  << qint64(2);
}

void TestTextTable::tableShapes()
{
    QFETCH(QByteArray, text);
    QFETCH(Delimiter, delimiter);
    QFETCH(int, nFields);
    QFETCH(bool, capped);
    QFETCH(qint64, lines);
    const TableShape shape = scanTable(view(text));
    QCOMPARE(shape.delimiter, delimiter);
    QCOMPARE(shape.nFields, nFields);
    QCOMPARE(shape.capped, capped);
    QCOMPARE(shape.lines, lines);
}

// The delimiter is given, not found from the line: these rows show what happens to lines that do
// not fit the file's choice as well as to those that do.
void TestTextTable::splitting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Delimiter>("delimiter");
    QTest::addColumn<int>("room");
    QTest::addColumn<QStringList>("fields");
    QTest::addRow("comma keeps empty middle") << QByteArray("1,,3") << Delimiter::Comma << 60
                                              << QStringList{"1", "", "3"};
    QTest::addRow("comma keeps empty last") << QByteArray("1,2,") << Delimiter::Comma << 60
                                            << QStringList{"1", "2", ""};
    QTest::addRow("fields trimmed") << QByteArray(" a ,\tb\t, c") << Delimiter::Comma << 60
                                    << QStringList{"a", "b", "c"};
    QTest::addRow("space runs") << QByteArray("  10.5   -33.2  ") << Delimiter::Space << 60
                                << QStringList{"10.5", "-33.2"};
    QTest::addRow("space: tabs trimmed off pieces")
        << QByteArray("a\t b") << Delimiter::Space << 60 << QStringList{"a", "b"};
    // Only the ends of a field are trimmed, so the tab inside stays here; it is cellText that
    // turns it into a space.
    QTest::addRow("line without the file's delimiter is one field")
        << QByteArray("a\tb") << Delimiter::Comma << 60 << QStringList{"a\tb"};
    QTest::addRow("tab lines") << QByteArray("Name\tLon\tLat") << Delimiter::Tab << 60
                               << QStringList{"Name", "Lon", "Lat"};
    QTest::addRow("no delimiter: whole line, trimmed")
        << QByteArray("  one two ") << Delimiter::None << 60 << QStringList{"one two"};
    // Fields past the room are lost, not gathered into the last one: the second field is "2", not
    // "2,3,4".
    QTest::addRow("fields beyond the room dropped")
        << QByteArray("1,2,3,4") << Delimiter::Comma << 2 << QStringList{"1", "2"};
    QTest::addRow("space beyond the room dropped")
        << QByteArray("1 2 3 4") << Delimiter::Space << 3 << QStringList{"1", "2", "3"};
    // An empty line still has one empty field under a comma, while a line of blanks split at
    // spaces has none.
    QTest::addRow("empty line, comma") << QByteArray() << Delimiter::Comma << 60 << QStringList{""};
    QTest::addRow("spaces only") << QByteArray("    ") << Delimiter::Space << 60 << QStringList();
    QTest::addRow("no room") << QByteArray("1,2") << Delimiter::Comma << 0 << QStringList();
    QTest::addRow("quoted comma") << QByteArray("\"Station, north\",-33.4,-70.6")
                                  << Delimiter::Comma << 60
                                  << QStringList{"Station, north", "-33.4", "-70.6"};
    QTest::addRow("doubled quotes") << QByteArray("\"Cerro \"\"El Plomo\"\"\",1")
                                    << Delimiter::Comma << 60
                                    << QStringList{"Cerro \"El Plomo\"", "1"};
    QTest::addRow("blanks around quotes") << QByteArray(" \"a,b\" ,c") << Delimiter::Comma << 60
                                          << QStringList{"a,b", "c"};
    QTest::addRow("empty quoted field") << QByteArray("\"\",x") << Delimiter::Comma << 60
                                        << QStringList{"", "x"};
    // The text after the closing quote joins the quoted part, so "a,b" and c become a,bc, and the
    // next comma separates again.
    QTest::addRow("text after the closing quote kept")
        << QByteArray("\"a,b\"c,d") << Delimiter::Comma << 60 << QStringList{"a,bc", "d"};
    QTest::addRow("quote open at the line's end closes there")
        << QByteArray("x,\"a,b") << Delimiter::Comma << 60 << QStringList{"x", "a,b"};
    QTest::addRow("semicolons, decimal commas")
        << QByteArray("A;-33,4;\"x;y\";") << Delimiter::Semicolon << 60
        << QStringList{"A", "-33,4", "x;y", ""};
    QTest::addRow("quoted piece among spaces")
        << QByteArray("  \"New York\"  40.7 -74 ") << Delimiter::Space << 60
        << QStringList{"New York", "40.7", "-74"};
    QTest::addRow("quoted fields beyond the room dropped")
        << QByteArray("\"a\",\"b\",\"c\"") << Delimiter::Comma << 2 << QStringList{"a", "b"};
    // The length 5 is needed: without it QByteArray would stop at the NUL and hold just "a". The
    // expected text gives its length for the same reason.
    QTest::addRow("NUL bytes are text")
        << QByteArray("a\0b,c", 5) << Delimiter::Comma << 60
        << QStringList{QString::fromUtf8("a\0b", 3), "c"};
}

void TestTextTable::splitting()
{
    QFETCH(QByteArray, line);
    QFETCH(Delimiter, delimiter);
    QFETCH(int, room);
    QFETCH(QStringList, fields);
    QCOMPARE(split(line, delimiter, room), fields);
}

// Only results are checked, not the time taken. lineShape counts all 100001 fields of the comma
// line, while splitting ends at 60.
void TestTextTable::hugeLinesStayLinear()
{
    // A 100,000-comma line and a 10,000-column line stop at the room.
    const QByteArray commas(100000, ',');
    QCOMPARE(lineShape(view(commas)).fields, qint64(100001));
    QCOMPARE(split(commas, Delimiter::Comma, 60).size(), 60);
    QByteArray wide;
    for (int i = 0; i < 10000; ++i)
        wide += QByteArray::number(i) + ' ';
    QCOMPARE(lineShape(view(wide)).fields, qint64(10000));
    const QStringList first = split(wide, Delimiter::Space, 60);
    QCOMPARE(first.size(), 60);
    // The pieces are the numbers from 0 on, so the sixtieth is 59.
    QCOMPARE(first.last(), QStringLiteral("59"));
}

// startsInside is the answer for the line before, which lets a quoted field be followed from line
// to line. The result says whether a field is still open at this line's end.
void TestTextTable::quotesOverLineBreaks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Delimiter>("delimiter");
    QTest::addColumn<bool>("startsInside");
    QTest::addColumn<bool>("endsInside");
    QTest::addRow("no quotes") << QByteArray("a,b") << Delimiter::Comma << false << false;
    QTest::addRow("closed quotes") << QByteArray("\"a,b\",c") << Delimiter::Comma << false << false;
    QTest::addRow("open at the end") << QByteArray("P1,\"line one") << Delimiter::Comma << false
                                     << true;
    // Both pairs of doubled quotes stand for a quote character. The last pair therefore does not
    // close the field, although the line ends in a quote.
    QTest::addRow("doubled quote is no end")
        << QByteArray("P1,\"say \"\"hi\"\"") << Delimiter::Comma << false << true;
    QTest::addRow("quote inside a field is text")
        << QByteArray("33\u00B026'56\"S,1") << Delimiter::Comma << false << false;
    QTest::addRow("still inside") << QByteArray("line two") << Delimiter::Comma << true << true;
    QTest::addRow("closes, then plain fields")
        << QByteArray("end\",-33.4,-70.6") << Delimiter::Comma << true << false;
    // The first quote closes the field carried over, and the one at the start of the third field
    // opens another, so the line is inside at both ends for different fields.
    QTest::addRow("closes, then opens again")
        << QByteArray("end\",-33.4,\"x") << Delimiter::Comma << true << true;
    QTest::addRow("space-separated") << QByteArray("\"New York 40") << Delimiter::Space << false
                                     << true;
    // With no delimiter there are no quoted fields, so an opening quote is plain text and nothing
    // stays open.
    QTest::addRow("no delimiter") << QByteArray("\"abc") << Delimiter::None << false << false;
}

void TestTextTable::quotesOverLineBreaks()
{
    QFETCH(QByteArray, line);
    QFETCH(Delimiter, delimiter);
    QFETCH(bool, startsInside);
    QFETCH(bool, endsInside);
    QCOMPARE(endsInsideQuotes(view(line), delimiter, startsInside), endsInside);
}

// Each tab, CR or LF is replaced by one space of its own, so CR LF gives two spaces and the length
// stays the same.
void TestTextTable::cellTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("plain") << QByteArray("abc") << QByteArray("abc");
    QTest::addRow("tab becomes space") << QByteArray("a\tb") << QByteArray("a b");
    QTest::addRow("line breaks become spaces") << QByteArray("a\r\nb") << QByteArray("a  b");
}

void TestTextTable::cellTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // Declared outside the call because the returned view may refer to it and is read afterwards.
    std::string scratch;
    const std::string_view out = cellText(view(text), scratch);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), expected);
}

// The text mixes CR LF, CR and LF, and each line becomes a row of its own with the row number in
// column 0. The last line has 5 fields, which makes nFields 6, but rows keep just the columns they
// have.
void TestTextTable::previewRows()
{
    const QByteArray text("Name,Lon,Lat\r\n\"A, b\",\"x\ty\",3\rP,\"over\nthe break\",4\n"
                          "t\tu,,\n\nlast,1,2,3,4");
    const Preview preview = readPreview(view(text), 1);
    QCOMPARE(preview.shape.delimiter, Delimiter::Comma);
    QCOMPARE(preview.shape.nFields, 6);
    // Rows 3 and 4 come from one quoted field broken over two lines. They are unchecked, and row 4
    // is split afresh, so its closing quote stays as text. The blank line gives row 6 with one
    // empty field. The brackets around the list keep its commas from being read as macro
    // arguments.
    QCOMPARE(dump(preview.rows), (QStringList{
                                     "4:+1|Name|Lon|Lat|",
                                     "4:+2|A, b|x y|3|",
                                     "3:3|P|over|",
                                     "3:4|the break\"|4|",
                                     "4:+5|t u|||",
                                     "2:+6||",
                                     "6:+7|last|1|2|3|4|",
                                 }));
    // Both halves of the broken field count as cut, but firstCut holds only row 3, since
    // readPreview was asked for 1.
    QCOMPARE(preview.cutLines, 2);
    QCOMPARE(preview.firstCut, (std::vector<std::int64_t>{3}));
}

// The preview and Okay run in pieces on several threads; what they make must
// not depend on how many.
void TestTextTable::sameOnOneThreadAndMany()
{
    // The datum, the zone and the fixed-zone flag are global in Korvane and this test changes
    // them.
    const Korvane::State state = Korvane::saveState();
    Korvane::selectDatum(0);
    Korvane::utmZone = {0, 0, 0};
    const QByteArray text = variedTable(6000);

    // Holds plain copies, so that runs can be compared after their models are gone. The last three
    // vectors share an index: 0 geographic, 1 zone from a column, 2 typed zone, 3 geographic with
    // a fixed zone.
    struct Run {
        QStringList preview;
        std::int64_t cutLines;
        std::vector<std::int64_t> firstCut;
        std::vector<QStringList> tables;
        std::vector<std::vector<int>> widths;
        std::vector<QStringList> messages;
    };
    const auto run = [&text](int threads) {
        Parallel::setThreads(threads);
        Preview preview = readPreview(view(text), 3);
        // The rows are dumped before they are moved into the model below; the other way round the
        // dump would have nothing reliable to read.
        Run r{dump(preview.rows), preview.cutLines, preview.firstCut, {}, {}, {}};
        ListboxModel model;
        // nFields is 0 for a text without any delimiter; the model still gets one column.
        model.setColumns(std::max(preview.shape.nFields, 1));
        model.replaceRows(std::move(preview.rows));

        ImportTable::Choices geographic;
        // Row 0 is the heading line. Columns count from the row number at 0, so name is 1,
        // latitude 2, longitude 3, zone 4, easting 5 and northing 6; p is the longitude here and q
        // the latitude.
        geographic.firstRow = 1;
        geographic.p = 3;
        geographic.q = 2;
        ImportTable::Choices zoneColumn;
        zoneColumn.firstRow = 1;
        zoneColumn.kind = Kind::Utm;
        zoneColumn.p = 5;
        zoneColumn.q = 6;
        zoneColumn.zoneColumn = 4;
        // Starts at row 0, so the heading line goes through the conversion as data, and the zone
        // comes from the text instead of a column.
        ImportTable::Choices typedZone = zoneColumn;
        typedZone.firstRow = 0;
        typedZone.zoneColumn = 0;
        typedZone.typedZone = "19H";
        for (const ImportTable::Choices *choices : {&geographic, &zoneColumn, &typedZone}) {
            const ImportTable::ParsedTable table = ImportTable::convert(model, *choices);
            r.tables.push_back(dump(table.rows));
            r.widths.push_back(table.widths);
            r.messages.push_back(dump(table.messages));
        }
        // A fixed zone makes the core speak of points too far from it.
        Korvane::FixedUTMZone = true;
        Korvane::utmZone = {0, 30, 15};
        const ImportTable::ParsedTable fixed = ImportTable::convert(model, geographic);
        // The lambda runs three times; a zone left fixed would carry over into the first three
        // tables of the next run.
        Korvane::FixedUTMZone = false;
        Korvane::utmZone = {0, 0, 0};
        r.tables.push_back(dump(fixed.rows));
        r.widths.push_back(fixed.widths);
        r.messages.push_back(dump(fixed.messages));
        return r;
    };
    const Run one = run(1);
    const Run many = run(0);
    const Run three = run(3);
    Parallel::setThreads(0);
    // Restored before the checks: a QVERIFY or QCOMPARE that fails returns at once, and the
    // globals would otherwise stay changed for the tests after this one.
    Korvane::restoreState(state);

    // The text holds what the comparison is about.
    QVERIFY(one.preview.size() > 5900);
    // These bounds keep the comparison from passing on empty results. The quoted field alone spans
    // about 2000 of the 6000 lines, so more than 1000 cut lines are expected.
    QVERIFY(one.cutLines > 1000);
    QVERIFY(one.messages[0].size() >= 2);
    QVERIFY(one.messages[1].size() >= 3);
    // Runs 3 and 0 use the same choices, so the additional messages come from the fixed zone.
    QVERIFY(one.messages[3].size() > one.messages[0].size());
    for (const Run *other : {&many, &three}) {
        QCOMPARE(other->preview, one.preview);
        QCOMPARE(other->cutLines, one.cutLines);
        QCOMPARE(other->firstCut, one.firstCut);
        for (std::size_t k = 0; k < one.tables.size(); ++k) {
            QCOMPARE(other->tables[k], one.tables[k]);
            QCOMPARE(other->widths[k], one.widths[k]);
            QCOMPARE(other->messages[k], one.messages[k]);
        }
    }
}

// m counts the preview's columns with the row number, and p and q are the chosen ones. The table
// has the columns before s, then p and q, three computed columns and the remaining ones in order.
// s is the smaller of p and q: for m 5, p 1, q 3 it is 1, which gives R 1 3, C C C, 2 4.
void TestTextTable::layouts_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<qint64>("p");
    QTest::addColumn<qint64>("q");
    QTest::addColumn<int>("s");
    // Preview column of each Parsed File column; R row number, C computed.
    QTest::addColumn<QString>("sources");
    QTest::addRow("Name Lon Lat Elev, p 2 q 3") << 5 << qint64(2) << qint64(3) << 2
                                                << "R 1 2 3 C C C 4";
    QTest::addRow("latitude first: p 3 q 2") << 5 << qint64(3) << qint64(2) << 2
                                             << "R 1 3 2 C C C 4";
    QTest::addRow("coordinates first") << 4 << qint64(1) << qint64(2) << 1 << "R 1 2 C C C 3";
    QTest::addRow("coordinates last") << 4 << qint64(2) << qint64(3) << 2 << "R 1 2 3 C C C";
    QTest::addRow("not adjacent: p 1 q 3 of four") << 5 << qint64(1) << qint64(3) << 1
                                                   << "R 1 3 C C C 2 4";
    QTest::addRow("not adjacent, reversed") << 6 << qint64(4) << qint64(2) << 2
                                            << "R 1 4 2 C C C 3 5";
    // With s at 0 no row-number column comes first: preview column 0 itself takes the place of p.
    QTest::addRow("popup left empty: column 0") << 4 << qint64(0) << qint64(2) << 0
                                                << "0 2 C C C 1 3";
    // The column appears twice in the pair and is not repeated among the remaining ones.
    QTest::addRow("same column twice") << 4 << qint64(2) << qint64(2) << 2
                                       << "R 1 2 2 C C C 3";
    QTest::addRow("no data columns") << 1 << qint64(0) << qint64(0) << 0 << "0 0 C C C";
    // Columns here run from 0 to 2, so both 7 and -2 become 0, and s with them.
    QTest::addRow("column beyond the preview reads as 0")
        << 3 << qint64(7) << qint64(-2) << 0 << "0 0 C C C 1 2";
}

void TestTextTable::layouts()
{
    QFETCH(int, m);
    QFETCH(qint64, p);
    QFETCH(qint64, q);
    QFETCH(int, s);
    QFETCH(QString, sources);
    const ParsedLayout layout = parsedLayout(m, p, q, Kind::Geographic);
    QCOMPARE(layout.s, s);
    QStringList got;
    // Sources from 0 up are preview columns; the negative ones are markers. The three computed
    // markers all print as C, so the checks at the end compare each one by itself to fix their
    // order.
    for (int source : layout.source)
        got << (source >= 0 ? QString::number(source)
                            : source == ParsedLayout::kRowNumber ? QStringLiteral("R")
                                                                 : QStringLiteral("C"));
    QCOMPARE(got.join(QLatin1Char(' ')), sources);
    QCOMPARE(layout.source[std::size_t(s) + 2], ParsedLayout::kComputed1);
    QCOMPARE(layout.source[std::size_t(s) + 3], ParsedLayout::kComputed2);
    QCOMPARE(layout.source[std::size_t(s) + 4], ParsedLayout::kComputed3);
}

// With s at 2 the entered pair is in columns 2 and 3 and the computed values in 4 to 6. In
// locColumns, entries 1 and 2 are the geographic pair and 3 to 5 the grid values with the zone.
// For Geographic that reads 2 3, then 4 5 6; for Utm the zone is the first computed column, so the
// grid values are at 2 3 4 and the geographic pair at 5 6.
void TestTextTable::layoutKinds()
{
    const ParsedLayout geo = parsedLayout(5, 2, 3, Kind::Geographic);
    QCOMPARE(geo.locColumns, (std::array<std::int64_t, 6>{0, 2, 3, 4, 5, 6}));
    QCOMPARE(QString::fromLatin1(geo.headings[0]), QStringLiteral("Longitude"));
    QCOMPARE(QString::fromLatin1(geo.headings[4]), QStringLiteral("Zone"));
    QCOMPARE(QString::fromLatin1(geo.headerLabels[0]), QStringLiteral("Eastings"));
    QCOMPARE(QString::fromLatin1(geo.headerLabels[2]), QStringLiteral("UTM Zone"));

    const ParsedLayout utm = parsedLayout(5, 2, 3, Kind::Utm);
    QCOMPARE(utm.locColumns, (std::array<std::int64_t, 6>{0, 5, 6, 2, 3, 4}));
    QCOMPARE(QString::fromLatin1(utm.headings[0]), QStringLiteral("Easting"));
    QCOMPARE(QString::fromLatin1(utm.headings[2]), QStringLiteral("Zone"));
    QCOMPARE(QString::fromLatin1(utm.headerLabels[0]), QStringLiteral("UTM Zone"));
    QCOMPARE(QString::fromLatin1(utm.headerLabels[2]), QStringLiteral("Latitude"));
}

// The text is a row number counted from 1 and the result counts from 0, never below it: "1", "0",
// "-5" and text that is no number all give 0. Fractions are cut off, so "2.9" is row 2 and gives
// 1.
void TestTextTable::firstDataRows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("row");
    QTest::addRow("2") << QByteArray("2") << qint64(1);
    QTest::addRow("1") << QByteArray("1") << qint64(0);
    QTest::addRow("3") << QByteArray("3") << qint64(2);
    QTest::addRow("0") << QByteArray("0") << qint64(0);
    QTest::addRow("-5") << QByteArray("-5") << qint64(0);
    QTest::addRow("text") << QByteArray("abc") << qint64(0);
    QTest::addRow("nothing") << QByteArray() << qint64(0);
    QTest::addRow("2.9 truncates") << QByteArray("2.9") << qint64(1);
    // A number beyond 64 bits gives the largest value itself, not one less.
    QTest::addRow("1e300 clamps") << QByteArray("1e300")
                                  << qint64(std::numeric_limits<qint64>::max());
}

void TestTextTable::firstDataRows()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, row);
    QCOMPARE(firstDataRow(view(text)), row);
}

// Runs with a QCoreApplication, so no display is needed; a test that creates widgets could not
// live in this program. The moc output is included below because the Q_OBJECT class is defined in
// this source and has to be complete first.
QTEST_GUILESS_MAIN(TestTextTable)
#include "tst_text_table.moc"
