// The modal-window helpers, the prompt watch and the state guard: each must
// fail a test that goes wrong, not only pass one that goes right.
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "ModalHelper.h"
#include "PromptWatch.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

// Where a helper is meant to fail the test, QEXPECT_FAIL turns that failure into an expected one.
// The mark also works the other way: if no failure follows, the unused mark itself fails the test.
class TestTestSupport : public QObject {
    Q_OBJECT
private slots:
    void answersTheModalWindowThatAppears();
    void modalWindowThatNeverAppearsFails();
    void guardFailsForWindowStillAwaited();
    void otherWindowInItsPlaceIsClosed();
    void answersMessageBoxesInTurn();
    void promptWatchCancelsWhatNobodyAwaits();
    void guardRestoresConversionState();
};

void TestTestSupport::answersTheModalWindowThatAppears()
{
    QDialog dialog;
    QDialog *answered = nullptr;
    // Set up before exec(), which blocks; the waiter's timer then fires in the dialog's own event
    // loop.
    whenModal<QDialog>([&answered](QDialog *d) {
        answered = d;
        d->accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answered, &dialog);
}

void TestTestSupport::modalWindowThatNeverAppearsFails()
{
    QEXPECT_FAIL("", "no dialog is shown", Continue);
    whenModal<QDialog>([](QDialog *d) { d->accept(); }, 50);
    // Runs the event loop well past the 50 ms deadline, so the timer can notice that it has
    // expired.
    QTest::qWait(300);
}

void TestTestSupport::guardFailsForWindowStillAwaited()
{
    // Held by pointer so that reset() can end the guard inside the test, while the
    // expected-failure mark is in force and long before the 5000 ms default timeout.
    auto guard = std::make_unique<KorvaneStateGuard>();
    whenModal<QDialog>([](QDialog *d) { d->accept(); });
    QEXPECT_FAIL("", "the test ends before any dialog is shown", Continue);
    guard.reset();
}

void TestTestSupport::otherWindowInItsPlaceIsClosed()
{
    QMessageBox box;
    box.setText(QStringLiteral("not the one awaited"));
    QEXPECT_FAIL("", "a message box comes instead of the dialog", Continue);
    // A message box is no QFileDialog, so after 50 ms the waiter fails and, as no other waiter
    // takes the box, rejects it.
    whenModal<QFileDialog>([](QWidget *) {}, 50);
    box.exec();  // would block for good if nothing closed it
}

void TestTestSupport::answersMessageBoxesInTurn()
{
    QStringList texts;
    answerMessageBoxes(texts, 2);
    // The second box is answered only if the first answer set up another wait before clicking OK.
    for (const char *text : {"first", "second"}) {
        QMessageBox box;
        box.setText(QString::fromLatin1(text));
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
    }
    QCOMPARE(texts, (QStringList{"first", "second"}));
}

void TestTestSupport::promptWatchCancelsWhatNobodyAwaits()
{
    PromptWatch watch;
    QDialog awaited;
    whenModal<QDialog>([](QDialog *d) { d->accept(); });
    QCOMPARE(awaited.exec(), int(QDialog::Accepted));
    // The only waiter was used up by the first dialog, so this one, though of the same class, is
    // rejected.
    QDialog stray;
    QCOMPARE(stray.exec(), int(QDialog::Rejected));
    QCOMPARE(watch.shown, (QStringList{"QDialog", "QDialog"}));
    QCOMPARE(watch.unexpected, QStringList{"QDialog"});
}

void TestTestSupport::guardRestoresConversionState()
{
    std::vector<std::string> before, during;
    Korvane::setMessageHandler([&before](const std::string &m) { before.push_back(m); });
    Korvane::selectDatum(0);
    Korvane::utmZone = {0, 19, 5};
    Korvane::FixedUTMZone = false;
    Korvane::npts = 3;
    Korvane::DataAsEntered = "LL";
    {
        KorvaneStateGuard guard;
        // Each value differs from the one set before the guard, so a field that is not put back
        // shows.
        Korvane::selectDatum(2);
        Korvane::utmZone = {0, -7, 15};
        Korvane::FixedUTMZone = true;
        Korvane::npts = 99;
        Korvane::DataAsEntered = "UTM";
        Korvane::setMessageHandler([&during](const std::string &m) { during.push_back(m); });
    }
    QCOMPARE(Korvane::a, Korvane::datums[0].a);
    QCOMPARE(Korvane::b, Korvane::datums[0].b);
    QCOMPARE(Korvane::utmZone, (Korvane::ZoneArray{0, 19, 5}));
    QCOMPARE(Korvane::FixedUTMZone, false);
    QCOMPARE(Korvane::npts, std::int64_t(3));
    QCOMPARE(Korvane::DataAsEntered, std::string("LL"));
    double longitude = 0, latitude = 0;
    // Zone 62 does not exist; the two messages this raises must reach the handler that was in
    // place before the guard.
    Korvane::utm2ll(500000, 0, longitude, latitude, Korvane::ZoneArray{0, 62, 15});
    QCOMPARE(before.size(), std::size_t(2));
    QVERIFY(during.empty());
    Korvane::setMessageHandler(nullptr);
}

QTEST_MAIN(TestTestSupport)
#include "tst_test_support.moc"
