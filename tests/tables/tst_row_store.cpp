// The block store behind every table, and the list reader that fills it from
// pieces read on several threads.
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "Parallel.h"
#include "RowStore.h"
#include "WorkProgress.h"

#include <QTest>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// A row as plain strings, to compare with what a store holds.
using Row = std::vector<std::string>;

Row rowOf(const RowStore &store, std::size_t row)
{
    Row cells;
    for (int c = 0; c < store.columns(row); ++c)
        cells.emplace_back(store.text(row, c));
    return cells;
}

void append(RowStore &store, const Row &row, std::uint64_t checks = 0)
{
    std::vector<std::string_view> views(row.begin(), row.end());
    QVERIFY(store.append(views, checks));
}

// Rows of every record form: no cells, a few, more than the short column
// count, texts past one- and two-byte cell ends.
std::vector<Row> variedRows()
{
    std::vector<Row> rows;
    rows.push_back({});
    rows.push_back({"1", "-70.66", "-33.45", "-19", "345678.1", "6300000.5"});
    rows.push_back({"", "", "x"});
    Row wide;
    for (int i = 0; i < 70; ++i)
        wide.push_back(std::to_string(i));
    rows.push_back(wide);
    rows.push_back({std::string(300, 'a'), "b"});
    rows.push_back({"c", std::string(70000, 'd'), ""});
    return rows;
}

struct Told {
    std::int64_t line;
    std::string text;
    bool operator==(const Told &) const = default;
};

struct Read {
    std::vector<Row> rows;
    std::vector<bool> checks;
    std::vector<Told> told;
    Korvane::State state;
    std::int64_t endLine = 0;
    std::string asText;
};

// The lines read by the table reader and by the text reader, on `threads`
// threads.
Read readList(const std::string &text, int threads, const CoordinateText::Zone &zone)
{
    Parallel::setThreads(threads);
    Korvane::utmZone = {0, 0, 0};
    Korvane::npts = 0;
    Read read;
    std::int64_t line = 0;
    Korvane::setMessageHandler(
        [&](const std::string &message) { read.told.push_back({line, message}); });

    CoordinateList::LineSplitter lines(text);
    const std::string_view header = lines.next();
    const CoordinateList::HeaderLayout layout = CoordinateList::recognizeHeader(
        QString::fromUtf8(header.data(), qsizetype(header.size())));
    ListboxModel table;
    table.setColumns(6);
    CoordinateList::ReadState state;
    state.zoneInForce = zone;
    CoordinateList::LineSplitter data = lines;
    CoordinateList::readDataLines(table, data, layout, state,
                                  [&](std::int64_t at) { line = at; });
    read.state = Korvane::saveState();
    read.endLine = state.line;
    for (int r = 0; r < table.rowCount(); ++r) {
        read.rows.push_back(rowOf(table.rows(), std::size_t(r)));
        read.checks.push_back(table.cellCheck(r, 0));
    }

    // The same through the text reader, its messages after the table's.
    CoordinateList::ReadState again;
    again.zoneInForce = zone;
    Korvane::utmZone = {0, 0, 0};
    data = lines;
    const auto toldByTable = read.told.size();
    CoordinateList::readDataLinesAsText(read.asText, data, layout, again,
                                        CoordinateList::SaveMode::All,
                                        [&](std::int64_t at) { line = at; });
    if (read.told.size() != 2 * toldByTable)
        read.asText += "\n(messages differ)";
    else if (!std::equal(read.told.begin(), read.told.begin() + std::ptrdiff_t(toldByTable),
                         read.told.begin() + std::ptrdiff_t(toldByTable)))
        read.asText += "\n(messages differ)";
    read.told.resize(toldByTable);
    Korvane::setMessageHandler(nullptr);
    Parallel::setThreads(0);
    return read;
}

