// The zone and datum prompts, answered through their widgets.
#include "SelectDatumDialog.h"
#include "UTMZoneDialog.h"
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "ModalHelper.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

// Drives the zone and datum prompts as a user would, with keys and clicks, and checks both the
// widgets and the global Korvane state they change. Each test hands whenModal a handler for the
// dialog, then calls showModal; the handler ends the dialog, and the results are compared once
// showModal has returned. init and cleanup bracket each test and each data row, so every case
// starts from datum 0, a zeroed zone and popup entry 0.
class TestPromptDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Qt Test calls this even after a failed check, so the guard is destroyed before the next init
    // builds another.
    void cleanup() { m_state.reset(); }
    void zoneDialogOpensWithZeroSelected();
    void zoneAnswers_data();
    void zoneAnswers();
    void zoneDialogIsFreshAtEachShowing();
    void datumDialogProposesDatumInForce();
    void datumOkayMovesMainPopup();
    void datumCancelChangesNothing_data();
    void datumCancelChangesNothing();

private:
    QComboBox mainPopup;
    // Optional so that one guard can be built and destroyed per test, while the test object itself
    // lives for the whole run.
    std::optional<KorvaneStateGuard> m_state;
};

void TestPromptDialogs::init()
{
    // Must come first: the guard has to exist before the lines below start changing Korvane.
    m_state.emplace();
    Korvane::selectDatum(0);
    // Element 1 is the signed zone, negative in the south; element 2 is the band.
    Korvane::utmZone = {0, 0, 0};
    // The popup outlives each test, so filling it again would append every datum a second time.
    if (mainPopup.count() == 0) {
        for (const Korvane::Datum &datum : Korvane::datums)
            mainPopup.addItem(QString::fromLatin1(datum.name));
    }
    mainPopup.setCurrentIndex(0);
}

void TestPromptDialogs::zoneDialogOpensWithZeroSelected()
{
    QString shown, selected, title;
    // Both start at the value that fails, so a handler that never runs cannot pass the checks.
    bool focused = false, closeBox = true;
    QSize size;
    whenModal<UTMZoneDialog>([&](UTMZoneDialog *d) {
        shown = d->TextField1->text();
        selected = d->TextField1->selectedText();
        // A field has keyboard focus only in an active window, hence the wait before asking.
        focused = QTest::qWaitForWindowActive(d) && d->TextField1->hasFocus();
        title = d->windowTitle();
        size = d->size();
        closeBox = d->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        QTest::keyClick(d->TextField1, Qt::Key_Escape);
    });
    UTMZoneDialog::showModal();
    // Compared out here because a failing QCOMPARE only returns from the function it stands in;
    // inside the handler it would skip the Escape that ends the dialog.
    QCOMPARE(shown, QString("0"));
    QCOMPARE(selected, QString("0"));
    QVERIFY(focused);
    QCOMPARE(title, QString("Specify UTM Zone"));
    QCOMPARE(size, QSize(321, 159));
    QVERIFY(!closeBox);
}

void TestPromptDialogs::zoneAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // "return", "okay", "escape", "cancel"
    QTest::addColumn<qlonglong>("zone");
    QTest::addColumn<qlonglong>("band");

    QTest::addRow("south") << "-19" << "return" << -19LL << 5LL;
    QTest::addRow("north") << "19" << "okay" << 19LL << 15LL;
    QTest::addRow("hemisphere letter") << "19S" << "return" << -19LL << 5LL;
    QTest::addRow("northern band letter") << "19p" << "return" << 19LL << 15LL;
    QTest::addRow("southern band letter") << "33 H" << "okay" << -33LL << 5LL;
    // What does not read is no zone (0), which the caller refuses; the band
    // stays as it was.
    QTest::addRow("fraction is no zone") << "19.8" << "return" << 0LL << 7LL;
    QTest::addRow("small negative is no zone") << "-0.5" << "return" << 0LL << 7LL;
    QTest::addRow("not a number") << "abc" << "return" << 0LL << 7LL;
    QTest::addRow("out of range is no zone") << "75" << "return" << 0LL << 7LL;
    QTest::addRow("letter against the sign") << "-19N" << "return" << 0LL << 7LL;
    // Cancel leaves the band as it was (7 from init of this case).
    QTest::addRow("escape after typing") << "33" << "escape" << 0LL << 7LL;
    QTest::addRow("cancel button after typing") << "-33" << "cancel" << 0LL << 7LL;
}

