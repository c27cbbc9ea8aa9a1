// Messages of a pass over many rows, and the cell store's refusal of rows that
// its 32-bit offsets cannot describe.
#include "Korvane.h"
#include "ListboxModel.h"
#include "PassMessages.h"
#include "ScriptedUiServices.h"

#include <QTest>

#include <climits>
#include <string>
#include <vector>

using Unit = PassMessages::Unit;

namespace {
// Copies the bytes out of the model's view, so the value compared stands on its own and a failed
// QCOMPARE can print it.
QByteArray cell(const ListboxModel &model, int row, int column)
{
    const std::string_view text = model.cellUtf8(row, column);
    return QByteArray(text.data(), qsizetype(text.size()));
}
} // namespace

// The first test checks the wording from plain numbers, the next two raise real messages through
// failing conversions, and the last three functions cover the row size limit, first as bare
// arithmetic and then through the model.
class TestPassMessages : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
    void collectsOncePerTextAndRow();
    void restoresTheHandlerInForce();
    void rowOffsetsNeverWrap_data();
    void rowOffsetsNeverWrap();
    void modelRefusesRowOverItsLimit();
};

void TestPassMessages::summary_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QList<qint64>>("first");
    QTest::addColumn<QString>("expected");
    // The unit travels through the data table as a plain int; summary() casts it back to Unit.
    const int lines = int(Unit::Lines), rows = int(Unit::Rows);
    QTest::addRow("one line") << lines << 1LL << QList<qint64>{7} << "Invalid grid zone format (1 line: 7)";
    QTest::addRow("two rows") << rows << 2LL << QList<qint64>{2, 5} << "Invalid grid zone format (2 rows: 2, 5)";
    QTest::addRow("three, all shown") << lines << 3LL << QList<qint64>{2, 3, 4}
                                      << "Invalid grid zone format (3 lines: 2, 3, 4)";
    // The dots depend on the count, not on the list: three numbers with a count of 3 end without
    // them, the same three with a count of 4 get them.
    QTest::addRow("four, the rest elided") << lines << 4LL << QList<qint64>{2, 3, 4}
                                           << "Invalid grid zone format (4 lines: 2, 3, 4, ...)";
    QTest::addRow("thousands grouped") << lines << 1000LL << QList<qint64>{2, 3, 4}
                                       << "Invalid grid zone format (1,000 lines: 2, 3, 4, ...)";
    QTest::addRow("millions, numbers ungrouped")
        << rows << 1234567LL << QList<qint64>{1000000, 1000001, 1000002}
        << "Invalid grid zone format (1,234,567 rows: 1000000, 1000001, 1000002, ...)";
    QTest::addRow("999 has no separator") << rows << 999LL << QList<qint64>{1, 2, 3}
                                          << "Invalid grid zone format (999 rows: 1, 2, 3, ...)";
}

void TestPassMessages::summary()
{
    QFETCH(int, unit);
    QFETCH(qint64, count);
    QFETCH(QList<qint64>, first);
    // qint64 and std::int64_t can be different types of the same width, so the numbers are copied
    // one by one into the vector that summary() takes.
    const std::vector<std::int64_t> numbers(first.begin(), first.end());
    QTEST(PassMessages::summary("Invalid grid zone format", Unit(unit), count, numbers), "expected");
}

void TestPassMessages::collectsOncePerTextAndRow()
{
    // Declared outside the block below, because the summaries arrive here when the PassMessages
    // object is destroyed.
    ScriptedUiServices ui;
    double longitude = 0, latitude = 0;
    {
        PassMessages messages(Unit::Rows);
        const auto hook = messages.rowHook();
        // The hook takes rows counted from 0 and the summary shows them counted from 1: 0, 4, 5
        // become 1, 5, 6. Rows 9 and 12 are counted but not listed.
        for (int row : {0, 4, 5, 9, 12}) {
            hook(row);
            Korvane::utm2ll(500000, 0, longitude, latitude,
                            Korvane::ZoneArray{0, 62, 15});
        }
        // Another bad zone raises the same two texts, so row 20 joins the existing entries as
        // their sixth row instead of starting new ones.
        hook(20);
        Korvane::utm2ll(500000, 0, longitude, latitude,
                        Korvane::ZoneArray{0, 99, 15});
        QCOMPARE(ui.messages, QStringList());  // nothing while the pass runs
    }
    // Each failed conversion reports two texts, and each text keeps its own count, in the order
    // the texts first came.
    QCOMPARE(ui.messages, (QStringList{"Invalid grid zone format (6 rows: 1, 5, 6, ...)",
                                       "Unable to translate UTM to LL (6 rows: 1, 5, 6, ...)"}));

    // The same text twice for one line counts that line once.
    ui.messages.clear();
    {
        PassMessages messages(Unit::Lines);
        // Unlike the hook's rows, a number given to at() is shown as it is: 3 stays 3.
        messages.at(3);
        Korvane::utm2ll(500000, 0, longitude, latitude,
                        Korvane::ZoneArray{0, 62, 15});
        Korvane::utm2ll(500000, 0, longitude, latitude,
                        Korvane::ZoneArray{0, 62, 15});
        // Reading the summaries shows nothing by itself; the messages reach the services with
        // finish().
        QCOMPARE(messages.summaries(), (QStringList{"Invalid grid zone format (1 line: 3)",
                                                    "Unable to translate UTM to LL (1 line: 3)"}));
        messages.finish();
        QCOMPARE(ui.messages.size(), 2);
    }
    QCOMPARE(ui.messages.size(), 2);  // finish() shows them once
}

