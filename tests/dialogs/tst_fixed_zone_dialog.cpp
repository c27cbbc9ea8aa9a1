// The fixed-zone prompt, answered through its widgets: the span it proposes for
// a column of longitudes, and which answers switch fixed-zone mode on.
#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "KorvaneStateGuard.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"
#include "Listbox.h"
#include "CoordinateText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <random>
#include <string>

using Longitudes = QStringList;

// The test table keeps its longitudes in column 1; the prompt reads no other.
PointColumns longitudesIn1(int firstRow) { return {1, 2, 2, 2, 2, firstRow}; }

// Qt Test runs these slots on one object, calling init() and cleanup() round each data row, so
// `list` and the Korvane globals are shared and have to be brought to a known start each time. A
// slot ending in _data fills the table for the slot of the same name.
class TestFixedZoneDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameFocusAndProposal();
    void spanOfTheLongitudes_data();
    void spanOfTheLongitudes();
    void rangeOfEveryForm();
    void answers_data();
    void answers();
    void freshAtEveryShowing();
    void stretchMessage_data();
    void stretchMessage();

private:
    // Shows the dialog over `longitudes` in column 1 from `firstRow` on (no
    // table when `table` is false) and reads what it proposes.
    struct Shown {
        QString sentence, proposal, selected;
    };
    Shown show(const Longitudes &longitudes, int firstRow = 0, bool table = true);

    Listbox list;
    // Optional so that the guard can be built in init() and destroyed in cleanup(), rather than
    // living as long as the test object.
    std::optional<KorvaneStateGuard> m_state;
};

// Compared whole with the message the dialog gives, so a change of wording there has to be made
// here too.
const QString refused = QStringLiteral(
    "The entered UTM zone was not within the range of your data. Nothing was changed.");

void TestFixedZoneDialog::init()
{
    // The guard is built before the globals below are overwritten, so that it meets them as they
    // were before this row.
    m_state.emplace();
    // Zone 7 is the result of no accepted answer in answers_data(), so finding it afterwards shows
    // that the dialog left the zone alone. The 9 serves the same purpose for the band.
    Korvane::utmZone = {0, 7, 9};
    Korvane::FixedUTMZone = false;
    list.setColumnCount(3);
    list.deleteAllRows();
}

void TestFixedZoneDialog::cleanup() { m_state.reset(); }

// The handler has to be in place before showModal(), which returns only once the dialog is
// answered. It reads the three texts first and then leaves with Escape, so no zone is accepted.
// Had it not run, Shown would hold null strings and the callers' comparisons would fail.
TestFixedZoneDialog::Shown TestFixedZoneDialog::show(const Longitudes &longitudes, int firstRow,
                                                      bool table)
{
    list.deleteAllRows();
    for (const QString &longitude : longitudes) {
        list.addRow();
        list.setCell(list.rowCount() - 1, 1, longitude);
    }
    Shown shown;
    whenModal<FixedUTMZoneDialog>([&](FixedUTMZoneDialog *d) {
        shown = {d->Label1->text(), d->TextField1->text(), d->TextField1->selectedText()};
        QTest::keyClick(d->TextField1, Qt::Key_Escape);
    });
    FixedUTMZoneDialog::showModal(table ? &list.tableModel() : nullptr, longitudesIn1(firstRow));
    return shown;
}

