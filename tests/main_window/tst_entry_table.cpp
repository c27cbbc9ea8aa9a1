// The entry table as the user works it: typing points into cells, moving with
// Tab and Return, adding and deleting rows, and changing the datum.
#include "App.h"
#include "Korvane.h"
#include "Window1.h"
#include "Listbox.h"
#include "NumberText.h"
#include "SelectDatumDialog.h"

#include "KorvaneStateGuard.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QBrush>
#include <QTest>

#include <limits>
#include <optional>

namespace {

const QString invalidZone = QStringLiteral("Invalid grid zone format");
const QString unableToTranslate = QStringLiteral("Unable to translate UTM to LL");

QLineEdit *editor(Window1 &w)
{
    return qobject_cast<QLineEdit *>(w.Listbox1->cellEditor());
}

QModelIndex editedCell(Window1 &w)
{
    return w.Listbox1->currentIndex();
}

// Types into the open cell editor, as a user would.
void type(Window1 &w, const QString &text)
{
    QLineEdit *e = editor(w);
    QVERIFY(e);
    QTest::keyClicks(e, text);
}

void key(Window1 &w, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QLineEdit *e = editor(w);
    QVERIFY(e);
    QTest::keyClick(e, k, modifiers);
}

// Adds a row with the button and types its longitude and latitude.
void typeGeographicRow(Window1 &w, const QString &longitude, const QString &latitude)
{
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);
    type(w, longitude);
    key(w, Qt::Key_Tab);
    type(w, latitude);
}

// What the forward projection gives for a point, as the table writes it.
QStringList forward(double longitude, double latitude)
{
    Korvane::ZoneArray zone{};
    double easting = 0, northing = 0;
    Korvane::ll2utm(longitude, latitude, easting, northing, zone);
    return {integerToText(Korvane::signedZone(zone[1], latitude)), numberToText(easting),
            numberToText(northing)};
}

QStringList utmCells(Window1 &w, int row)
{
    return {w.Listbox1->cell(row, 3), w.Listbox1->cell(row, 4), w.Listbox1->cell(row, 5)};
}

// Picks a datum in the popup with the keyboard.
void chooseDatum(Window1 &w, int index)
{
    w.PopupMenu1->setFocus();
    QTest::keyClick(w.PopupMenu1, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(w.PopupMenu1, Qt::Key_Down);
    QCOMPARE(w.PopupMenu1->currentIndex(), index);
}

// Picks a datum in the popup's open list with the mouse.
void pickDatum(Window1 &w, int index)
{
    QComboBox *popup = w.PopupMenu1;
    QTest::mouseClick(popup, Qt::LeftButton);
    QAbstractItemView *list = popup->view();
    QTRY_VERIFY(list->isVisible());
    // A release right after the list opened would count as the opening click's.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(popup->currentIndex(), index);
}

// Clicks a row's Longitude cell, scrolled into view first, as a user selects it.
void clickRow(Window1 &w, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Listbox &list = *w.Listbox1;
    const QModelIndex index = list.model()->index(row, 1);
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualRect(index).center());
}

// Adds rows with the button; each row's Longitude holds its number, so that
// a row shows where it came from, and its latitude is 0.
void addNumberedRows(Window1 &w, int count)
{
    for (int i = 0; i < count; ++i) {
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        const int row = w.Listbox1->rowCount() - 1;
        w.Listbox1->setCell(row, 1, w.Listbox1->cell(row, 0));
        w.Listbox1->setCell(row, 2, QStringLiteral("0"));
    }
    w.Listbox1->setFocus();  // closes the editor
}

// Keys go where the keyboard focus is, as they do for a user.
QWidget *focused(Window1 &w)
{
    return w.focusWidget();
}

} // namespace

class TestEntryTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedPointConvertsAtOnce_data();
    void typedPointConvertsAtOnce();
    void typedPointShowsOfficialZoneAndTwelveDigits_data();
    void typedPointShowsOfficialZoneAndTwelveDigits();
    void firstDigitWaitsForLatitude();
    void typedCellThatDoesNotReadIsMarked_data();
    void typedCellThatDoesNotReadIsMarked();
    void zoneWithoutEastingChangesNothing();
    void typedUtmConvertsBack();
    void leadingMinusInZoneMarksThenConverts();
    void editorSurvivesRealMessageBoxes();
    void tabMovesThroughInputColumns_data();
    void tabMovesThroughInputColumns();
    void returnAddsRowAndEditsFirstInputColumn_data();
    void returnAddsRowAndEditsFirstInputColumn();
    void deleteSelectedRows();
    void deleteRunsOfRows_data();
    void deleteRunsOfRows();
    void tabPastTheTableLeavesIt_data();
    void tabPastTheTableLeavesIt();
    void hugeInputsConvertWithoutOverflow_data();
    void hugeInputsConvertWithoutOverflow();
    void rowsAreStriped();

    void datumChangeRecalculatesGeographicRows();
    void equalAxesGiveEqualRows();
    void enteredUtmRecomputesGeographicColumns();
    void rowsThatDoNotReadAreKeptInPass();
    void datumPromptLeavesRowsAlone();
    void datumChangeKeepsSelectionAndPlace();

private:
    std::optional<KorvaneStateGuard> m_state;
    std::unique_ptr<ScriptedUiServices> m_ui;
    std::unique_ptr<App> m_app;
    Window1 *w = nullptr;
};

void TestEntryTable::init()
{
    m_state.emplace();
    m_ui = std::make_unique<ScriptedUiServices>();
    Korvane::npts = 0;
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    if (About *about = m_app->about())
        about->close();
    w = &m_app->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
}

void TestEntryTable::cleanup()
{
    m_app.reset();
    m_ui.reset();
    m_state.reset();
}

void TestEntryTable::typedPointConvertsAtOnce_data()
{
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("zone");
    QTest::addRow("south: negative zone") << "-70" << "-33" << "-19";
    QTest::addRow("equator: positive zone") << "-70" << "0" << "19";
    QTest::addRow("north") << "-75" << "40" << "18";
    QTest::addRow("180 is zone 61") << "180" << "10" << "61";
}

void TestEntryTable::typedPointConvertsAtOnce()
{
    QFETCH(QString, longitude);
    QFETCH(QString, latitude);
    QFETCH(QString, zone);
    typeGeographicRow(*w, longitude, latitude);
    const QStringList expected = forward(longitude.toDouble(), latitude.toDouble());
    QCOMPARE(utmCells(*w, 0), expected);
    QCOMPARE(w->Listbox1->cell(0, 3), zone);
    QCOMPARE(w->Listbox1->cell(0, 1), longitude);
    QCOMPARE(w->Listbox1->cell(0, 2), latitude);
    if (latitude == "0")
        QCOMPARE(w->Listbox1->cell(0, 5), QStringLiteral("0"));
    QVERIFY(m_ui->messages.isEmpty());
}

// The cells as a user reads them, written out: official UTM zones, 12
// significant digits, and one hemisphere for the zone sign and the northing.
void TestEntryTable::typedPointShowsOfficialZoneAndTwelveDigits_data()
{
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QStringList>("cells");
    QTest::addRow("32V, not 31") << "5" << "60"
                                 << QStringList{"32", "276979.926417", "6658157.20317"};
    QTest::addRow("33X, not 32") << "10" << "75"
                                 << QStringList{"33", "355706.566667", "8329692.65165"};
    QTest::addRow("south") << "-70" << "-33"
                           << QStringList{"-19", "406582.221792", "6348269.02584"};
    QTest::addRow("denormal south") << "10" << "-1e-323"
                                    << QStringList{"-32", "611280.650891", "10000000"};
    QTest::addRow("negative zero is north") << "10" << "-0"
                                            << QStringList{"32", "611280.650891", "0"};
}