// Thousands of lines of every sort: good points, polar ones, both
// hemispheres, bad numbers, blank lines, lines with and without a zone, line
// endings of three kinds.
std::string variedList(bool utm, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string text = utm ? "Eastings\tNorthings\tUTM Zone\n" : "Longitude\tLatitude\n";
    const char *endings[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 6000; ++i) {
        const double u = unit(random);
        if (u < 0.03) {
            text += "  \t";
        } else if (u < 0.06) {
            text += utm ? "12abc\t4000000\t19" : "-70.66.1\t-33";
        } else if (utm) {
            text += std::to_string(160000 + int(unit(random) * 680000)) + "\t"
                    + std::to_string(int(unit(random) * 9300000)) + ".25";
            if (unit(random) < 0.7) {
                const int zone = 1 + int(unit(random) * 62);  // 61 and 62 are no zones
                text += "\t" + std::string(unit(random) < 0.5 ? "-" : "") + std::to_string(zone);
            }
        } else {
            const double longitude = -200 + unit(random) * 400;
            const double latitude = u < 0.1 ? 84 + unit(random) * 6 : -95 + unit(random) * 180;
            text += std::to_string(longitude) + "\t" + std::to_string(latitude);
        }
        text += endings[random() % 3];
    }
    return text;
}

} // namespace

