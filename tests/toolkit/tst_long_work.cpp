// Long work on another thread: progress, a Cancel at an exact moment, the
// core's messages kept for the window's thread, failures carried back.
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "LongWork.h"
#include "ScriptedUiServices.h"

#include <QBuffer>
#include <QTest>

#include <new>
#include <optional>
#include <thread>

// Each runLongWork() call here has a ScriptedUiServices alive on the stack, so a Cancel comes at a
// chosen progress count instead of depending on timing.
class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void init() { m_state.emplace(); }
    void cleanup() { m_state.reset(); }

    void runsOffThisThreadAndKeepsMessages();
    void cancelStopsAtThatPiece_data();
    void cancelStopsAtThatPiece();
    void failureIsThrownHere();
    void cancelledDeviceRefusesWrites();

private:
    // Filled by init() and emptied by cleanup(), so each test function and each data row gets a
    // guard of its own.
    std::optional<KorvaneStateGuard> m_state;
};

void TestLongWork::runsOffThisThreadAndKeepsMessages()
{
    ScriptedUiServices ui;
    QStringList heardHere;
    Korvane::setMessageHandler(
        [&](const std::string &text) { heardHere << QString::fromStdString(text); });
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ran;
    WorkProgress progress(2);
    const bool finished = runLongWork(QStringLiteral("Counting"), progress, [&](WorkProgress &p) {
        ran = std::this_thread::get_id();
        p.at(7);
        // The handler is looked up inside the work, so the call goes to whichever one is in force
        // while the work runs, not to a copy taken earlier.
        Korvane::messageHandler()("first");
        p.advance(1);
        p.at(9);
        Korvane::messageHandler()("second");
        p.advance(1);
    });
    QVERIFY(finished);
    QVERIFY(ran != gui);
    QCOMPARE(ui.works, QStringList{"Counting"});
    // The two steps of 1 leave a single entry, 2: one total for the whole work.
    QCOMPARE(ui.workDone, QList<qint64>{2});
    // Nothing reached this thread's handler while the work ran.
    QVERIFY(heardHere.isEmpty());

    QList<qint64> numbers;
    // The replay runs on this thread: the kept messages go to the handler set above and the at()
    // numbers to this callback, both in the order they were made.
    progress.tellAgain([&](std::int64_t n) { numbers << n; });
    QCOMPARE(heardHere, (QStringList{"first", "second"}));
    QCOMPARE(numbers, (QList<qint64>{7, 9}));
}

void TestLongWork::cancelStopsAtThatPiece_data()
{
    QTest::addColumn<qint64>("cancelAt");
    QTest::addColumn<qint64>("pieces");  // how many pieces ran
    QTest::addColumn<bool>("finished");
    QTest::addRow("first piece") << qint64(1) << qint64(1) << false;
    QTest::addRow("middle") << qint64(5) << qint64(5) << false;
    // Cancel as the last piece ends still throws the result away.
    QTest::addRow("last piece") << qint64(10) << qint64(10) << false;
    // Progress only takes the values 1 to 10, so -1 is never reached and all ten pieces run.
    QTest::addRow("never") << qint64(-1) << qint64(10) << true;
}

void TestLongWork::cancelStopsAtThatPiece()
{
    QFETCH(qint64, cancelAt);
    QFETCH(qint64, pieces);
    QFETCH(bool, finished);
    ScriptedUiServices ui;
    ui.cancelAtProgress << cancelAt;
    WorkProgress progress(10);
    qint64 ran = 0;
    const bool result = runLongWork(QStringLiteral("Pieces"), progress, [&](WorkProgress &p) {
        for (int i = 0; i < 10; ++i) {
            ++ran;
            // The order matters: a piece is counted, then reported, then check() may end the work.
            // With a cancel at 5, the fifth piece is already in ran and the sixth never starts.
            p.advance(1);
            p.check();
        }
    });
    QCOMPARE(result, finished);
    QCOMPARE(ran, pieces);
    QCOMPARE(progress.cancelled(), !finished);
}

void TestLongWork::failureIsThrownHere()
{
    ScriptedUiServices ui;
    WorkProgress progress;
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                             runLongWork(QStringLiteral("Failing"), progress,
                                         [](WorkProgress &) { throw std::bad_alloc(); }));
    // finished() is true after a failure too, so it means the work is over, not that it succeeded.
    QVERIFY(progress.finished());
}

void TestLongWork::cancelledDeviceRefusesWrites()
{
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    WorkProgress progress(8);
    ProgressDevice out(target, progress);
    QCOMPARE(out.write("abcd", 4), qint64(4));
    QCOMPARE(progress.done(), qint64(4));
    progress.cancel();
    // The four bytes written before the cancel stay in the target; the refused ones neither reach
    // it nor count as written.
    QCOMPARE(out.write("efgh", 4), qint64(-1));
    QCOMPARE(target.data(), QByteArray("abcd"));
}

QTEST_MAIN(TestLongWork)
#include "tst_long_work.moc"