void TestPassMessages::restoresTheHandlerInForce()
{
    ScriptedUiServices ui;
    QStringList direct;
    // Stands in for a handler that was set before any pass began. It must stay silent during both
    // passes and work again after them.
    Korvane::setMessageHandler([&direct](const std::string &text) {
        direct << QString::fromStdString(text);
    });
    double longitude = 0, latitude = 0;
    {
        // Two passes nest: the end of the inner one has to hand messages back to the outer one,
        // not to the direct handler, or row 7 would be missing from the outer summary.
        const PassMessages outer(Unit::Rows);
        {
            const PassMessages inner(Unit::Lines);
            inner.at(2);
            Korvane::utm2ll(500000, 0, longitude, latitude, Korvane::ZoneArray{0, 62, 15});
        }
        outer.at(7);
        Korvane::utm2ll(500000, 0, longitude, latitude, Korvane::ZoneArray{0, 62, 15});
    }
    // The inner block ends first, so its line summary comes before the outer row summary.
    QCOMPARE(ui.messages, (QStringList{"Invalid grid zone format (1 line: 2)",
                                       "Unable to translate UTM to LL (1 line: 2)",
                                       "Invalid grid zone format (1 row: 7)",
                                       "Unable to translate UTM to LL (1 row: 7)"}));
    QCOMPARE(direct, QStringList());
    // After the pass a single conversion reports as it happens.
    Korvane::utm2ll(500000, 0, longitude, latitude, Korvane::ZoneArray{0, 62, 15});
    QCOMPARE(direct, (QStringList{"Invalid grid zone format", "Unable to translate UTM to LL"}));
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    Korvane::setMessageHandler({});
}

void TestPassMessages::rowOffsetsNeverWrap_data()
{
    QTest::addColumn<QList<quint64>>("sizes");
    QTest::addColumn<bool>("fits");
    const quint64 max = UINT32_MAX;
    QTest::addRow("empty row") << QList<quint64>{} << true;
    QTest::addRow("exactly 4 GiB - 1") << QList<quint64>{max - 10, 10} << true;
    QTest::addRow("one byte over") << QList<quint64>{max - 10, 11} << false;
    // The true sum is 2^33, which is 0 in 32 bits: a 32-bit total would pass this row off as
    // empty.
    QTest::addRow("sum that wraps 32 bits") << QList<quint64>{max, max, 2} << false;
    QTest::addRow("one huge cell") << QList<quint64>{quint64(1) << 40} << false;
    // With a 64-bit size_t, 5 + (2^64 - 3) wraps to 2, so adding first and comparing afterwards
    // would accept the row.
    QTest::addRow("sum that wraps 64 bits") << QList<quint64>{5, SIZE_MAX - 2} << false;
}

void TestPassMessages::rowOffsetsNeverWrap()
{
    QFETCH(QList<quint64>, sizes);
    const std::vector<std::size_t> s(sizes.begin(), sizes.end());
    QTEST(RowStore::fits(s), "fits");
    // A caller's limit can only lower the ceiling: even SIZE_MAX gives the same answer as the
    // default.
    QCOMPARE(RowStore::fits(s, SIZE_MAX), RowStore::fits(s));  // never above 32 bits
}

void TestPassMessages::modelRefusesRowOverItsLimit()
{
    ListboxModel model;
    model.setColumns(4);
    model.appendRow();
    model.setRowTextLimit(100);
    // Uses 3 + 40 + 50 = 93 of the 100 bytes, which leaves exactly 7 for column 3.
    QVERIFY(model.setCellsUtf8(0, 0, {"  1", std::string(40, 'a'), std::string(50, 'b')}));
    model.setCellCheck(0, 0, true);
    const std::string big(8, 'c');
    QVERIFY(!model.setCellUtf8(0, 3, big));  // 3 + 40 + 50 + 8 > 100
    // Would make 3 + 60 + 40 = 103. The 60 bytes alone would fit beside the old 50 only past the
    // limit too, and neither cell may change when the group is refused.
    QVERIFY(!model.setCellsUtf8(0, 1, {std::string(60, 'x'), std::string(40, 'y')}));
    // The view's editing path through setData() must obey the same limit as the direct setters.
    QVERIFY(!model.setData(model.index(0, 3), QString(8, u'c')));
    // A refused write leaves the whole row as it was, the check mark included.
    QCOMPARE(cell(model, 0, 1), QByteArray(40, 'a'));
    QCOMPARE(cell(model, 0, 2), QByteArray(50, 'b'));
    QCOMPARE(cell(model, 0, 3), QByteArray());
    QVERIFY(model.cellCheck(0, 0));
    QVERIFY(model.setCellUtf8(0, 3, std::string(7, 'c')));  // exactly 100
    QCOMPARE(cell(model, 0, 3), QByteArray(7, 'c'));
    // The row is full, so the old text must be taken off before the new one is counted: 100 - 40 +
    // 40 still fits.
    QVERIFY(model.setCellUtf8(0, 1, std::string(40, 'z')));  // same size, in place
    // A limit above what the offsets can hold is lowered to kMaxText.
    model.setRowTextLimit(SIZE_MAX);
    QCOMPARE(model.rowTextLimit(), RowStore::kMaxText);
}

QTEST_MAIN(TestPassMessages)
#include "tst_pass_messages.moc"
