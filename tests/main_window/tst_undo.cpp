// Typed work is never lost: undo and redo of every change of the tables, the
// question before unsaved work is replaced, the title, and the recovery copy
// that survives a killed program.
#include "App.h"
#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "MenuBar.h"
#include "ParseTextFileWindow.h"
#include "RecoveryCopy.h"
#include "SelectDatumDialog.h"
#include "Window1.h"

#include "FileSizeLimit.h"
#include "KorvaneStateGuard.h"
#include "ModalHelper.h"
#include "ScriptedUiServices.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <csignal>
#include <functional>
#include <optional>

namespace {

// Everything a step may change, to compare before, after, undo and redo.
struct Snapshot {
    // A row here is the box of column 0 as "[x]" or "[ ]", then the cell texts, so cell column c
    // sits at index c + 1: the latitude in column 2 is entry[row][3].
    QList<QStringList> entry;
    QList<QStringList> parsed;
    QStringList parsedHeadings;
    std::int64_t npts;
    double a, b;
    // The index shown in the datum menu, held apart from a and b so that a menu and a state that
    // disagree after an undo are noticed.
    int datum;
    bool geographic;
    // The mode as Korvane holds it, then the two menu ticks. An undo has to bring back all three
    // together, so they are compared one by one.
    bool fixed, fixedChecked, variableChecked;
    Korvane::ZoneArray zone;
    std::string dataAsEntered;
    std::array<std::int64_t, 6> loc;
    bool hasHeaderLine;

    // Compares every member, the doubles exactly: an undo has to restore the very same value, not
    // one that was converted there and back. A member added above takes part by itself, but
    // snapshot() must fill it at the same position, and difference() must name it, or a failure is
    // reported with an empty text.
    bool operator==(const Snapshot &) const = default;
};

// Reads the list through its public cells, so a comparison sees what a user would see, numbers as
// text included. Of the check boxes only column 0 is read.
QList<QStringList> rowsOf(const Listbox &list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList row{list.cellCheck(r, 0) ? QStringLiteral("[x]") : QStringLiteral("[ ]")};
        for (int c = 0; c < list.columnCount(); ++c)
            row << list.cell(r, c);
        rows << row;
    }
    return rows;
}

// Gathers the state from the three places where it lives: the widgets of the window, the Korvane
// globals and the window's own members. The braces fill Snapshot by position, so this order must
// follow the order of its members.
Snapshot snapshot(Window1 &w)
{
    QStringList headings;
    for (int c = 0; c < w.Listbox2->columnCount(); ++c)
        headings << w.Listbox2->heading(c);
    return {rowsOf(*w.Listbox1),
            rowsOf(*w.Listbox2),
            headings,
            Korvane::npts,
            Korvane::a,
            Korvane::b,
            w.PopupMenu1->currentIndex(),
            w.RadioButton1->isChecked(),
            Korvane::FixedUTMZone,
            w.menuBar1()->isChecked(QStringLiteral("UTMZoneFixed")),
            w.menuBar1()->isChecked(QStringLiteral("UTMZoneVariable")),
            Korvane::utmZone,
            Korvane::DataAsEntered,
            w.locColumns,
            w.hasHeaderLine};
}

// Where two snapshots differ, for a failure message.
QByteArray difference(const Snapshot &x, const Snapshot &y)
{
    QStringList d;
    if (x.entry != y.entry) {
        // The loop runs to the longer table. value() gives an empty row past the end, so a row
        // that one side lacks is reported as text against nothing instead of reading out of range.
        for (int r = 0; r < std::max(x.entry.size(), y.entry.size()); ++r)
            if (x.entry.value(r) != y.entry.value(r)) {
                // The two cell texts go into one arg() call, which replaces %2 and %3 at once.
                // With two chained calls, a "%3" inside the first text would be replaced as well.
                d << QStringLiteral("entry row %1: %2 / %3")
                         .arg(r)
                         .arg(x.entry.value(r).join(u'|'), y.entry.value(r).join(u'|'));
                // The first row that differs is enough: after a lost row, the rows below it would
                // differ too and flood the message.
                break;
            }
        d << QStringLiteral("entry rows %1 / %2").arg(x.entry.size()).arg(y.entry.size());
    }
    if (x.parsed != y.parsed || x.parsedHeadings != y.parsedHeadings)
        d << QStringLiteral("parsed table");
    if (x.npts != y.npts)
        d << QStringLiteral("npts %1 / %2").arg(x.npts).arg(y.npts);
    // Only the menu index is printed. "datum 2 / 2" therefore means that the menu agrees and
    // Korvane::a or Korvane::b does not.
    if (x.a != y.a || x.b != y.b || x.datum != y.datum)
        d << QStringLiteral("datum %1 / %2").arg(x.datum).arg(y.datum);
    if (x.geographic != y.geographic)
        d << QStringLiteral("entry mode");
    if (x.fixed != y.fixed || x.fixedChecked != y.fixedChecked
        || x.variableChecked != y.variableChecked)
        d << QStringLiteral("zone mode");
    // The whole array is compared but only element 1 is printed, so two equal numbers in this
    // message point to another element.
    if (x.zone != y.zone)
        d << QStringLiteral("utmZone %1 / %2").arg(x.zone[1]).arg(y.zone[1]);
    if (x.dataAsEntered != y.dataAsEntered)
        d << QStringLiteral("DataAsEntered");
    if (x.loc != y.loc || x.hasHeaderLine != y.hasHeaderLine)
        d << QStringLiteral("locColumns");
    return d.join(QStringLiteral("; ")).toUtf8();
}

// Gives null when no editor is open or when it is no line edit. An editor is replaced when editing
// moves to another cell, so callers ask anew instead of keeping the pointer.
QLineEdit *editor(Window1 &w) { return qobject_cast<QLineEdit *>(w.Listbox1->cellEditor()); }

// A failed QVERIFY returns from this helper only. The failure is recorded, but the calling test
// runs on, so a later failure in the same test may be just a result of this one.
void type(Window1 &w, const QString &text)
{
    QLineEdit *e = editor(w);
    QVERIFY(e);
    QTest::keyClicks(e, text);
}

// The button adds the row and opens its longitude for editing, and Tab commits that and goes on to
// the latitude. The latitude's editor is still open on return: a test that needs the text in the
// table, or the focus out of the editor, calls leaveEditor() next.
void typeGeographicRow(Window1 &w, const QString &longitude, const QString &latitude)
{
    QTest::mouseClick(w.PushButton1, Qt::LeftButton);
    type(w, longitude);
    QTest::keyClick(editor(w), Qt::Key_Tab);
    type(w, latitude);
}