void TestEntryTable::typedPointShowsOfficialZoneAndTwelveDigits()
{
    QFETCH(QString, longitude);
    QFETCH(QString, latitude);
    QFETCH(QStringList, cells);
    typeGeographicRow(*w, longitude, latitude);
    QCOMPARE(utmCells(*w, 0), cells);
    QCOMPARE(w->Listbox1->cell(0, 2), latitude);  // typed text is kept as typed
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::firstDigitWaitsForLatitude()
{
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    type(*w, "5");
    QCOMPARE(utmCells(*w, 0), (QStringList{QString(), QString(), QString()}));
    key(*w, Qt::Key_Tab);
    type(*w, "1");
    QCOMPARE(utmCells(*w, 0), forward(5, 1));
    // Each keystroke converts again; "-" alone is no latitude yet.
    key(*w, Qt::Key_Backspace);
    type(*w, "-");
    QCOMPARE(utmCells(*w, 0), (QStringList{QString(), QString(), QString()}));
    type(*w, "7");
    QCOMPARE(utmCells(*w, 0), forward(5, -7));
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::zoneWithoutEastingChangesNothing()
{
    w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(editedCell(*w).column(), 3);
    type(*w, "19");
    key(*w, Qt::Key_Tab);
    type(*w, "300000");  // northing still empty
    QCOMPARE(w->Listbox1->cell(0, 1), QString());
    QCOMPARE(w->Listbox1->cell(0, 2), QString());
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::typedUtmConvertsBack()
{
    typeGeographicRow(*w, "-70", "-33");
    const QStringList utm = utmCells(*w, 0);
    w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(editedCell(*w), w->Listbox1->model()->index(1, 3));
    type(*w, "-19");
    key(*w, Qt::Key_Tab);
    type(*w, utm[1]);  // northing still empty: nothing yet
    QCOMPARE(w->Listbox1->cell(1, 1), QString());
    key(*w, Qt::Key_Tab);
    type(*w, utm[2]);
    QVERIFY(qAbs(w->Listbox1->cell(1, 1).toDouble() + 70) < 1e-8);
    QVERIFY(qAbs(w->Listbox1->cell(1, 2).toDouble() + 33) < 1e-8);
    // The same easting and northing in zone 19 lie north of the equator.
    key(*w, Qt::Key_Backtab, Qt::ShiftModifier);
    key(*w, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(editedCell(*w).column(), 3);
    type(*w, "19");  // the editor opened with its text selected
    QCOMPARE(w->Listbox1->cell(1, 3), QStringLiteral("19"));
    QVERIFY(w->Listbox1->cell(1, 2).toDouble() > 0);
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::leadingMinusInZoneMarksThenConverts()
{
    typeGeographicRow(*w, "-70", "-33");
    const QStringList utm = utmCells(*w, 0);
    w->Listbox1->editCell(0, 3);
    type(*w, "-");
    QVERIFY(m_ui->messages.isEmpty());
    QCOMPARE(w->Listbox1->cell(0, 1), QString());
    QCOMPARE(w->Listbox1->cell(0, 2), QString());
    const QModelIndex zone = w->Listbox1->model()->index(0, 3);
    QCOMPARE(zone.data(Qt::ToolTipRole).toString(), QStringLiteral("Not a coordinate"));
    type(*w, "19");
    QCOMPARE(w->Listbox1->cell(0, 3), QStringLiteral("-19"));
    QVERIFY(!zone.data(Qt::ToolTipRole).isValid());
    QVERIFY(!zone.data(Qt::ForegroundRole).isValid());
    QVERIFY(m_ui->messages.isEmpty());
    QVERIFY(qAbs(w->Listbox1->cell(0, 1).toDouble() + 70) < 1e-8);
    QVERIFY(qAbs(w->Listbox1->cell(0, 2).toDouble() + 33) < 1e-8);
    QCOMPARE(utmCells(*w, 0), utm);
}

// With Qt's own message boxes the cell editor must still be open afterwards,
// holding the user's text and caret, so that the digits after "-" go on.
void TestEntryTable::editorSurvivesRealMessageBoxes()
{
    m_ui.reset();  // Qt's dialogs from here on
    typeGeographicRow(*w, "-70", "-33");
    w->Listbox1->editCell(0, 3);
    QStringList shown;
    answerMessageBoxes(shown, 2);
    type(*w, "0");  // no such zone: told as it comes
    QCOMPARE(shown, (QStringList{invalidZone, unableToTranslate}));
    QLineEdit *e = editor(*w);
    QVERIFY(e);
    QCOMPARE(e->text(), QStringLiteral("0"));
    QCOMPARE(e->cursorPosition(), 1);
    key(*w, Qt::Key_Backspace);
    type(*w, "-19");
    QCOMPARE(e->text(), QStringLiteral("-19"));
    QVERIFY(qAbs(w->Listbox1->cell(0, 2).toDouble() + 33) < 1e-8);
    m_ui = std::make_unique<ScriptedUiServices>();
}

void TestEntryTable::tabMovesThroughInputColumns_data()
{
    QTest::addColumn<bool>("utmMode");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("toRow");  // -1: not handled, left to the list
    QTest::addColumn<int>("toColumn");
    QTest::addRow("geo: 1 -> 2") << false << 0 << 1 << false << 0 << 2;
    QTest::addRow("geo: 2 -> next row 1") << false << 0 << 2 << false << 1 << 1;
    QTest::addRow("geo: last row 2 not handled") << false << 1 << 2 << false << -1 << -1;
    QTest::addRow("geo: back 1 -> previous row 2") << false << 1 << 1 << true << 0 << 2;
    QTest::addRow("geo: back in first row not handled") << false << 0 << 1 << true << -1 << -1;
    QTest::addRow("utm: 3 -> 4") << true << 0 << 3 << false << 0 << 4;
    QTest::addRow("utm: 5 -> next row 3") << true << 0 << 5 << false << 1 << 3;
    QTest::addRow("utm: back 3 -> 2") << true << 1 << 3 << true << 1 << 2;
    QTest::addRow("utm: back 1 -> previous row 5") << true << 1 << 1 << true << 0 << 5;
}

void TestEntryTable::tabMovesThroughInputColumns()
{
    QFETCH(bool, utmMode);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, shift);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);
    if (utmMode)
        w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    w->Listbox1->editCell(row, column);
    const Qt::Key k = shift ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (toRow < 0) {
        QKeyEvent event(QEvent::KeyPress, k, modifiers);
        QVERIFY(!w->Listbox1_CellKeyDown(row, column, &event));
        return;
    }
    key(*w, k, modifiers);
    QVERIFY(editor(*w));
    QCOMPARE(editedCell(*w).row(), toRow);
    QCOMPARE(editedCell(*w).column(), toColumn);
    QCOMPARE(w->Listbox1->rowCount(), 2);
}

void TestEntryTable::returnAddsRowAndEditsFirstInputColumn_data()
{
    QTest::addColumn<bool>("utmMode");
    QTest::addColumn<int>("column");
    QTest::addRow("entered Geographic") << false << 1;
    QTest::addRow("entered UTM") << true << 3;
}

void TestEntryTable::returnAddsRowAndEditsFirstInputColumn()
{
    QFETCH(bool, utmMode);
    QFETCH(int, column);
    if (utmMode)
        w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(editedCell(*w).column(), column);
    key(*w, Qt::Key_Return);
    QCOMPARE(w->Listbox1->rowCount(), 2);
    QCOMPARE(Korvane::npts, 2);
    QCOMPARE(w->Listbox1->cell(1, 0), QStringLiteral("2"));
    QVERIFY(w->Listbox1->cellCheck(1, 0));
    QCOMPARE(editedCell(*w).row(), 1);
    QCOMPARE(editedCell(*w).column(), column);
}

void TestEntryTable::deleteSelectedRows()
{
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(Korvane::npts, 5);
    w->Listbox1->setFocus();  // closes the editor
    w->Listbox1->clearSelection();
    w->Listbox1->setSelected(1, true);
    w->Listbox1->setSelected(3, true);
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    QCOMPARE(w->Listbox1->rowCount(), 3);
    QCOMPARE(Korvane::npts, 3);
    QCOMPARE(w->Listbox1->cell(0, 0), QStringLiteral("1"));
    QCOMPARE(w->Listbox1->cell(1, 0), QStringLiteral("3"));
    QCOMPARE(w->Listbox1->cell(2, 0), QStringLiteral("5"));
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(w->Listbox1->cell(3, 0), QStringLiteral("4"));
    // Nothing selected: nothing happens.
    w->Listbox1->setFocus();
    w->Listbox1->clearSelection();
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    QCOMPARE(w->Listbox1->rowCount(), 4);
    QCOMPARE(Korvane::npts, 4);
}

void TestEntryTable::deleteRunsOfRows_data()
{
    QTest::addColumn<int>("rows");
    // Rows clicked in order: the first plainly, the others with Ctrl held,
    // "+" with Ctrl and Shift. Empty: Ctrl+A.
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QStringList>("left");  // numbers of the rows left

    QTest::addRow("three runs") << 12 << "1 3+ 6 9 11+" << QStringList{"1", "5", "6", "8", "9"};
    QString everyOther;
    QStringList odd;
    for (int r = 1; r < 40; r += 2) {
        everyOther += integerToText(r) + u' ';
        odd << integerToText(r);
    }
    QTest::addRow("twenty runs") << 40 << everyOther.trimmed() << odd;
    QTest::addRow("Ctrl+A") << 30 << QString() << QStringList{};
}

// Many rows selected at once go in one step; the result is that of removing
// them one by one.
void TestEntryTable::deleteRunsOfRows()
{
    QFETCH(int, rows);
    QFETCH(QString, clicks);
    QFETCH(QStringList, left);

    addNumberedRows(*w, rows);
    QCOMPARE(Korvane::npts, rows);
    if (clicks.isEmpty()) {
        clickRow(*w, 0);
        QTest::keyClick(focused(*w), Qt::Key_A, Qt::ControlModifier);
    }
    bool first = true;
    for (QString click : clicks.split(u' ', Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers modifiers = first ? Qt::NoModifier : Qt::ControlModifier;
        if (click.endsWith(u'+')) {
            modifiers |= Qt::ShiftModifier;
            click.chop(1);
        }
        clickRow(*w, click.toInt(), modifiers);
        first = false;
    }
    QTest::mouseClick(w->PushButton2, Qt::LeftButton);

    QCOMPARE(w->Listbox1->rowCount(), left.size());
    QCOMPARE(Korvane::npts, left.size());
    for (int r = 0; r < left.size(); ++r) {
        QCOMPARE(w->Listbox1->cell(r, 0), left[r]);
        QCOMPARE(w->Listbox1->cell(r, 1), left[r]);
        QVERIFY(w->Listbox1->cellCheck(r, 0));
    }
    // Numbers go on from the count, not from the numbers shown.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    QCOMPARE(w->Listbox1->cell(left.size(), 0), integerToText(left.size() + 1));
    QCOMPARE(Korvane::npts, left.size() + 1);
}

void TestEntryTable::tabPastTheTableLeavesIt_data()
{
    QTest::addColumn<bool>("utmMode");
    QTest::addColumn<QStringList>("typed");  // cells typed one after the other with Tab
    QTest::addColumn<bool>("back");          // Shift+Tab in the first input column instead
    QTest::addRow("entered Geographic") << false << QStringList{"10", "50"} << false;
    QTest::addRow("entered UTM") << true << QStringList{"32", "643735", "5540300"} << false;
    QTest::addRow("Shift+Tab before the first row") << false << QStringList{"10"} << true;
}

// Tab past the last input column of the last row closes the editor with its
// text and goes on to the next control of the window; the typing after it
// reaches that control, not a cell of the row.
void TestEntryTable::tabPastTheTableLeavesIt()
{
    QFETCH(bool, utmMode);
    QFETCH(QStringList, typed);
    QFETCH(bool, back);
    if (utmMode)
        w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    for (const QString &text : typed) {
        type(*w, text);
        if (back)
            QTest::keyClick(focused(*w), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(focused(*w), Qt::Key_Tab);
    }
    QVERIFY(!editor(*w));
    QWidget *next = focused(*w);
    // Tab order of the tab: Listbox1, PushButton1, PushButton2, PopupMenu1,
    // RadioButton1, RadioButton2.
    if (back)
        QCOMPARE(next, w->TabPanel1->tabBar());
    else
        QCOMPARE(next, w->PushButton1);
    QTest::keyClicks(next, "5");

    QCOMPARE(w->Listbox1->rowCount(), 1);
    const int first = utmMode ? 3 : 1;
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(w->Listbox1->cell(0, first + i), typed[i]);
    if (utmMode) {
        double longitude = 0, latitude = 0;
        Korvane::utm2ll(643735, 5540300, longitude, latitude, Korvane::ZoneArray{0, 32, 15});
        QCOMPARE(w->Listbox1->cell(0, 1), numberToText(longitude));
        QCOMPARE(w->Listbox1->cell(0, 2), numberToText(latitude));
    } else if (back) {
        // No latitude yet: nothing computed.
        QCOMPARE(utmCells(*w, 0), (QStringList{QString(), QString(), QString()}));
    } else {
        QCOMPARE(utmCells(*w, 0), forward(10, 50));
    }
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::hugeInputsConvertWithoutOverflow_data()
{
    QTest::addColumn<bool>("utmMode");
    QTest::addColumn<QStringList>("typed");  // with Tab between
    QTest::addColumn<QString>("zone");        // the Zone cell afterwards
    const QString max = integerToText(std::numeric_limits<std::int64_t>::max());
    QTest::addRow("longitude -1e300 in the south") << false << QStringList{"-1e300", "-33"} << max;
    QTest::addRow("longitude 1e300 in the south") << false << QStringList{"1e300", "-33"} << "-" + max;
    QTest::addRow("zone -1e300") << true << QStringList{"-1e300", "500000", "6000000"} << "-1e300";
    QTest::addRow("zone 99999999999999999999") << true
                                               << QStringList{"99999999999999999999", "500000", "6000000"}
                                               << "99999999999999999999";
}

// Zones beyond 64 bits, typed or computed, neither overflow nor crash; a typed
// one is refused as the core refuses any zone beyond 61.
void TestEntryTable::hugeInputsConvertWithoutOverflow()
{
    QFETCH(bool, utmMode);
    QFETCH(QStringList, typed);
    QFETCH(QString, zone);
    if (utmMode)
        w->RadioButton2->click();
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    for (int i = 0; i < typed.size(); ++i) {
        if (i > 0)
            key(*w, Qt::Key_Tab);
        type(*w, typed[i]);
    }
    QCOMPARE(w->Listbox1->cell(0, 3), zone);
    // A zone of too many digits is one of no number; "-1e300" no zone at all.
    const bool invalid = zone.startsWith(u'9');
    if (utmMode) {
        const QStringList refused{invalidZone, unableToTranslate};
        QCOMPARE(m_ui->messages.isEmpty(), !invalid);
        if (invalid)
            QCOMPARE(m_ui->messages.mid(m_ui->messages.size() - 2), refused);
        QCOMPARE(w->Listbox1->cell(0, 1), QString());
        QCOMPARE(w->Listbox1->cell(0, 2), QString());
    } else {
        QVERIFY(m_ui->messages.isEmpty());
    }
    // The datum pass over the same row.
    const qsizetype shown = m_ui->messages.size();
    pickDatum(*w, 2);
    QCOMPARE(w->Listbox1->cell(0, 3), zone);
    // A pass tells each text once, with the rows it concerns.
    const QStringList refusedInPass = invalid
        ? QStringList{invalidZone + " (1 row: 1)", unableToTranslate + " (1 row: 1)"}
        : QStringList{QStringLiteral("Not a coordinate (1 row: 1)")};
    QCOMPARE(m_ui->messages.mid(shown), utmMode ? refusedInPass : QStringList());
}

void TestEntryTable::rowsAreStriped()
{
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    w->Listbox1->setFocus();
    w->Listbox1->clearSelection();
    const QImage image = w->Listbox1->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        // A point inside the Zone cell, away from text and grid lines.
        const QRect cell = w->Listbox1->visualRect(w->Listbox1->model()->index(row, 3));
        const QColor colour = image.pixelColor(cell.right() - 3, cell.center().y());
        QCOMPARE(colour, row % 2 == 0 ? QColor(255, 255, 255) : QColor(246, 246, 246));
    }
}

void TestEntryTable::datumChangeRecalculatesGeographicRows()
{
    typeGeographicRow(*w, "-70", "-33");
    typeGeographicRow(*w, "10", "45");
    typeGeographicRow(*w, "100", "0");
    chooseDatum(*w, 2);  // CLARKE 1866
    QCOMPARE(Korvane::a, 6378206.4);
    QCOMPARE(Korvane::b, 6356583.8);
    QCOMPARE(utmCells(*w, 0), forward(-70, -33));
    QCOMPARE(utmCells(*w, 1), forward(10, 45));
    QCOMPARE(utmCells(*w, 2), forward(100, 0));
    QCOMPARE(w->Listbox1->cell(0, 3), QStringLiteral("-19"));
    // The typed cells are kept as typed.
    QCOMPARE(w->Listbox1->cell(0, 1), QStringLiteral("-70"));
    // The projection really depends on the datum.
    Korvane::selectDatum(0);
    QVERIFY(utmCells(*w, 0) != forward(-70, -33));
}

void TestEntryTable::equalAxesGiveEqualRows()
{
    typeGeographicRow(*w, "-58", "-34.6");
    typeGeographicRow(*w, "-70", "10");
    chooseDatum(*w, 3);  // International 1924
    const QStringList first = utmCells(*w, 0) + utmCells(*w, 1);
    chooseDatum(*w, 4);  // Prov. S. American 1956
    QCOMPARE(utmCells(*w, 0) + utmCells(*w, 1), first);
    chooseDatum(*w, 0);
    QVERIFY(utmCells(*w, 0) + utmCells(*w, 1) != first);
}

void TestEntryTable::enteredUtmRecomputesGeographicColumns()
{
    typeGeographicRow(*w, "-70", "-33");
    const QStringList utm = utmCells(*w, 0);
    w->RadioButton2->click();
    chooseDatum(*w, 2);  // CLARKE 1866: the same grid point is another place
    QCOMPARE(utmCells(*w, 0), utm);
    double longitude = 0, latitude = 0;
    Korvane::ZoneArray zone{0, -19, 5};
    Korvane::utm2ll(utm[1].toDouble(), utm[2].toDouble(), longitude, latitude, zone);
    QCOMPARE(w->Listbox1->cell(0, 1), numberToText(longitude));
    QCOMPARE(w->Listbox1->cell(0, 2), numberToText(latitude));
    QVERIFY(qAbs(latitude + 33) > 1e-6);
    QVERIFY(m_ui->messages.isEmpty());
}

void TestEntryTable::rowsThatDoNotReadAreKeptInPass()
{
    typeGeographicRow(*w, "-70", "-33");
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);  // never typed in: not told
    typeGeographicRow(*w, "10", "45");
    w->Listbox1->setCell(2, 3, QStringLiteral("99"));  // no such zone
    typeGeographicRow(*w, "11", "46");
    w->Listbox1->setCell(3, 4, QStringLiteral("east"));
    w->RadioButton2->click();
    chooseDatum(*w, 1);
    // One box per text when the pass ends, with the rows it concerns.
    QCOMPARE(m_ui->messages, (QStringList{invalidZone + " (1 row: 3)",
                                          unableToTranslate + " (1 row: 3)",
                                          "Not a coordinate (1 row: 4)"}));
    QVERIFY(qAbs(w->Listbox1->cell(0, 1).toDouble() + 70) < 1e-6);
    QCOMPARE(w->Listbox1->cell(1, 1), QString());
    QCOMPARE(w->Listbox1->cell(2, 1), QStringLiteral("10"));
    QCOMPARE(w->Listbox1->cell(2, 2), QStringLiteral("45"));
    QCOMPARE(w->Listbox1->cell(3, 1), QStringLiteral("11"));
}

// A typed cell that does not read (yet) shows no message box: it is drawn in
// red with the reason as its tooltip, and its row computes nothing until it
// reads.
void TestEntryTable::typedCellThatDoesNotReadIsMarked_data()
{
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<int>("column");      // the marked cell
    QTest::addColumn<QString>("reason");
    QTest::addRow("latitude letter in a longitude") << "33S" << "-33" << 1 << "Not a coordinate";
    QTest::addRow("text after the number") << "-70" << "-33x" << 2 << "Not a coordinate";
    QTest::addRow("unfinished degrees") << "-70" << QString::fromUtf8("33°26'5-") << 2
                                        << "Not a coordinate";
    QTest::addRow("no such latitude") << "-70" << "95" << 2 << "Latitude beyond 90 degrees";
}

void TestEntryTable::typedCellThatDoesNotReadIsMarked()
{
    QFETCH(QString, longitude);
    QFETCH(QString, latitude);
    QFETCH(int, column);
    QFETCH(QString, reason);
    typeGeographicRow(*w, longitude, latitude);
    QVERIFY(m_ui->messages.isEmpty());
    QCOMPARE(utmCells(*w, 0), (QStringList{QString(), QString(), QString()}));
    const QModelIndex marked = w->Listbox1->model()->index(0, column);
    QCOMPARE(marked.data(Qt::ToolTipRole).toString(), reason);
    QVERIFY(marked.data(Qt::ForegroundRole).isValid());
    // The open editor shows it too.
    if (column == 2) {
        QCOMPARE(editor(*w)->toolTip(), reason);
        QCOMPARE(editor(*w)->palette().color(QPalette::Text),
                 marked.data(Qt::ForegroundRole).value<QBrush>().color());
    }
    const QModelIndex other = w->Listbox1->model()->index(0, 3 - column);
    QVERIFY(!other.data(Qt::ToolTipRole).isValid());

    // Written as it reads, the row converts and the mark goes.
    w->Listbox1->editCell(0, column);
    type(*w, column == 1 ? QStringLiteral("70 W") : QString::fromUtf8("33°26'S"));
    QVERIFY(!marked.data(Qt::ToolTipRole).isValid());
    QVERIFY(!marked.data(Qt::ForegroundRole).isValid());
    const double lon = column == 1 ? -70 : -70;
    const double lat = column == 1 ? -33 : -(33 + 26 / 60.0);
    QCOMPARE(utmCells(*w, 0), forward(lon, lat));
    QVERIFY(m_ui->messages.isEmpty());
}

// The datum prompt sets the axes itself and moves the popup from code: the
// table keeps what it shows until the user picks a datum.
void TestEntryTable::datumPromptLeavesRowsAlone()
{
    typeGeographicRow(*w, QStringLiteral("10"), QStringLiteral("50"));
    const QStringList before = utmCells(*w, 0);
    QCOMPARE(before, forward(10, 50));
    whenModal<SelectDatumDialog>([](SelectDatumDialog *d) {
        d->PopupMenu1->setFocus();
        QTest::keyClick(d->PopupMenu1, Qt::Key_Down);
        QTest::keyClick(d->PopupMenu1, Qt::Key_Down);
        QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    });
    SelectDatumDialog::showModal(w->PopupMenu1, w);
    QCOMPARE(w->PopupMenu1->currentIndex(), 2);
    QCOMPARE(Korvane::a, Korvane::datums[2].a);
    QCOMPARE(utmCells(*w, 0), before);
    // The next pick by the user recalculates as usual.
    chooseDatum(*w, 3);
    QCOMPARE(utmCells(*w, 0), forward(10, 50));
    QVERIFY(utmCells(*w, 0) != before);
}

// A datum pass changes cells, not rows: the user's selection, current cell and
// scroll position stay, so "delete row" right after it deletes the selected row.
void TestEntryTable::datumChangeKeepsSelectionAndPlace()
{
    addNumberedRows(*w, 80);
    clickRow(*w, 60);
    Listbox &list = *w->Listbox1;
    const int scrolled = list.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const QModelIndex current = list.currentIndex();
    QCOMPARE(current.row(), 60);

    pickDatum(*w, 2);  // CLARKE 1866
    QCOMPARE(utmCells(*w, 60), forward(61, 0));  // the pass ran
    QVERIFY(list.isSelected(60));
    QCOMPARE(list.currentIndex(), current);
    QCOMPARE(list.verticalScrollBar()->value(), scrolled);

    QTest::mouseClick(w->PushButton2, Qt::LeftButton);
    QCOMPARE(list.rowCount(), 79);
    QCOMPARE(Korvane::npts, 79);
    QCOMPARE(list.cell(59, 0), QStringLiteral("60"));
    QCOMPARE(list.cell(60, 0), QStringLiteral("62"));
}

QTEST_MAIN(TestEntryTable)
#include "tst_entry_table.moc"