void TestFixedZoneDialog::frameFocusAndProposal()
{
    list.addRow();
    list.setCell(0, 1, QStringLiteral("-124"));
    QString title, focusOrder;
    QSize size;
    // Each flag starts at the value that fails its check below, so a handler that does not run
    // cannot pass the test.
    bool focused = false, closeBox = true, okayDefault = false;
    QRect field, okay, cancel, label;
    // The handler only gathers values; they are compared after showModal() returns. A failing
    // QCOMPARE returns from the function it stands in, which here would be the lambda, and the
    // click that closes the dialog would be skipped.
    whenModal<FixedUTMZoneDialog>([&](FixedUTMZoneDialog *d) {
        title = d->windowTitle();
        size = d->size();
        closeBox = d->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        // A widget has keyboard focus only while its window is active, so the wait must come
        // before hasFocus(). If the wait times out, `focused` stays false.
        focused = QTest::qWaitForWindowActive(d) && d->TextField1->hasFocus();
        field = d->TextField1->geometry();
        okay = d->PushButton1->geometry();
        cancel = d->PushButton2->geometry();
        label = d->Label1->geometry();
        okayDefault = d->PushButton1->isDefault();
        // Tab walks the field, Okay, Cancel and back to the field.
        for (int i = 0; i < 3; ++i) {
            // Read anew on each pass, since the Tab at the end of the previous pass has moved the
            // focus.
            QWidget *focus = QApplication::focusWidget();
            focusOrder += focus == d->TextField1   ? QStringLiteral("field|")
                          : focus == d->PushButton1 ? QStringLiteral("Okay|")
                          : focus == d->PushButton2 ? QStringLiteral("Cancel|")
                                                    : QStringLiteral("other|");
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        if (QApplication::focusWidget() != d->TextField1)
            focusOrder += QStringLiteral("not back");
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    FixedUTMZoneDialog::showModal(&list.tableModel(), longitudesIn1(0));
    QCOMPARE(title, QStringLiteral("Specify UTM Zone"));
    QCOMPARE(size, QSize(321, 159));
    QVERIFY(!closeBox);
    QVERIFY(focused);
    // The window is 321 wide and the layout symmetric: label and Okay both end at 301, leaving the
    // 20 that Cancel has on the left, and the field has 120 on its left and 121 on its right.
    QCOMPARE(label, QRect(20, 14, 281, 49));
    QCOMPARE(field, QRect(120, 75, 80, 22));
    QCOMPARE(okay, QRect(221, 119, 80, 20));
    QCOMPARE(cancel, QRect(20, 119, 80, 20));
    QVERIFY(okayDefault);
    QCOMPARE(focusOrder, QStringLiteral("field|Okay|Cancel|"));
    QVERIFY(!FixedUTMZoneDialog::existing());
}

void TestFixedZoneDialog::spanOfTheLongitudes_data()
{
    QTest::addColumn<Longitudes>("longitudes");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<bool>("table");
    QTest::addColumn<QString>("span");  // "min to max"
    QTest::addColumn<QString>("proposal");

    // A zone is the whole part of (longitude + 180) / 6, plus 1: -124 gives 56 / 6 = 9.33, zone
    // 10, and -118 gives 62 / 6 = 10.33, zone 11. The rows are out of order because the span must
    // not depend on sorting.
    QTest::addRow("-124 to -118") << Longitudes{"-118", "-124", "-120"} << 0 << true
                                  << "10 to 11" << "10";
    // The proposal is the zone of the middle longitude, not the middle zone number. Here the
    // middle is 0.2, in zone 31, the upper of the two; in the row above it is -121, in zone 10,
    // the lower.
    QTest::addRow("-3.7 to 4.1") << Longitudes{"4.1", "-3.7"} << 0 << true << "30 to 31" << "31";
    // With no longitude to read, the range is 0 to 0, and longitude 0 lies in zone 31.
    QTest::addRow("empty table") << Longitudes{} << 0 << true << "31 to 31" << "31";
    QTest::addRow("zone map shown") << Longitudes{"-118", "100"} << 0 << false << "31 to 31"
                                    << "31";
    // Longitudes on the circle: 180 is -180, in zone 1.
    QTest::addRow("180 is zone 1") << Longitudes{"170", "180"} << 0 << true << "1 to 59" << "30";
    QTest::addRow("-180 is zone 1") << Longitudes{"-180"} << 0 << true << "1 to 1" << "1";
    QTest::addRow("-190 is 170E") << Longitudes{"-190", "-100"} << 0 << true << "14 to 59" << "36";
    // Rows without a longitude are no points.
    QTest::addRow("empty cell is no point") << Longitudes{"-118", ""} << 0 << true << "11 to 11"
                                            << "11";
    QTest::addRow("not a number is no point") << Longitudes{"x", "100"} << 0 << true << "47 to 47"
                                              << "47";
    QTest::addRow("degrees and minutes") << Longitudes{"70 30 W", "-65"} << 0 << true
                                         << "19 to 20" << "19";
    // A longitude on a boundary opens the next zone: -120 gives exactly 60 / 6 = 10, zone 11, and
    // 6 gives 186 / 6 = 31, zone 32.
    QTest::addRow("boundary belongs east") << Longitudes{"-120", "6"} << 0 << true << "11 to 32"
                                           << "21";
    QTest::addRow("header row skipped") << Longitudes{"Lon", "-118", "-114"} << 1 << true
                                        << "11 to 12" << "11";
    // The first row to read lies past the only row. Were -100 read after all, the span would be 14
    // to 14.
    QTest::addRow("header only") << Longitudes{"-100"} << 1 << true << "31 to 31" << "31";
    QTest::addRow("no header: a heading is no point") << Longitudes{"Lon", "-118", "-114"} << 0
                                                      << true << "11 to 12" << "11";
}

void TestFixedZoneDialog::spanOfTheLongitudes()
{
    QFETCH(Longitudes, longitudes);
    QFETCH(int, firstRow);
    QFETCH(bool, table);
    QFETCH(QString, span);
    QFETCH(QString, proposal);
    const Shown shown = show(longitudes, firstRow, table);
    QCOMPARE(shown.sentence, QStringLiteral("The entered data span UTM zones ") + span
                                 + QStringLiteral(". Enter a value between those two:"));
    QCOMPARE(shown.proposal, proposal);
    // The whole proposal is selected on opening; answers() relies on this when it types without
    // clearing the field.
    QCOMPARE(shown.selected, proposal);
}

// Most rows are passed over on their whole degrees alone, once the range
// holds them; the range is still that of every longitude read in full, near
// whole degrees, at the ends of the circle and in every form a cell may hold.
void TestFixedZoneDialog::rangeOfEveryForm()
{
    // A fixed seed, and `%` in place of a standard distribution, give the same tables on each run
    // and with each standard library, so a failure can be repeated.
    std::mt19937_64 random(5);
    const char *const wholes[] = {"0", "1", "9", "10", "99", "100", "177", "178", "179", "180",
                                  "200", "0178", "1000"};
    const char *const tails[] = {"", "", "", "", "e1", "e-1", "W", "E", " ", ".5", ",5", "x"};
    // The array is taken by reference to keep its type; as a pointer, the sizeof division would no
    // longer give the number of elements.
    auto pick = [&random](const auto &from) {
        return from[random() % (sizeof from / sizeof from[0])];
    };
    for (int round = 0; round < 500; ++round) {
        // A few whole degrees a table: ranges narrow enough for each to matter.
        const char *const some[] = {pick(wholes), pick(wholes), pick(wholes)};
        list.deleteAllRows();
        bool any = false;
        double min = 0, max = 0;
        for (int row = 0; row < 20; ++row) {
            std::string text = random() % 2 ? "-" : random() % 8 ? "" : "+";
            text += pick(some);
            // Seven cells in eight get a point followed by 0 to 13 digits, so forms such as "178."
            // occur too.
            if (random() % 8) {
                text += '.';
                for (int digits = int(random() % 14); digits > 0; --digits)
                    text += char('0' + random() % 10);
            }
            text += pick(tails);
            list.addRow();
            list.setCellUtf8(row, 1, text);
            // The full reading of each cell is the reference. Whether an odd form counts as a
            // number is left to readNumber(), so this test needs no list of valid forms.
            const CoordinateText::Number read =
                CoordinateText::readNumber(text, CoordinateText::Kind::Longitude);
            if (!read.ok())
                continue;
            const double longitude = Korvane::reduceLongitude(read.value);
            // The first longitude sets both ends. Starting from 0 instead would give a table of 99
            // and 100 a minimum of 0. A table without longitudes keeps 0 to 0, which
            // longitudeRange() must return as well.
            min = any ? std::min(min, longitude) : longitude;
            max = any ? std::max(max, longitude) : longitude;
            any = true;
        }
        const LongitudeRange range = longitudeRange(&list.tableModel(), longitudesIn1(0));
        QCOMPARE(range.min, min);
        QCOMPARE(range.max, max);
    }
}

void TestFixedZoneDialog::answers_data()
{
    QTest::addColumn<Longitudes>("longitudes");
    QTest::addColumn<QString>("typed");  // empty: keep the proposal
    QTest::addColumn<QString>("how");    // "return", "okay", "escape", "cancel"
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<qlonglong>("zone");  // utmZone[1] afterwards
    QTest::addColumn<bool>("message");

    const Longitudes tenToEleven{"-124", "-118"};
    QTest::addRow("proposal with Return") << tenToEleven << "" << "return" << true << 10LL << false;
    QTest::addRow("10.9 is zone 10") << tenToEleven << "10.9" << "okay" << true << 10LL << false;
    QTest::addRow("lower end") << tenToEleven << "10" << "return" << true << 10LL << false;
    QTest::addRow("upper end") << tenToEleven << "11" << "return" << true << 11LL << false;
    // The number is held against the span before its fraction is dropped: 11.5 would become 11 and
    // pass otherwise, while 10.9 lies within 10 to 11 and is accepted as 10.
    QTest::addRow("11.5 above the span") << tenToEleven << "11.5" << "return" << false << 7LL
                                         << true;
    QTest::addRow("9.99 below the span") << tenToEleven << "9.99" << "okay" << false << 7LL << true;
    QTest::addRow("negative zone") << tenToEleven << "-10" << "return" << false << 7LL << true;
    QTest::addRow("not a number") << tenToEleven << "ten" << "return" << false << 7LL << true;
    QTest::addRow("31 alone") << Longitudes{} << "31" << "return" << true << 31LL << false;
    QTest::addRow("31.5 above 31") << Longitudes{} << "31.5" << "return" << false << 7LL << true;
    // Longitude 180 counts as -180, so the span is 1 to 1 and 61 falls outside it.
    QTest::addRow("61 is no zone") << Longitudes{"180"} << "61" << "return" << false << 7LL << true;
    QTest::addRow("Escape after typing") << tenToEleven << "11" << "escape" << false << 7LL
                                         << false;
    QTest::addRow("Cancel after typing") << tenToEleven << "11" << "cancel" << false << 7LL
                                         << false;
}

void TestFixedZoneDialog::answers()
{
    QFETCH(Longitudes, longitudes);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    for (const QString &longitude : longitudes) {
        list.addRow();
        list.setCell(list.rowCount() - 1, 1, longitude);
    }
    // Fixed-zone mode already on: only an accepted zone keeps it on.
    Korvane::FixedUTMZone = true;
    // Has to exist before the dialog is shown, since a refusal is reported while showModal() runs.
    // A new one for each row starts with no messages.
    ScriptedUiServices ui;
    whenModal<FixedUTMZoneDialog>([&](FixedUTMZoneDialog *d) {
        if (!typed.isEmpty())
            QTest::keyClicks(d->TextField1, typed);  // replaces the selected proposal
        // Words other than "return", "escape" and "okay" end in a click on Cancel, so a misspelt
        // one in the table would test cancelling.
        if (how == "return")
            QTest::keyClick(d->TextField1, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(d->TextField1, Qt::Key_Escape);
        else
            QTest::mouseClick(how == "okay" ? d->PushButton1 : d->PushButton2, Qt::LeftButton);
    });
    FixedUTMZoneDialog::showModal(&list.tableModel(), longitudesIn1(0));
    QTEST(Korvane::FixedUTMZone, "fixed");
    // QTEST needs the same type as the data column, hence the cast.
    QTEST(qlonglong(Korvane::utmZone[1]), "zone");
    QCOMPARE(Korvane::utmZone[2], 9);  // the band is not the dialog's
    QFETCH(bool, message);
    QCOMPARE(ui.messages, message ? QStringList{refused} : QStringList{});
    QVERIFY(!FixedUTMZoneDialog::existing());
}

void TestFixedZoneDialog::freshAtEveryShowing()
{
    QCOMPARE(show({"-124", "-118"}).proposal, QStringLiteral("10"));
    // The same dialog shown over other rows works the span out again.
    const Shown again = show({"100", "110"});
    // 100 lies in zone 47 and 110 in zone 49; their middle, 105, gives 285 / 6 = 47.5, zone 48. A
    // span kept from the first showing would propose 10 again.
    QCOMPARE(again.proposal, QStringLiteral("48"));
    QVERIFY(again.sentence.contains(QStringLiteral("zones 47 to 49.")));
}

void TestFixedZoneDialog::stretchMessage_data()
{
    QTest::addColumn<qlonglong>("rows");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("message");
    QTest::addRow("none") << 0LL << 0.0 << QString();
    // The percentage is the scale less 1: 1.0640 gives 6.4%. A single point also takes the
    // singular "point lies".
    QTest::addRow("one") << 1LL << 1.0640 << QStringLiteral(
        "1 point lies more than 6° from the central meridian of zone 12; distances there are "
        "stretched by up to 6.4%, where UTM keeps within 0.1%.");
    // 0.551% is rounded to one decimal, 0.6%, and the count gets a comma between thousands.
    QTest::addRow("thousands") << 12345LL << 1.00551 << QStringLiteral(
        "12,345 points lie more than 6° from the central meridian of zone 12; distances there "
        "are stretched by up to 0.6%, where UTM keeps within 0.1%.");
}

void TestFixedZoneDialog::stretchMessage()
{
    QFETCH(qlonglong, rows);
    QFETCH(double, scale);
    QFETCH(QString, message);
    QCOMPARE(fixedZoneStretchMessage({rows, scale}, 12), message);
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestFixedZoneDialog)
#include "tst_fixed_zone_dialog.moc"