// Ends editing as a user does by clicking into the table outside the editor.
void leaveEditor(Window1 &w)
{
    w.Listbox1->commitCellEditor();
    // Without the focus on the table, a following key press or Edit command could go somewhere
    // else than to its rows.
    w.Listbox1->setFocus();
}

// Compared in full with the question the program asks at its start, so a change of the wording
// there has to be made here as well.
const QString restoreQuestion =
    QStringLiteral("Korvane was closed with unsaved points. Restore them?");

// The location follows from the user's account and the application's name. That is why the test
// finds in it the copies left by a child run of this same executable.
QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its data, so
// every case has its own App, script of answers and scratch folder. What a case leaves in the undo
// stack or in the tables does not reach the next one.
class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void undoRedoEachStep_data();
    void undoRedoEachStep();
    void editIsOneStepPerCommit();
    void undoInEditorActsOnEditor();
    void deleteKeyAndCut();
    void titleAfterSaveNewAndOpen();
    void tabShownAfterOpenAndNew();

    void askBeforeReplacing_data();
    void askBeforeReplacing();
    void importAsksForParsedTable();
    void undoBackToSavedIsNotUnsaved();
    void passAndLaterStepsUndoneAndRedone();

    void recoveryCopyFollowsUnsavedWork();
    void recoveryRowsReadBackAsTheyWere();
    void recoveryRestoredAfterKill();

private:
    // Runs the command to its end, with any modal dialog it shows. Scripted answers and
    // whenModal() handlers therefore have to be in place before the call; afterwards it is too
    // late.
    void trigger(const QString &item) { QVERIFY(w->menuBar1()->item(item)); w->menuBar1()->item(item)->trigger(); }
    void openList(const QString &path);
    void importTable(const QString &path);
    QString writeFile(const QString &name, const QByteArray &content);
    void fillRows(int count);

    // Set up first and dropped last, so that it spans the whole life of the App, which works on
    // the Korvane globals.
    std::optional<KorvaneStateGuard> m_state;
    // Tests put answers into its lists before a command and read from it afterwards which
    // questions and messages came up.
    std::unique_ptr<ScriptedUiServices> ui;
    std::unique_ptr<App> m_app;
    std::unique_ptr<QTemporaryDir> dir;
    // Belongs to m_app. Whoever builds a new App has to set it again, as
    // recoveryRestoredAfterKill() does.
    Window1 *w = nullptr;
};