class TestRowStore : public QObject {
    Q_OBJECT
private slots:
    void rowsReadBackAsWritten()
    {
        RowStore store;
        const std::vector<Row> rows = variedRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            append(store, rows[i], i % 2 ? 0b101 : 0);
        QCOMPARE(store.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rowOf(store, i), rows[i]);
            QCOMPARE(store.check(i, 0), i % 2 == 1 && !rows[i].empty());
            QCOMPARE(store.check(i, 1), false);
        }
        QCOMPARE(store.text(1, 6), std::string_view());  // past the row's cells
        QCOMPARE(store.text(99, 0), std::string_view());  // past the rows
    }

    void setTextsRewritesOneRow_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("same size") << 1 << QStringList{"xy"} << QStringList{"a", "xy", "c"};
        QTest::addRow("shorter, the cells after it move up")
            << 1 << QStringList{""} << QStringList{"a", "", "c"};
        QTest::addRow("several at once") << 0 << QStringList{"x", "", "yyyy"}
                                         << QStringList{"x", "", "yyyy"};
        QTest::addRow("the same texts") << 1 << QStringList{"bb", "c"} << QStringList{"a", "bb", "c"};
        QTest::addRow("up to one-byte ends") << 2 << QStringList{QString(252, u'z')}
                                             << QStringList{"a", "bb", QString(252, u'z')};
        QTest::addRow("one past one-byte ends") << 0 << QStringList{QString(253, u'z')}
                                                << QStringList{QString(253, u'z'), "bb", "c"};
        QTest::addRow("longer") << 0 << QStringList{"long text"} << QStringList{"long text", "bb", "c"};
        QTest::addRow("grows the row") << 4 << QStringList{"e"} << QStringList{"a", "bb", "c", "", "e"};
        QTest::addRow("past one-byte ends") << 2 << QStringList{QString(400, u'z')}
                                            << QStringList{"a", "bb", QString(400, u'z')};
        QTest::addRow("empty beyond the row changes nothing")
            << 5 << QStringList{""} << QStringList{"a", "bb", "c"};
    }
    void setTextsRewritesOneRow()
    {
        QFETCH(int, first);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, expected);
        RowStore store;
        append(store, {"before"});
        append(store, {"a", "bb", "c"}, 0b10);
        append(store, {"after"});
        std::vector<std::string> utf8;
        for (const QString &t : texts)
            utf8.push_back(t.toStdString());
        std::vector<std::string_view> views(utf8.begin(), utf8.end());
        QVERIFY(store.setTexts(1, first, views));
        Row want;
        for (const QString &t : expected)
            want.push_back(t.toStdString());
        QCOMPARE(rowOf(store, 1), want);
        QCOMPARE(store.waste() > 0, want != Row({"a", "bb", "c"}));  // the old record, if replaced
        QVERIFY(store.check(1, 1));  // the check stays
        QCOMPARE(rowOf(store, 0), Row{"before"});
        QCOMPARE(rowOf(store, 2), Row{"after"});
    }

    // A cell set from a cell of the same row, and a row over the limit.
    void setTextsTakesItsOwnCellsAndRefusesOverLimit()
    {
        RowStore store;
        append(store, {"one", "two"});
        const std::string_view own = store.text(0, 1);
        QVERIFY(store.setText(0, 0, own));
        QCOMPARE(rowOf(store, 0), (Row{"two", "two"}));
        QVERIFY(!store.setText(0, 1, "123456", 8));
        QCOMPARE(rowOf(store, 0), (Row{"two", "two"}));
        store.setCheck(0, 9, true);  // grows the row to hold the check
        QCOMPARE(store.columns(0), 10);
        QVERIFY(store.check(0, 9));
    }

    // A planned block is taken with the first record, and not at all by a
    // store that writes none; its unused end goes back once the rows are in.
    void plannedBlockTakenWithTheFirstRecord()
    {
        constexpr std::size_t kPlanned = 4 << 20;
        RowStore none;
        none.planBlock(kPlanned);
        QCOMPARE(none.bytes(), std::size_t(0));
        RowStore store;
        store.planBlock(kPlanned);
        for (int i = 0; i < 1000; ++i)
            append(store, {std::to_string(i), "-70.66", "-33.45"});
        QVERIFY(store.bytes() >= kPlanned);
        store.shrinkToFit();
        QVERIFY(store.bytes() < 64 * 1024);
        QCOMPARE(rowOf(store, 999), (Row{"999", "-70.66", "-33.45"}));
    }

    // A row with only its first box ticked (as Open leaves every row) keeps
    // no check bytes; ticking or clearing any box gives it them back.
    void checksOfEveryFormFollowTheirBoxes()
    {
        RowStore store;
        const Row row{"1", "-70.66", "-33.45", "-19", "345678.1", "6300000.5"};
        for (int i = 0; i < 6; ++i)
            append(store, row, 1);
        std::vector<std::vector<bool>> boxes(store.size(), std::vector<bool>(10, false));
        for (auto &b : boxes)
            b[0] = true;
        const struct {
            std::size_t row;
            int column;
            bool checked;
        } steps[] = {{0, 0, true}, {1, 0, false}, {2, 3, true}, {3, 9, true}, {2, 3, false},
                     {4, 5, false}, {1, 0, true}, {5, 0, false}, {5, 2, true}, {5, 0, true}};
        for (const auto &step : steps) {
            store.setCheck(step.row, step.column, step.checked);
            boxes[step.row][std::size_t(step.column)] = step.checked;
            QVERIFY(store.setText(step.row, 1, "-70.7"));  // rewritten with its boxes
        }
        for (std::size_t r = 0; r < 6; ++r) {
            for (int c = 0; c < 10; ++c)
                QCOMPARE(store.check(r, c), bool(boxes[r][std::size_t(c)]));
            QCOMPARE(store.text(r, 5), std::string_view("6300000.5"));
        }
        QCOMPARE(store.columns(3), 10);
    }

    // A shared copy (a pass's undo step) reads its rows as they were while
    // the table changes, compacts and goes; and the two, writing by turns
    // into the block they share, never write over each other's records.
    void sharedRowsStayAsTheyWere()
    {
        RowStore table;
        for (int i = 0; i < 5000; ++i)
            append(table, {std::to_string(i), "-70.5", "-33.25"}, 1);
        RowStore step = table.shareRows();
        QVERIFY(step.sameRecords(table));
        for (std::size_t i = 0; i < 5000; i += 2) {
            QVERIFY(table.setText(i, 1, "table " + std::to_string(i)));
            QVERIFY(step.setText(i + 1, 2, "step " + std::to_string(i)));
        }
        QVERIFY(!step.sameRecords(table));
        table.compact();
        for (std::size_t i = 0; i < 5000; i += 2) {
            QCOMPARE(rowOf(table, i), (Row{std::to_string(i), "table " + std::to_string(i), "-33.25"}));
            QCOMPARE(rowOf(table, i + 1), (Row{std::to_string(i + 1), "-70.5", "-33.25"}));
            QCOMPARE(rowOf(step, i), (Row{std::to_string(i), "-70.5", "-33.25"}));
            QCOMPARE(rowOf(step, i + 1), (Row{std::to_string(i + 1), "-70.5", "step " + std::to_string(i)}));
            QVERIFY(step.check(i, 0));
        }
        table.clear();
        QCOMPARE(rowOf(step, 4999), (Row{"4999", "-70.5", "step 4998"}));
    }

    // Stores come and go, and the record space their blocks took is taken
    // again by others: every row still reads its own store's records, after
    // a store's last block shrinks too.
    void rowsKeepTheirRecordsAsStoresComeAndGo()
    {
        std::vector<RowStore> stores(24);
        const auto fill = [](RowStore &store, int id, int rows) {
            for (int i = 0; i < rows; ++i)
                append(store, {std::to_string(id), std::string(std::size_t(i % 50), char('a' + id % 26))});
        };
        const auto rowsOf = [](int id) { return 50 + (id * 7919) % 30000; };
        const auto verify = [&](std::size_t s, int id) {
            QCOMPARE(stores[s].size(), std::size_t(rowsOf(id)));
            for (std::size_t i = 0; i < stores[s].size(); i += 7)
                QCOMPARE(rowOf(stores[s], i),
                         (Row{std::to_string(id), std::string(i % 50, char('a' + id % 26))}));
        };
        for (std::size_t s = 0; s < stores.size(); ++s)
            fill(stores[s], int(s), rowsOf(int(s)));
        for (std::size_t s = 1; s < stores.size(); s += 2)
            stores[s].clear();
        for (std::size_t s = 1; s < stores.size(); s += 2) {
            fill(stores[s], int(s) + 100, rowsOf(int(s) + 100));
            stores[s].shrinkToFit();
        }
        for (std::size_t s = 0; s < stores.size(); ++s)
            verify(s, s % 2 ? int(s) + 100 : int(s));
    }

    // Rows taken out and put back, joined, erased and compacted are the same
    // rows, and the memory of erased rows goes.
    void structuralChangesKeepRows()
    {
        RowStore store;
        std::vector<Row> rows;
        for (int i = 0; i < 200000; ++i) {
            rows.push_back({std::to_string(i), std::string(std::size_t(i % 40), 'x')});
            append(store, rows.back(), i % 3 == 0);
        }
        const std::vector<RowRun> runs{{0, 2}, {10, 5}, {199990, 10}};
        RowStore taken = store.copy(runs);
        store.erase(runs);
        QCOMPARE(store.size(), rows.size() - 17);
        QCOMPARE(rowOf(store, 0), rows[2]);
        QCOMPARE(rowOf(taken, 2), rows[10]);
        store.insert(runs, std::move(taken));
        QCOMPARE(store.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rowOf(store, i), rows[i]);
            QCOMPARE(store.check(i, 0), i % 3 == 0);
        }

        RowStore tail;
        append(tail, {"last"});
        store.append(std::move(tail));
        QVERIFY(tail.empty());
        QCOMPARE(rowOf(store, rows.size()), Row{"last"});

        const std::size_t full = store.bytes();
        store.erase(std::vector<RowRun>{{1, int(rows.size()) - 1}});
        QCOMPARE(store.size(), std::size_t(2));
        QCOMPARE(rowOf(store, 0), rows[0]);
        QCOMPARE(rowOf(store, 1), Row{"last"});
        QVERIFY2(store.bytes() < full / 10, "erased rows are given back");
    }

    // A pass rewrites a borrowed index: dropped, the store is as it was;
    // adopted, the store holds the rewritten rows, and the blocks the old
    // records filled go.
    void borrowedRewritesAdoptedOrDropped()
    {
        RowStore store;
        std::vector<Row> rows;
        for (int i = 0; i < 100000; ++i) {
            rows.push_back({std::to_string(i), "-70.5", "-33.25", "", ""});
            append(store, rows.back(), i % 2);
        }
        const auto rewrite = [&](RowStore &copy) {
            RowStore records;
            for (std::size_t i = 0; i + 10 < rows.size(); ++i) {
                const std::string zone = std::to_string(i % 60);
                const std::string_view cells[] = {zone, "345678.125"};
                QVERIFY(copy.setTexts(i, 3, cells, RowStore::kMaxText, records));
            }
            copy.append(std::move(records));
        };
        {
            RowStore dropped = store.borrowRows();
            rewrite(dropped);
            QVERIFY(!dropped.compactIfWasteful());  // it borrows: it never moves what it reads
        }
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rowOf(store, i), rows[i]);

        RowStore copy = store.borrowRows();
        rewrite(copy);
        const std::size_t before = store.bytes(), rewritten = copy.bytes();
        store.adoptRewrites(std::move(copy));
        QVERIFY(copy.empty());
        QVERIFY2(store.bytes() < rewritten + before / 2, "the blocks of the old records went");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Row want = rows[i];
            if (i + 10 < rows.size()) {
                want[3] = std::to_string(i % 60);
                want[4] = "345678.125";
            }
            QCOMPARE(rowOf(store, i), want);
            QCOMPARE(store.check(i, 0), i % 2 == 1);
        }
        QVERIFY(store.waste() < store.bytes() / 2);
    }

    // A pass that leaves some rows alone: where adopting would have to
    // compact the store, the copy owns those rows' records first, so that
    // adopting leaves nothing to compact; where few rows changed, it keeps
    // borrowing them and adopting keeps the blocks they lie in.
    void borrowedRecordsOwnedBeforeAdopting_data()
    {
        QTest::addColumn<int>("changeEvery");  // every n-th row rewritten...
        QTest::addColumn<bool>("skip");        // ...or every row but the n-th
        QTest::addColumn<bool>("owned");
        QTest::addRow("two rows in three") << 3 << true << true;
        QTest::addRow("one row in ten") << 10 << false << false;
        QTest::addRow("every row") << 1 << false << false;
    }
    void borrowedRecordsOwnedBeforeAdopting()
    {
        QFETCH(int, changeEvery);
        QFETCH(bool, skip);
        QFETCH(bool, owned);
        // Rows typed, then computed: the store holds each row's first
        // record as waste.
        RowStore store;
        std::vector<Row> rows;
        for (int i = 0; i < 60000; ++i) {
            rows.push_back({std::to_string(i), "-70.5", "-33.25", "-19", "346211.28907"});
            append(store, {rows.back()[0], rows.back()[1], rows.back()[2]}, i % 2);
            const std::string_view computed[] = {rows.back()[3], rows.back()[4]};
            QVERIFY(store.setTexts(std::size_t(i), 3, computed, RowStore::kMaxText));
        }
        QVERIFY(store.waste() > 0);
        RowStore copy = store.borrowRows();
        RowStore records;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if ((i % std::size_t(changeEvery) == 0) == skip)
                continue;
            const std::string_view cells[] = {"19", "345678.125"};
            QVERIFY(copy.setTexts(i, 3, cells, RowStore::kMaxText, records));
            rows[i][3] = "19";
            rows[i][4] = "345678.125";
        }
        copy.append(std::move(records));
        const std::size_t borrowing = copy.bytes();
        copy.ownBorrowedRecords(store);
        QCOMPARE(copy.bytes() > borrowing, owned);

        store.adoptRewrites(std::move(copy));
        QVERIFY2(!store.compactIfWasteful(), "nothing is left to compact");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rowOf(store, i), rows[i]);
            QCOMPARE(store.check(i, 0), i % 2 == 1);
        }
    }

    // take() in two steps (prepareTake on two threads while the store stays
    // as it is, then finishTake) moves rows as copy and erase would, the
    // records shared, not copied; a cancelled prepareTake leaves the store
    // untouched. The rows go back with insert after the store has written
    // into the block they share, and no byte is counted twice. Once the rows
    // taken are gone, their memory goes: blocks only they used at once, the
    // rest by compacting, which waits for them as it could free nothing.
    void takeInTwoSteps_data()
    {
        QTest::addColumn<int>("step");  // every step-th row goes; < 0: stays; 0: the last half
        QTest::addColumn<qint64>("cancelAt");
        QTest::addRow("a few rows") << 997 << qint64(-1);
        QTest::addRow("most rows") << -5 << qint64(-1);
        QTest::addRow("the last half") << 0 << qint64(-1);
        QTest::addRow("cancelled at the first piece") << -5 << qint64(1);
        QTest::addRow("cancelled at the end") << -5 << qint64(100000);
    }
    void takeInTwoSteps()
    {
        QFETCH(int, step);
        QFETCH(qint64, cancelAt);
        RowStore store;
        std::vector<Row> rows;
        for (int i = 0; i < 100000; ++i) {
            rows.push_back({std::to_string(i), std::string(std::size_t(i % 40), 'x')});
            append(store, rows.back(), i % 3 == 0);
        }
        const auto goes = [step, &rows](std::size_t i) {
            if (step == 0)
                return i >= rows.size() / 2;
            return (i % std::size_t(std::abs(step)) == 0) == (step > 0);
        };
        std::vector<RowRun> runs;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (goes(i))
                runs.push_back({int(i), 1});
        // Some waste of its own before, which the take must leave as it is.
        rows[1][1] = "rewritten";
        QVERIFY(store.setText(1, 1, rows[1][1]));
        const std::size_t wasteBefore = store.waste();
        QVERIFY(wasteBefore > 0);
        const std::size_t bytesBefore = store.bytes();
        WorkProgress progress(std::int64_t(rows.size()));
        if (cancelAt >= 0)
            progress.cancelAt(cancelAt);
        RowStore::Taking taking;
        bool cancelled = false;
        try {
            taking = store.prepareTake(runs, &progress);
        } catch (const WorkProgress::Cancelled &) {
            cancelled = true;
        }
        QCOMPARE(cancelled, cancelAt >= 0);
        if (cancelled) {
            QCOMPARE(store.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                QCOMPARE(rowOf(store, i), rows[i]);
            return;
        }
        QCOMPARE(progress.done(), std::int64_t(rows.size()));
        RowStore taken = store.finishTake(std::move(taking));
        std::size_t next = 0, kept = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool went = goes(i);
            const RowStore &in = went ? taken : store;
            const std::size_t at = went ? next++ : kept++;
            QCOMPARE(rowOf(in, at), rows[i]);
            QCOMPARE(in.check(at, 0), i % 3 == 0);
        }
        QCOMPARE(taken.size(), next);
        QCOMPARE(store.size(), kept);
        QVERIFY2(!store.compactIfWasteful(), "its waste is the rows taken, which hold it");
        if (step != 0)
            QVERIFY2(taken.bytesHeldAlone() < taken.bytes() / 4, "its blocks are shared");

        const Row added{"added", std::string(300, 'y')};
        append(store, added);
        store.insert(runs, std::move(taken));
        QCOMPARE(store.size(), rows.size() + 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rowOf(store, i), rows[i]);
        QCOMPARE(rowOf(store, rows.size()), added);
        QCOMPARE(store.waste(), wasteBefore);

        store.take(runs);  // dropped at once
        store.compactIfWasteful();
        QVERIFY2(store.bytes() < bytesBefore * (step > 0 ? 11 : 6) / 10, "the rows taken went");
        QCOMPARE(rowOf(store, store.size() - 1), added);
    }

    // A list read in pieces on several threads gives the table, the messages
    // in order, the core's state and the saved text one thread gives.
    void piecesReadAsOneThread_data()
    {
        QTest::addColumn<bool>("utm");
        QTest::addColumn<unsigned>("seed");
        QTest::addRow("geographic") << false << 1u;
        QTest::addRow("utm") << true << 2u;
        QTest::addRow("utm, other lines") << true << 3u;
    }
    void piecesReadAsOneThread()
    {
        QFETCH(bool, utm);
        QFETCH(unsigned, seed);
        Korvane::selectDatum(0);
        Korvane::FixedUTMZone = false;
        const std::string text = variedList(utm, seed);
        const CoordinateText::Zone zone = CoordinateText::readZone("-19");
        const Read one = readList(text, 1, zone);
        QVERIFY(one.rows.size() > 5000);
        QVERIFY(!one.told.empty());
        for (const int threads : {2, 3, 8}) {
            // Small pieces, so that every thread gets several.
            Parallel::setSmallestPiece(2000);
            const Read many = readList(text, threads, zone);
            Parallel::setSmallestPiece(0);
            QCOMPARE(many.rows.size(), one.rows.size());
            QVERIFY(many.rows == one.rows);
            QVERIFY(many.checks == one.checks);
            QCOMPARE(many.told.size(), one.told.size());
            QVERIFY(many.told == one.told);
            QVERIFY(many.state == one.state);
            QCOMPARE(many.endLine, one.endLine);
            QCOMPARE(many.asText, one.asText);
        }
        QVERIFY(!one.asText.ends_with("(messages differ)"));
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_row_store.moc"