void TestPromptDialogs::zoneAnswers()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    // Band 7 is neither 5 (south) nor 15 (north), so an untouched band can be told from a written
    // one.
    Korvane::utmZone = {0, 0, 7};
    whenModal<UTMZoneDialog>([&](UTMZoneDialog *d) {
        QTest::keyClicks(d->TextField1, typed);  // replaces the selected "0"
        if (how == "return")
            QTest::keyClick(d->TextField1, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(d->TextField1, Qt::Key_Escape);
        else
            QTest::mouseClick(how == "okay" ? d->PushButton1 : d->PushButton2, Qt::LeftButton);
    });
    UTMZoneDialog::showModal();
    // The cast matches the column type, which QTEST requires to be the same.
    QTEST(qlonglong(Korvane::utmZone[1]), "zone");
    QTEST(qlonglong(Korvane::utmZone[2]), "band");
    QVERIFY(!UTMZoneDialog::existing());
}

void TestPromptDialogs::zoneDialogIsFreshAtEachShowing()
{
    whenModal<UTMZoneDialog>([](UTMZoneDialog *d) {
        QTest::keyClicks(d->TextField1, "12");
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    UTMZoneDialog::showModal();

    // -7 differs from both the 12 typed before and the initial 0, so leftover text would show.
    Korvane::utmZone[1] = -7;  // what the next showing must propose
    QString shown;
    whenModal<UTMZoneDialog>([&](UTMZoneDialog *d) {
        shown = d->TextField1->text();
        QTest::keyClick(d->TextField1, Qt::Key_Return);
    });
    UTMZoneDialog::showModal();
    QCOMPARE(shown, QString("-7"));
    QCOMPARE(Korvane::utmZone[1], -7);
    // init set the band to 0, so 5 proves that accepting the proposal unedited still writes it.
    QCOMPARE(Korvane::utmZone[2], 5);
}

void TestPromptDialogs::datumDialogProposesDatumInForce()
{
    // Only the popup moves; Korvane stays on datum 0, so the proposal must follow the popup passed
    // in.
    mainPopup.setCurrentIndex(2);
    QString proposed, title, label;
    whenModal<SelectDatumDialog>([&](SelectDatumDialog *d) {
        proposed = d->PopupMenu1->currentText();
        title = d->windowTitle();
        label = d->Label1->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    SelectDatumDialog::showModal(&mainPopup);
    QCOMPARE(proposed, QString("CLARKE 1866"));
    QCOMPARE(title, QString("Select Datum"));
    QCOMPARE(label, QString("Select the datum for the measurements in the input file:"));
}

void TestPromptDialogs::datumOkayMovesMainPopup()
{
    whenModal<SelectDatumDialog>([](SelectDatumDialog *d) {
        // The dialog opens on entry 0, so four Down keys reach entry 4.
        d->PopupMenu1->setFocus();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(d->PopupMenu1, Qt::Key_Down);
        QTest::keyClick(d, Qt::Key_Return);
    });
    SelectDatumDialog::showModal(&mainPopup);
    // "Prov. S. American 1956" carries the axes of "International 1924".
    QCOMPARE(mainPopup.currentIndex(), 4);
    QCOMPARE(Korvane::a, 6378388.0);
    QCOMPARE(Korvane::b, 6356911.9);
    QVERIFY(!SelectDatumDialog::existing());
}

void TestPromptDialogs::datumCancelChangesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addRow("Cancel button") << false;
    QTest::addRow("Escape") << true;
}

void TestPromptDialogs::datumCancelChangesNothing()
{
    QFETCH(bool, escape);
    // Popup and Korvane start in step on entry 1; Down then picks another entry in the dialog, so
    // a leaked choice would show in the index.
    mainPopup.setCurrentIndex(1);
    Korvane::selectDatum(1);
    whenModal<SelectDatumDialog>([escape](SelectDatumDialog *d) {
        d->PopupMenu1->setFocus();
        QTest::keyClick(d->PopupMenu1, Qt::Key_Down);
        if (escape)
            QTest::keyClick(d->PopupMenu1, Qt::Key_Escape);
        else
            QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    SelectDatumDialog::showModal(&mainPopup);
    QCOMPARE(mainPopup.currentIndex(), 1);
    QCOMPARE(Korvane::a, 6378137.0);
    QCOMPARE(Korvane::b, 6356752.3);
}

// Creates the QApplication before the test object, whose QComboBox member cannot be constructed
// without one.
QTEST_MAIN(TestPromptDialogs)
#include "tst_prompt_dialogs.moc"