void TestUndo::init()
{
    m_state.emplace();
    // Made before the App, because Event_Open() can already ask a question: the one about
    // restoring unsaved points.
    ui = std::make_unique<ScriptedUiServices>();
    dir = std::make_unique<QTemporaryDir>();
    Korvane::npts = 0;
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    // about() can be null. If the window is there, it is closed so that it does not compete with
    // the main window for activation.
    if (About *about = m_app->about())
        about->close();
    w = &m_app->window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // Keyboard focus works only in the active window. Without this wait, the first key clicks of a
    // test could be lost.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TestUndo::cleanup()
{
    // The App goes first, while the scripted services and the scratch folder that it may use still
    // exist. After that w would dangle, so it is cleared.
    m_app.reset();
    w = nullptr;
    ui.reset();
    dir.reset();
    m_state.reset();
}

QString TestUndo::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // QVERIFY cannot be used in a function that returns a value, so a file that cannot be written
    // ends the whole run. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestUndo::openList(const QString &path)
{
    // The path and the handler for the datum dialog are both set before the command, which returns
    // only when the dialog is closed. Return accepts the datum that the dialog proposes.
    ui->openAnswers << path;
    whenModal<SelectDatumDialog>([](SelectDatumDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    trigger(QStringLiteral("FileOpen"));
}

void TestUndo::importTable(const QString &path)
{
    ui->openAnswers << path;
    whenModal<ParseTextFileWindow>([](ParseTextFileWindow *window) {
        // Longitude in the file's second field, latitude in its third.
        window->PopupMenu2->setCurrentIndex(1);
        window->PopupMenu3->setCurrentIndex(2);
        QTest::mouseClick(window->PushButton1, Qt::LeftButton);
        // If the import did not close the window, it is rejected here. Otherwise its modal loop
        // would go on and the test would hang instead of failing.
        if (ParseTextFileWindow::existing())
            ParseTextFileWindow::existing()->reject();
    });
    trigger(QStringLiteral("FileImportDataTable"));
}

// Rows as a pasted list makes them: one undoable step.
void TestUndo::fillRows(int count)
{
    const int first = w->Listbox1->rowCount();
    QString text;
    // The first rows are -70 / -33, -69.75 / -32.5 and -69.5 / -32. Longitudes repeat after 50
    // rows and latitudes after 70, so a pair comes back only after 350 rows, and rows put back in
    // the wrong place show up in a comparison.
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1\t%2\n").arg(-70 + (i % 50) * 0.25).arg(-33 + (i % 70) * 0.5);
    QGuiApplication::clipboard()->setText(text);
    w->Listbox1->setFocus();
    trigger(QStringLiteral("EditPaste"));
    QCOMPARE(w->Listbox1->rowCount(), first + count);
}

void TestUndo::undoRedoEachStep_data()
{
    QTest::addColumn<QString>("step");
    // The names steer the test: undoRedoEachStep() picks its preparation and its branch by whole
    // names, beginnings and endings. A name that fits no branch does nothing and fails with "the
    // step changed nothing".
    for (const char *step : {"cell edit", "add row", "delete rows", "delete every other row",
                             "delete a block clicked row by row", "paste", "check box",
                             "datum pass", "datum pass from UTM", "fixed zone",
                             "fixed zone refused", "variable zone", "new", "open", "import",
                             "fixed zone on parsed file"})
        QTest::addRow("%s", step) << QString::fromLatin1(step);
}

void TestUndo::undoRedoEachStep()
{
    QFETCH(QString, step);
    // A table the steps start from, its own steps forgotten.
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    // The four rows cover both sides of the equator and of Greenwich. They lie in UTM zones 19,
    // 11, 12 and 33; -114 is exactly on the border of zones 11 and 12, and its latitude of 0 is on
    // the equator.
    typeGeographicRow(*w, QStringLiteral("-118"), QStringLiteral("34"));
    typeGeographicRow(*w, QStringLiteral("-114"), QStringLiteral("0"));
    typeGeographicRow(*w, QStringLiteral("12.5"), QStringLiteral("55.7"));
    leaveEditor(*w);
    if (step.startsWith(QLatin1String("delete every other"))
        || step.startsWith(QLatin1String("delete a block"))) {
        // These two steps need a long table, so the four rows are cut and 3000 pasted in their
        // place. Row r then holds the values that fillRows() made for i = r.
        w->Listbox1->selectAllRows();
        trigger(QStringLiteral("EditCut"));
        fillRows(3000);
    }
    if (step.endsWith(QLatin1String("parsed file")))
        importTable(writeFile(QStringLiteral("t.csv"), "id,lon,lat\na,-118,34\nb,-114,-5\n"));
    if (step.endsWith(QLatin1String("from UTM")))
        QTest::mouseClick(w->RadioButton2, Qt::LeftButton);  // no step of its own
    // index() counts the steps that are applied now. The preparation has left steps of its own, so
    // a branch compares with this number and not with zero.
    const int stepsBefore = w->undoStack->index();
    // Taken after all the preparation, since the undo of a single step has to lead back exactly to
    // here.
    const Snapshot before = snapshot(*w);

    if (step == QLatin1String("cell edit")) {
        w->Listbox1->editCell(1, 2);
        type(*w, QStringLiteral("-12.25"));
        leaveEditor(*w);
    } else if (step == QLatin1String("add row")) {
        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
        leaveEditor(*w);
        // One step for the row. The editor that opened with it is left without any typing, and
        // that must not add a step.
        QCOMPARE(w->undoStack->index(), stepsBefore + 1);
    } else if (step == QLatin1String("delete rows")) {
        // Rows 1 and 3 are not neighbours, so the undo has to put each back in its own place and
        // not both as one block.
        w->Listbox1->setSelected(1, true);
        w->Listbox1->setSelected(3, true);
        QTest::mouseClick(w->PushButton2, Qt::LeftButton);
        QCOMPARE(w->Listbox1->rowCount(), 2);
    } else if (step == QLatin1String("delete every other row")) {
        // Leaves 1500 separate selections of one row each, the most scattered deletion that 3000
        // rows allow.
        for (int r = 0; r < w->Listbox1->rowCount(); r += 2)
            w->Listbox1->setSelected(r, true);
        w->Listbox1->setFocus();
        QTest::keyClick(w->Listbox1, Qt::Key_Delete);
        QCOMPARE(w->Listbox1->rowCount(), 1500);
    } else if (step == QLatin1String("delete a block clicked row by row")) {
        // A range for each row but one run: the rows go without a reset, and
        // the many ranges held meanwhile go with them.
        for (int r = 100; r < 1300; ++r)
            w->Listbox1->setSelected(r, true);
        // Read now because the rows move: 100 to 1299 are 1200 rows, so row 1300 becomes row 100
        // and 3000 - 1200 = 1800 rows remain.
        const QString above = w->Listbox1->cell(99, 2), below = w->Listbox1->cell(1300, 2);
        // Latitude 100 is -33 + 30 * 0.5 = -18 and latitude 1300 is -33 + 40 * 0.5 = -13. If they
        // were equal, the check after the deletion could not tell whether the rows had moved up.
        QVERIFY(below != w->Listbox1->cell(100, 2));
        w->Listbox1->setFocus();
        QTest::keyClick(w->Listbox1, Qt::Key_Delete);
        QCOMPARE(w->Listbox1->rowCount(), 1800);
        QCOMPARE(w->Listbox1->cell(99, 2), above);
        QCOMPARE(w->Listbox1->cell(100, 2), below);
        QVERIFY(!w->Listbox1->hasSelection());
    } else if (step == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n"));
        w->Listbox1->setFocus();
        trigger(QStringLiteral("EditPaste"));
        QCOMPARE(w->Listbox1->rowCount(), 6);
    } else if (step == QLatin1String("check box")) {
        w->Listbox1->setFocus();
        w->Listbox1->setCurrentIndex(w->Listbox1->model()->index(2, 0));
        QTest::keyClick(w->Listbox1, Qt::Key_Space);
        QVERIFY(!w->Listbox1->cellCheck(2, 0));
    } else if (step.startsWith(QLatin1String("datum pass"))) {
        // Choosing another datum converts the table's points. The step that starts from UTM comes
        // through here as well, with RadioButton2 clicked beforehand.
        w->PopupMenu1->setCurrentIndex(2);
        QCOMPARE(Korvane::a, 6378206.4);
    } else if (step.startsWith(QLatin1String("fixed zone"))) {
        // The step on the parsed file begins with the same words, so it runs this branch too, with
        // zone 12, on top of the import made above.
        const bool refused = step.endsWith(QLatin1String("refused"));
        if (refused) {
            // Fixed mode is set by hand, past the undo stack: the two globals and both menu ticks
            // together, because Snapshot compares all of them.
            Korvane::FixedUTMZone = true;
            Korvane::utmZone[1] = 12;
            w->menuBar1()->setChecked(QStringLiteral("UTMZoneFixed"), true);
            w->menuBar1()->setChecked(QStringLiteral("UTMZoneVariable"), false);
        }
        // The undo in the refused case leads back to this state and not to "before", which was
        // taken while fixed mode was still off.
        const Snapshot start = snapshot(*w);
        whenModal<FixedUTMZoneDialog>([refused](FixedUTMZoneDialog *d) {
            if (!refused)
                QTest::keyClicks(d->TextField1, QStringLiteral("12"));
            QTest::keyClick(d, refused ? Qt::Key_Escape : Qt::Key_Return);
        });
        trigger(QStringLiteral("UTMZoneFixed"));
        // Escape does not keep the old setting: fixed mode was on with zone 12, and refusing the
        // dialog leaves it off.
        QCOMPARE(Korvane::FixedUTMZone, !refused);
        if (refused) {
            // Only the zone mode changed; undo brings fixed mode back.
            w->undoStack->undo();
            QVERIFY2(snapshot(*w) == start, difference(snapshot(*w), start));
            // The common checks at the end compare with "before", which does not fit here, so this
            // case ends with its own check.
            return;
        }
    } else if (step == QLatin1String("variable zone")) {
        Korvane::FixedUTMZone = true;
        Korvane::utmZone[1] = 11;
        w->menuBar1()->setChecked(QStringLiteral("UTMZoneFixed"), true);
        w->menuBar1()->setChecked(QStringLiteral("UTMZoneVariable"), false);
        // As in the refused case, fixed mode was set past the undo stack, so the state to come
        // back to is taken here and the common checks are skipped.
        const Snapshot fixed = snapshot(*w);
        trigger(QStringLiteral("UTMZoneVariable"));
        w->undoStack->undo();
        QCOMPARE(Korvane::FixedUTMZone, true);
        QVERIFY2(snapshot(*w) == fixed, difference(snapshot(*w), fixed));
        return;
    } else if (step == QLatin1String("new")) {
        whenModal<SelectDatumDialog>([](SelectDatumDialog *d) {
            // A datum other than the one in use makes the New command change the menu and the
            // ellipsoid along with the rows, and a single undo has to bring all of that back.
            d->PopupMenu1->setCurrentIndex(3);
            QTest::keyClick(d, Qt::Key_Return);
        });
        // The four typed rows are unsaved, so the command asks about them first. Without this
        // answer it would not get as far as the datum dialog.
        ui->saveChoices << UiServices::SaveChoice::Discard;
        trigger(QStringLiteral("FileNew"));
        QCOMPARE(w->Listbox1->rowCount(), 1);
    } else if (step == QLatin1String("open")) {
        ui->saveChoices << UiServices::SaveChoice::Discard;
        openList(writeFile(QStringLiteral("utm.txt"),
                           "Zone\tEastings\tNorthings\n-19\t500000\t6000000\n"));
        QCOMPARE(w->Listbox1->rowCount(), 1);
        QCOMPARE(Korvane::DataAsEntered, std::string("UTM"));
    } else if (step.startsWith(QLatin1String("import")) || step.endsWith(QLatin1String("parsed file"))) {
        if (step.endsWith(QLatin1String("parsed file"))) {
            whenModal<FixedUTMZoneDialog>([](FixedUTMZoneDialog *d) {
                QTest::keyClicks(d->TextField1, QStringLiteral("11"));
                QTest::keyClick(d, Qt::Key_Return);
            });
            trigger(QStringLiteral("UTMZoneFixed"));
        } else {
            importTable(writeFile(QStringLiteral("t.csv"), "id,lon,lat\na,-70,-33\nb,12,50\n"));
            QVERIFY(w->Listbox2->rowCount() >= 2);
        }
    }

    const Snapshot after = snapshot(*w);
    // A step without effect would pass the undo checks below without proving anything.
    QVERIFY2(!(after == before), "the step changed nothing");
    QVERIFY(w->undoStack->canUndo());
    trigger(QStringLiteral("EditUndo"));
    QVERIFY2(snapshot(*w) == before, difference(snapshot(*w), before));
    trigger(QStringLiteral("EditRedo"));
    QVERIFY2(snapshot(*w) == after, difference(snapshot(*w), after));
    // A second undo, because a redo has to leave the step in a condition to be undone again and
    // not just show the right table once.
    w->undoStack->undo();
    QVERIFY2(snapshot(*w) == before, difference(snapshot(*w), before));
}

void TestUndo::editIsOneStepPerCommit()
{
    typeGeographicRow(*w, QStringLiteral("-70.5"), QStringLiteral("-33.25"));
    leaveEditor(*w);
    // The row, the longitude and the latitude: three steps, not one per key.
    QCOMPARE(w->undoStack->count(), 3);
    // The zone is worked out from both coordinates. It has to disappear with the undone latitude
    // and come back with the redo, without a step of its own.
    const QString zone = w->Listbox1->cell(0, 3);
    w->undoStack->undo();
    QCOMPARE(w->Listbox1->cell(0, 1), QStringLiteral("-70.5"));
    QCOMPARE(w->Listbox1->cell(0, 2), QString());
    QCOMPARE(w->Listbox1->cell(0, 3), QString());  // no latitude yet: no point
    w->undoStack->redo();
    QCOMPARE(w->Listbox1->cell(0, 3), zone);
}

void TestUndo::undoInEditorActsOnEditor()
{
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    // The latitude is still only in the editor at this point, so the stack holds the row and the
    // longitude.
    const int steps = w->undoStack->index();
    // Ctrl+Z while the cell is edited takes back the editor's last typing only.
    QTest::keyClick(editor(*w), Qt::Key_Z, Qt::ControlModifier);
    // A line edit takes back text typed in one go as a whole, so "-33" disappears with one Ctrl+Z.
    QCOMPARE(editor(*w)->text(), QString());
    QCOMPARE(w->undoStack->index(), steps);
    QCOMPARE(w->Listbox1->rowCount(), 1);
    // Edit > Delete acts on the editor too.
    QTest::keyClicks(editor(*w), QStringLiteral("45"));
    // With the cursor moved in front of "45", Delete removes the "4". Were the command to reach
    // the table instead, the text would stay "45" or the row would go.
    QTest::keyClick(editor(*w), Qt::Key_Home);
    trigger(QStringLiteral("EditClear"));
    QCOMPARE(editor(*w)->text(), QStringLiteral("5"));
    QCOMPARE(w->Listbox1->rowCount(), 1);
}

void TestUndo::deleteKeyAndCut()
{
    for (int i = 0; i < 5; ++i)
        typeGeographicRow(*w, QString::number(-70 - i), QStringLiteral("10"));
    leaveEditor(*w);
    const Snapshot full = snapshot(*w);

    // The longitudes are -70 to -74, so rows 1 and 2 are -71 and -72, and -73 moves up to row 1
    // after the cut.
    w->Listbox1->setSelected(1, true);
    w->Listbox1->setSelected(2, true);
    // Read before the cut, since afterwards neither the rows nor the selection are there to
    // compare the clipboard with.
    const QString copied = w->Listbox1->selectedRowsText();
    trigger(QStringLiteral("EditCut"));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(w->Listbox1->rowCount(), 3);
    QCOMPARE(Korvane::npts, 3);
    QCOMPARE(w->Listbox1->cell(1, 1), QStringLiteral("-73"));

    w->Listbox1->setSelected(0, true);
    w->Listbox1->setFocus();
    QTest::keyClick(w->Listbox1, Qt::Key_Delete);
    QCOMPARE(w->Listbox1->rowCount(), 2);
    // This must not leave an empty step on the stack either: the two undos that follow would then
    // end one step short of the full table.
    trigger(QStringLiteral("EditClear"));  // nothing selected: nothing goes
    QCOMPARE(w->Listbox1->rowCount(), 2);

    // The first undo brings back the row removed with Delete, the second the two rows of the cut,
    // so the table goes from 2 to 3 to 5 rows.
    QTest::keyClick(w->Listbox1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w->Listbox1, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(snapshot(*w) == full, difference(snapshot(*w), full));
    // Both usual redo shortcuts are tried, one for each step: 5 rows become 3 and then 2.
    QTest::keyClick(w->Listbox1, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(w->Listbox1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->Listbox1->rowCount(), 2);
    QCOMPARE(Korvane::npts, 2);
}

void TestUndo::titleAfterSaveNewAndOpen()
{
    // "[*]" is Qt's placeholder for the mark of a modified window. windowTitle() returns it as it
    // stands, and isWindowModified() tells whether the mark is shown.
    QCOMPARE(w->windowTitle(), QStringLiteral("Untitled[*]"));
    QVERIFY(!w->isWindowModified());
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    QVERIFY(w->isWindowModified());  // while typing, before the editor closes

    const QString saved = dir->filePath(QStringLiteral("points.txt"));
    ui->saveAnswers << saved;
    // The latitude's editor is still open when the save runs, and the window still has to count as
    // unmodified afterwards.
    trigger(QStringLiteral("FileSaveTable"));
    QVERIFY(QFile::exists(saved));
    QCOMPARE(w->windowTitle(), QStringLiteral("points.txt[*]"));
    QVERIFY(!w->isWindowModified());

    whenModal<SelectDatumDialog>([](SelectDatumDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    trigger(QStringLiteral("FileNew"));
    QCOMPARE(ui->saveQuestions, QStringList());  // saved: nothing to ask
    QCOMPARE(w->windowTitle(), QStringLiteral("Untitled[*]"));
    QVERIFY(!w->isWindowModified());

    openList(saved);
    QCOMPARE(w->windowTitle(), QStringLiteral("points.txt[*]"));
    QVERIFY(!w->isWindowModified());
    // Undoing the open brings back the empty new table and its name.
    w->undoStack->undo();
    QCOMPARE(w->windowTitle(), QStringLiteral("Untitled[*]"));
    QCOMPARE(w->Listbox1->rowCount(), 1);
}

void TestUndo::tabShownAfterOpenAndNew()
{
    importTable(writeFile(QStringLiteral("t.csv"), "id,lon,lat\na,-70,-33\n"));
    QCOMPARE(w->TabPanel1->currentIndex(), 1);
    openList(writeFile(QStringLiteral("ll.txt"), "Longitude\tLatitude\n1\t2\n3\t4\n"));
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
    // So a save now writes the opened list, not the import.
    const QString out = dir->filePath(QStringLiteral("out.txt"));
    ui->saveAnswers << out;
    trigger(QStringLiteral("FileSaveLongLatitude"));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("Longitude\tLatitude"));

    // Starts from the Parsed File tab again, so that the New command has a tab to switch back
    // from.
    w->TabPanel1->setCurrentIndex(1);
    whenModal<SelectDatumDialog>([](SelectDatumDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    ui->saveChoices << UiServices::SaveChoice::Discard;
    trigger(QStringLiteral("FileNew"));
    QCOMPARE(w->TabPanel1->currentIndex(), 0);
}

void TestUndo::askBeforeReplacing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");  // a SaveChoice; Save with "fails" under a size limit
    QTest::addColumn<bool>("saveFails");
    using C = UiServices::SaveChoice;
    // Four commands with six cases each. A case is told by its question, its answer and whether
    // the save goes through, so the checks can be the same for all four commands.
    for (const char *command : {"close", "exit", "new", "open"}) {
        // The answer is Cancel on purpose: if the command asked although nothing is unsaved, it
        // would stop, and the checks for a finished command would fail.
        QTest::addRow("%s, saved work", command) << command << false << int(C::Cancel) << false;
        QTest::addRow("%s, save", command) << command << true << int(C::Save) << false;
        QTest::addRow("%s, save fails", command) << command << true << int(C::Save) << true;
        QTest::addRow("%s, save cancelled", command) << command << true << int(C::Save) << true;
        QTest::addRow("%s, discard", command) << command << true << int(C::Discard) << false;
        QTest::addRow("%s, cancel", command) << command << true << int(C::Cancel) << false;
    }
}

void TestUndo::askBeforeReplacing()
{
    QFETCH(QString, command);
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    // The rows "save fails" and "save cancelled" hold the same values, so only the row's name
    // tells them apart. Renaming the row would turn it into a second "save fails".
    const bool saveCancelled = QString::fromLatin1(QTest::currentDataTag()).endsWith("cancelled");
    const auto choice = UiServices::SaveChoice(answer);

    const QString list = writeFile(QStringLiteral("list.txt"), "Longitude\tLatitude\n5\t6\n");
    // Gives the table a file name, which the question must quote, and a saved state from which
    // only the typed row departs.
    openList(list);
    if (unsaved)
        typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    const Snapshot before = snapshot(*w);
    QCOMPARE(w->isWindowModified(), unsaved);

    ui->saveChoices << choice;
    const QString target = dir->filePath(QStringLiteral("saved.txt"));
    // For a cancelled save no path is queued, so the file dialog comes back without one.
    if (!saveCancelled)
        ui->saveAnswers << target;
    const QString other = writeFile(QStringLiteral("other.txt"), "Longitude\tLatitude\n7\t8\n");
    if (command == QLatin1String("open")) {
        ui->openAnswers << other;
        // The datum dialog comes up only if the command gets past the question. A cancelled save
        // counts as a failed one here, because both leave the work unsaved.
        const bool goesOn = !unsaved || choice == UiServices::SaveChoice::Discard
                            || (choice == UiServices::SaveChoice::Save && !saveFails);
        if (goesOn)
            whenModal<SelectDatumDialog>([](SelectDatumDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    }
    if (command == QLatin1String("new")
        && (!unsaved || choice == UiServices::SaveChoice::Discard
            || (choice == UiServices::SaveChoice::Save && !saveFails)))
        whenModal<SelectDatumDialog>([](SelectDatumDialog *d) { QTest::keyClick(d, Qt::Key_Return); });

    {
        // The limit holds only inside this block, so it is gone before the checks below. A
        // cancelled save needs none, since it never gets as far as writing.
        std::optional<FileSizeLimit> limit;
        if (saveFails && !saveCancelled)
            limit.emplace(8);
        if (command == QLatin1String("close"))
            w->close();
        else if (command == QLatin1String("exit"))
            trigger(QStringLiteral("FileQuit"));
        else if (command == QLatin1String("new"))
            trigger(QStringLiteral("FileNew"));
        else
            trigger(QStringLiteral("FileOpen"));
    }

    const QStringList asked = unsaved ? QStringList{QStringLiteral("Save changes to \"list.txt\"?")}
                                      : QStringList{};
    QCOMPARE(ui->saveQuestions, asked);
    // A failed or cancelled save has to stop the command just as Cancel does, or the unsaved work
    // would be replaced after all.
    const bool stopped = unsaved
                         && (choice == UiServices::SaveChoice::Cancel
                             || (choice == UiServices::SaveChoice::Save && saveFails));
    if (saveFails && !saveCancelled) {
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY2(ui->messages[0].contains(QStringLiteral("could not be saved")), qPrintable(ui->messages[0]));
    }
    // The file must hold the opened row, 5 / 6 in zone 31, and also the typed one, -70 / -33 in
    // zone -19, where the minus sign stands for the south. The typed latitude was still in its
    // editor when the command began.
    if (unsaved && choice == UiServices::SaveChoice::Save && !saveFails) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.startsWith("Longitude\tLatitude\tUTM Zone\tEastings\tNorthings\n5\t6\t31\t")
                     && text.contains("\n-70\t-33\t-19\t"),
                 text.constData());
    } else {
        // This also covers the failed save: not even the beginning of a file may be left under the
        // chosen name.
        QVERIFY(!QFile::exists(target));
    }
    const bool closing = command == QLatin1String("close") || command == QLatin1String("exit");
    if (stopped) {
        // Nothing changed: the table, the window, the state.
        QVERIFY(w->isVisible());
        QVERIFY2(snapshot(*w) == before, difference(snapshot(*w), before));
        QVERIFY(w->isWindowModified());
    } else if (closing) {
        QVERIFY(!w->isVisible());
    } else {
        QCOMPARE(w->Listbox1->rowCount(), 1);
        QCOMPARE(w->Listbox1->cell(0, 1),
                 command == QLatin1String("open") ? QStringLiteral("7") : QString());
    }
}

void TestUndo::importAsksForParsedTable()
{
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));  // not the import's business
    const QString first = writeFile(QStringLiteral("first.csv"), "id,lon,lat\na,-70,-33\n");
    importTable(first);
    QCOMPARE(ui->saveQuestions, QStringList());
    const Snapshot imported = snapshot(*w);

    // Cancel: the first import stays, and no window opens.
    ui->saveChoices << UiServices::SaveChoice::Cancel;
    // No path is queued for this call, because the command has to stop at the question, before it
    // asks for a file.
    trigger(QStringLiteral("FileImportDataTable"));
    QCOMPARE(ui->saveQuestions, QStringList{QStringLiteral("Save changes to \"first.csv\"?")});
    QVERIFY2(snapshot(*w) == imported, difference(snapshot(*w), imported));

    // Save writes the Parsed File table whole, then the new import comes in.
    const QString out = dir->filePath(QStringLiteral("parsed.txt"));
    ui->saveChoices << UiServices::SaveChoice::Save;
    ui->saveAnswers << out;
    w->TabPanel1->setCurrentIndex(0);  // the shown tab does not decide which table is saved
    importTable(writeFile(QStringLiteral("second.csv"), "id,lon,lat\nb,10,20\n"));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().contains("a\t-70\t-33"), "the first import was saved");
    QVERIFY(rowsOf(*w->Listbox2).back().contains(QStringLiteral("b")));

    // The entry table's work is asked about at close, after the import's.
    ui->saveChoices << UiServices::SaveChoice::Discard << UiServices::SaveChoice::Cancel;
    // The second answer, Cancel, keeps the window open although the first question was answered
    // with Discard.
    QVERIFY(!w->close());
    // The first two questions were the ones about first.csv, once cancelled and once saved, so the
    // questions asked at close start at index 2.
    QCOMPARE(ui->saveQuestions.mid(2), (QStringList{QStringLiteral("Save changes to \"Untitled\"?"),
                                                    QStringLiteral("Save changes to \"second.csv\"?")}));
}

void TestUndo::undoBackToSavedIsNotUnsaved()
{
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    leaveEditor(*w);
    ui->saveAnswers << dir->filePath(QStringLiteral("a.txt"));
    trigger(QStringLiteral("FileSaveTable"));
    QVERIFY(!w->isWindowModified());
    // Even an empty row counts as unsaved work. Undoing it leads back to the step at which the
    // table was saved, and the window is unmodified again.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    leaveEditor(*w);
    QVERIFY(w->isWindowModified());
    w->undoStack->undo();
    QVERIFY(!w->isWindowModified());
    QVERIFY(w->close());  // nothing to ask
    QCOMPARE(ui->saveQuestions, QStringList());
}

// A pass's step keeps the rows as they were, sharing their records with the
// table: steps after it, undone and redone across it, and a new step once it
// is undone, all leave the table as the user made it.
void TestUndo::passAndLaterStepsUndoneAndRedone()
{
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    typeGeographicRow(*w, QStringLiteral("12.5"), QStringLiteral("55.7"));
    leaveEditor(*w);
    fillRows(3000);
    // A row the pass leaves as it is, its box cleared: the record keeps
    // check bytes, which a tick later changes where they are.
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    leaveEditor(*w);
    // Two typed rows, 3000 pasted ones and this one make 3003, so its index is 3002. It has no
    // coordinates for the pass to convert.
    const int kept = w->Listbox1->rowCount() - 1;
    w->Listbox1->setFocus();
    w->Listbox1->setCurrentIndex(w->Listbox1->model()->index(kept, 0));
    QTest::keyClick(w->Listbox1, Qt::Key_Space);
    QVERIFY(!w->Listbox1->cellCheck(kept, 0));
    // Ends with five states: before the pass, after it, the box ticked, a latitude edited, a row
    // added. Four undoable steps lie between them.
    std::vector<Snapshot> states{snapshot(*w)};
    w->PopupMenu1->setCurrentIndex(2);  // the pass
    states.push_back(snapshot(*w));
    // Its box, in the record the table and the step share.
    w->Listbox1->setFocus();
    w->Listbox1->setCurrentIndex(w->Listbox1->model()->index(kept, 0));
    QTest::keyClick(w->Listbox1, Qt::Key_Space);
    // states[0] has this box cleared. If the tick stayed in the shared record, undoing the pass
    // would bring the row back with its box set.
    QVERIFY(w->Listbox1->cellCheck(kept, 0));
    states.push_back(snapshot(*w));
    w->Listbox1->editCell(1, 2);
    type(*w, QStringLiteral("-12.25"));
    leaveEditor(*w);
    states.push_back(snapshot(*w));
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    leaveEditor(*w);
    states.push_back(snapshot(*w));

    // Starts at 3, the state before the last step. The counter is an int because an unsigned one
    // could never fall below zero and end the loop.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        trigger(QStringLiteral("EditUndo"));
        QVERIFY2(snapshot(*w) == states[std::size_t(i)], difference(snapshot(*w), states[std::size_t(i)]));
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        trigger(QStringLiteral("EditRedo"));
        QVERIFY2(snapshot(*w) == states[i], difference(snapshot(*w), states[i]));
    }
    // Goes back without looking at the states between; they were checked above, and only the start
    // is needed for the edit that follows.
    for (int i = int(states.size()) - 2; i >= 0; --i)
        trigger(QStringLiteral("EditUndo"));
    QVERIFY2(snapshot(*w) == states[0], difference(snapshot(*w), states[0]));

    // Edited again once the pass is undone: the new cells and the old ones.
    w->Listbox1->editCell(0, 2);
    type(*w, QStringLiteral("-71.5"));
    // A new step after an undo drops the steps that could have been redone, the pass among them.
    // The rows they shared with the table must survive that.
    leaveEditor(*w);
    const Snapshot edited = snapshot(*w);
    QVERIFY(!(edited == states[0]));
    // Index 3 of the snapshot row is cell column 2, since the box text comes first.
    QCOMPARE(w->Listbox1->cell(1, 2), states[0].entry[1][3]);  // row 2 as before the pass
    trigger(QStringLiteral("EditUndo"));
    QVERIFY2(snapshot(*w) == states[0], difference(snapshot(*w), states[0]));
    trigger(QStringLiteral("EditRedo"));
    QVERIFY2(snapshot(*w) == edited, difference(snapshot(*w), edited));
}

void TestUndo::recoveryCopyFollowsUnsavedWork()
{
    const QString copy = w->recoveryFile(Window1::TableId::Entry);
    QVERIFY(copy.startsWith(recoveryFolder()));
    // A short interval, so that the timer writes the copy soon and the test need not wait for the
    // usual one.
    w->recoveryTimer->setInterval(20);
    typeGeographicRow(*w, QStringLiteral("-70"), QStringLiteral("-33"));
    QTRY_VERIFY(QFile::exists(copy));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The fields are the box, the row number, the longitude, the latitude and the zone. The
    // latitude's editor has not been left yet, so the copy also has to hold what is still being
    // typed.
    QVERIFY2(file.readAll().contains("1\t1\t-70\t-33\t-19\t"), "the typed row is in the copy");
    file.close();

    // A long pass writes the copy first, whatever the timer says: every row
    // as it was before the pass, in order.
    w->recoveryTimer->setInterval(60 * 60 * 1000);
    QFile::remove(copy);
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    leaveEditor(*w);
    fillRows(Window1::kPassRowsForCopy);
    QVERIFY(!QFile::exists(copy));
    // The expected lines are built before the pass changes the cells, with the same function that
    // writes rows into the copy.
    std::string rows;
    for (int row = 0; row < w->Listbox1->rowCount(); ++row)
        RecoveryWriter::appendRow(rows, w->Listbox1->tableModel(), row);
    w->PopupMenu1->setCurrentIndex(1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Skips the two header lines. If either line break is missing, indexOf() gives -1 and
    // headerEnd becomes 0, which the next check rejects.
    const qsizetype headerEnd = written.indexOf('\n', written.indexOf('\n') + 1) + 1;
    QVERIFY2(headerEnd > 0 && written.mid(headerEnd) == QByteArray::fromStdString(rows),
             "the copy holds the rows before the pass");
    // It is written by the pass's work, with the window painting: a Cancel
    // while it is written stops it and the pass, and leaves the last copy.
    QCOMPARE(ui->works.value(ui->works.size() - 1), QStringLiteral("Changing the datum"));
    // value() with index -1 gives a default instead of failing an assertion, so an empty list
    // shows up as an ordinary failed check.
    const qint64 copied = ui->workLeadIns.value(ui->workLeadIns.size() - 1);
    // The copy may report its progress in blocks, so up to 255 rows at the end can go unreported:
    // with 1000 rows, 745 to 1000 are accepted.
    QVERIFY2(copied > w->Listbox1->rowCount() - 256 && copied <= w->Listbox1->rowCount(),
             "the copy's rows move the bar ahead of the pass's");
    typeGeographicRow(*w, QStringLiteral("-71"), QStringLiteral("-34"));
    leaveEditor(*w);  // a change since the copy: another is due
    const QList<QStringList> typed = rowsOf(*w->Listbox1);
    ui->cancelAtProgress << 0;
    w->PopupMenu1->setCurrentIndex(2);
    // The menu had already moved to index 2. After the Cancel it must show the datum that the
    // points are really in, or the menu and the rows would disagree.
    QCOMPARE(w->PopupMenu1->currentIndex(), 1);
    QCOMPARE(rowsOf(*w->Listbox1), typed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll() == written, "the copy before stays as it was");
    file.close();
    // Keeps the first two parts of the copy's name between dashes and lets the rest vary, so the
    // list holds this run's copy and also a temporary file left next to it under the same
    // beginning.
    const QString ours = QFileInfo(copy).fileName().section(QLatin1Char('-'), 0, 1) + "-*";
    QCOMPARE(QDir(recoveryFolder()).entryList({ours}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(copy).fileName()});
    // The next pass writes the copy it could not.
    w->PopupMenu1->setCurrentIndex(2);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().contains("\t-71\t-34\t"), "the typed row is in the copy");
    file.close();
    // A copy that cannot be written (a file size limit) stops nothing: the
    // pass runs, the last copy stays as it was, and no temporary file is left.
    typeGeographicRow(*w, QStringLiteral("-72"), QStringLiteral("-35"));
    leaveEditor(*w);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray last = file.readAll();
    file.close();
    const QList<QStringList> beforeLimited = rowsOf(*w->Listbox1);
    {
        const FileSizeLimit limit(8);
        // If the limit did not take hold, the copy would simply be written and the checks below
        // would test nothing.
        QVERIFY(limit.set());
        w->PopupMenu1->setCurrentIndex(0);
    }
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QVERIFY2(ui->workLeadIns.value(ui->workLeadIns.size() - 1) > 0, "the copy was begun");
    // The recovery copy is only a precaution, so failing to write it must not keep the user from
    // changing the datum.
    QVERIFY2(rowsOf(*w->Listbox1) != beforeLimited, "the pass ran");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll() == last, "the last copy stays as it was");
    file.close();
    QCOMPARE(QDir(recoveryFolder()).entryList({ours}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(copy).fileName()});
    // Outside a pass too; and the copy the disk refused is written at the
    // next try, though nothing changed since.
    typeGeographicRow(*w, QStringLiteral("-73"), QStringLiteral("-36"));
    leaveEditor(*w);
    {
        const FileSizeLimit limit(8);
        QVERIFY(limit.set());
        // Called directly, because the timer is still set to an hour.
        w->writeRecoveryCopies(true);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll() == last, "the last copy stays as it was");
    file.close();
    // Nothing was typed between the two calls. A refused copy must therefore not be marked as
    // written, or this call would find nothing to do and the last row would stay out of the copy.
    w->writeRecoveryCopies(true);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().contains("\t-73\t-36\t"), "the refused copy is written again");
    file.close();

    // Saved: the copy goes, and the user's file is the only one written.
    const QString saved = dir->filePath(QStringLiteral("mine.txt"));
    ui->saveAnswers << saved;
    trigger(QStringLiteral("FileSaveTable"));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.txt")});

    // Discarded at close: the copy goes too.
    w->recoveryTimer->setInterval(20);
    QTest::mouseClick(w->PushButton1, Qt::LeftButton);
    type(*w, QStringLiteral("3"));
    QTRY_VERIFY(QFile::exists(copy));
    ui->saveChoices << UiServices::SaveChoice::Discard;
    QVERIFY(w->close());
    QVERIFY(!QFile::exists(copy));
}

// A row of the copy is one line of tab-separated cells whatever they hold:
// tabs, line breaks and backslashes come back from it as they were.
void TestUndo::recoveryRowsReadBackAsTheyWere()
{
    // The cells hold the characters that would break a line apart, and text that only looks
    // escaped: a backslash followed by the letter t must not come back as a tab. The empty cell
    // has to keep its place between its neighbours.
    const std::vector<std::string> cells = {"plain -70.5", "a\tb", "two\nlines", "cr\r",
                                            "back\\slash \\t", "", "\\", "\t\n\r\\ all", "é°"};
    ListboxModel table;
    table.setColumns(int(cells.size()));
    table.appendRow();
    for (std::size_t c = 0; c < cells.size(); ++c)
        table.setCellUtf8(0, int(c), cells[c]);
    table.setCellCheck(0, 0, true);
    std::string line;
    RecoveryWriter::appendRow(line, table, 0);
    QVERIFY(line.ends_with('\n'));
    line.pop_back();
    // With the final line break taken off, another one would split the row in two when the copy is
    // read line by line.
    QVERIFY(line.find_first_of("\n\r") == std::string::npos);
    const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
    // Nine cells and the box in front make ten fields. A tab left as it is inside a cell would add
    // an eleventh.
    QCOMPARE(fields.size(), qsizetype(cells.size() + 1));
    QCOMPARE(fields[0], QStringLiteral("1"));
    for (std::size_t c = 0; c < cells.size(); ++c)
        QCOMPARE(RecoveryWriter::unescaped(fields[qsizetype(c + 1)].toStdString()), cells[c]);
}

void TestUndo::recoveryRestoredAfterKill()
{
    // A child run of this program with typed points, killed without warning.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its own scratch folder, which a killed run cannot remove, goes with ours.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), dir->path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-with-unsaved-points")});
    QVERIFY(child.waitForStarted());
    QByteArray out;
    // The word may arrive in pieces, so the output is collected. The wait also ends when the child
    // gives up and exits, and the check below then fails with what it printed.
    while (!out.contains("ready") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    QVERIFY2(out.contains("ready"), out.constData());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // SIGKILL cannot be caught, so the child had no chance to save or tidy up: what is in the
    // folder was written while it was still running.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QDir(recoveryFolder()).entryList({QStringLiteral("recovery-*.tsv")}).isEmpty());

    // The next start offers the points back.
    m_app.reset();
    // Queued before the start, since the question comes while Event_Open() runs.
    ui->questionAnswers << true;
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    w = &m_app->window();
    QCOMPARE(ui->questions, QStringList{restoreQuestion});
    QCOMPARE(w->Listbox1->rowCount(), 2);
    QCOMPARE(rowsOf(*w->Listbox1)[0].mid(0, 5),
             (QStringList{QStringLiteral("[x]"), QStringLiteral("1"), QStringLiteral("-70"),
                          QStringLiteral("-33"), QStringLiteral("-19")}));
    // The second row's box was cleared in the child just before its copies were written, so it
    // shows that the boxes are restored as well as the cells.
    QCOMPARE(rowsOf(*w->Listbox1)[1].mid(0, 4),
             (QStringList{QStringLiteral("[ ]"), QStringLiteral("2"), QStringLiteral("12.5"),
                          QStringLiteral("55.7")}));
    QCOMPARE(w->PopupMenu1->currentIndex(), 2);  // the datum the points were in
    QCOMPARE(Korvane::a, 6378206.4);
    QCOMPARE(Korvane::npts, 2);
    QVERIFY(w->isWindowModified());
    // The tab separates the fields of the copy, so this cell comes back whole only if it was
    // escaped on writing and unescaped on reading.
    QCOMPARE(w->Listbox2->cell(0, 2), QStringLiteral("tab\there"));
    // The old copies are gone; this run keeps its own until the work is saved.
    const QStringList copies = QDir(recoveryFolder()).entryList({QStringLiteral("recovery-*.tsv")});
    // One copy for each table. Both names hold this process's number and not the child's, so the
    // restored work is covered again if this run is killed too.
    QCOMPARE(copies.size(), 2);
    for (const QString &name : copies)
        QVERIFY(name.contains(QString::number(QCoreApplication::applicationPid())));

    // Asked no more at the next start once given up.
    ui->saveChoices << UiServices::SaveChoice::Discard << UiServices::SaveChoice::Discard;
    QVERIFY(w->close());
    m_app.reset();
    m_app = std::make_unique<App>();
    m_app->Event_Open();
    w = &m_app->window();
    // The list still holds the question from the first restart, so a size of 1 means that this
    // start asked nothing.
    QCOMPARE(ui->questions.size(), 1);
}

// The killed run: points typed into both tables, the copies written, then it
// waits to be killed.
static int childWithUnsavedPoints()
{
    // Declared before the App, so that it is there for questions at the start and outlives the
    // App.
    ScriptedUiServices ui;
    App app;
    app.Event_Open();
    Window1 &w = app.window();
    w.recoveryTimer->setInterval(20);
    // Chosen while the table is still empty. Chosen after the typing, it would convert the points,
    // and the parent would not find the coordinates it expects.
    w.PopupMenu1->setCurrentIndex(2);
    typeGeographicRow(w, QStringLiteral("-70"), QStringLiteral("-33"));
    typeGeographicRow(w, QStringLiteral("12.5"), QStringLiteral("55.7"));
    w.Listbox1->commitCellEditor();
    Listbox &parsed = *w.Listbox2;
    parsed.addRow();
    parsed.setCell(0, 2, QStringLiteral("tab\there"));
    w.Listbox2->setFocus();
    parsed.setCurrentIndex(parsed.model()->index(0, 0));
    QTest::keyClick(&parsed, Qt::Key_Space);  // a change of the Parsed File table
    w.Listbox1->setFocus();
    w.Listbox1->setCurrentIndex(w.Listbox1->model()->index(1, 0));
    QTest::keyClick(w.Listbox1, Qt::Key_Space);
    QElapsedTimer waited;
    waited.start();
    while (!(QFile::exists(w.recoveryFile(Window1::TableId::Entry))
             && QFile::exists(w.recoveryFile(Window1::TableId::Parsed)))) {
        // Shorter than the 60 seconds that the parent waits for output, so a child whose copies
        // never appear ends by itself and the parent's test fails at once.
        if (waited.elapsed() > 20000)
            return 1;
        // Runs the event loop while waiting. A plain sleep would hold up the timer that writes the
        // copies, and the loop would never end well.
        QTest::qWait(10);
    }
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would wait for a word that is
    // still inside this process.
    std::fflush(stdout);
    return QApplication::exec();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Decided before Qt Test sees the arguments, because it would reject this one as unknown.
    if (argc > 1 && qstrcmp(argv[1], "--child-with-unsaved-points") == 0)
        return childWithUnsavedPoints();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestUndo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_undo.moc"
