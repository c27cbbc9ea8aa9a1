// The Qt side of the UI services, used as a user would: where message boxes
// open, what the file dialogs offer and where they start, the ending the save
// dialog adds; and where data files are found.
#include "ModalHelper.h"
#include "DataFiles.h"
#include "UiServices.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Drives real dialogs: each test registers what the user will do, then makes the blocking call.
// The tests share the stored "dialogs/folder" setting, which init() clears.
class TestUiServices : public QObject {
    Q_OBJECT
private slots:
    void init();
    void messageBoxCentredOverItsWindow_data();
    void messageBoxCentredOverItsWindow();
    void saveDialogAddsTheTextEnding_data();
    void saveDialogAddsTheTextEnding();
    void dialogsStartInTheFolderUsedLast();
    void dataFilesFoundBesideTheProgram();

private:
    // Lists only two endings, the first of which is the one added to a bare name. The table
    // endings seen in the tests below come from the services, not from here.
    const FileType text{QStringLiteral("text/plain"),
                        {QStringLiteral(".txt"), QStringLiteral(".asc")},
                        {}, {}, {}, {}};
    QtUiServices qt;
};

namespace {
// A failed QVERIFY here records the failure but returns only from this helper, not from the test
// that called it.
void activate(QWidget &window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The object name belongs to Qt's own file dialog; a dialog without such a child gives null.
QLineEdit *nameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Types `name` into the file dialog's name field and presses Return.
void typeName(QFileDialog *dialog, const QString &name)
{
    QLineEdit *field = nameField(dialog);
    // The keys must replace the proposed name, not add to it.
    field->selectAll();
    QTest::keyClicks(field, name);
    // The completer's list of matching names, as a user dismisses it.
    if (QCompleter *completer = field->completer(); completer && completer->popup()->isVisible())
        completer->popup()->hide();
    QTest::keyClick(field, Qt::Key_Return);
}
} // namespace

void TestUiServices::init()
{
    // Runs before every test and every data row, so a folder remembered by one cannot decide where
    // the next one's dialog opens.
    QSettings().clear();
}

void TestUiServices::messageBoxCentredOverItsWindow_data()
{
    QTest::addColumn<QString>("active");
    QTest::addRow("main window active") << "main";
    QTest::addRow("from a modal dialog") << "dialog";
    QTest::addRow("floating tool window active") << "tool";
    QTest::addRow("no window of ours active") << "none";
}

void TestUiServices::messageBoxCentredOverItsWindow()
{
    QFETCH(QString, active);

    QMainWindow main;
    // The three windows have clearly different centres, about (389, 309) here, (699, 549) for the
    // tool window and (429, 369) for the dialog, so a box centred over the wrong one is noticed.
    main.setGeometry(40, 60, 700, 500);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    activate(main);

    QWidget tool(&main, Qt::Tool);
    tool.setGeometry(600, 500, 200, 100);
    QDialog dialog(&main);
    dialog.setGeometry(300, 300, 260, 140);

    // Only the modal dialog becomes the owner. An active tool window, or no active window, still
    // leaves the box to the main window.
    QWidget *owner = &main;
    QPointer<QWidget> parent;
    QPoint boxCentre;
    // Registered before the call that opens the box, since message() returns only after the box is
    // closed. Parent and position are read while it is still open.
    whenModal<QMessageBox>([&](QMessageBox *box) {
        parent = box->parentWidget();
        boxCentre = box->geometry().center();
        QTest::keyClick(box, Qt::Key_Return);
    });
    if (active == QLatin1String("dialog")) {
        owner = &dialog;
        // The message has to come from inside the dialog's own event loop, so it is sent from this
        // callback while exec() runs; accept() then lets exec() return.
        whenModal<QDialog>([&](QDialog *d) {
            qt.message(QStringLiteral("From the dialog"));
            d->accept();
        });
        dialog.exec();
    } else {
        if (active == QLatin1String("tool")) {
            tool.show();
            activate(tool);
        } else if (active == QLatin1String("none")) {
            main.clearFocus();
            QApplication::setActiveWindow(nullptr);
            // Makes sure the case is real: with a window still active, the row would only repeat
            // the first one.
            QCOMPARE(QApplication::activeWindow(), nullptr);
        }
        qt.message(QStringLiteral("A message"));
    }
    QCOMPARE(parent.data(), owner);
    // Both rectangles are in screen coordinates. Two pixels in all are allowed, because halving
    // odd sizes rounds.
    const QPoint offset = boxCentre - owner->geometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

void TestUiServices::saveDialogAddsTheTextEnding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addRow("no ending") << "points" << "points.txt";
    QTest::addRow("a text ending") << "points.asc" << "points.asc";
    // Not among the type's own endings, yet kept: the result must not become points.csv.txt.
    QTest::addRow("a table ending") << "points.csv" << "points.csv";
    QTest::addRow("name with a blank") << "Korvane conversion" << "Korvane conversion.txt";
}

void TestUiServices::saveDialogAddsTheTextEnding()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    // Sends the dialog to the temporary folder, so the bare name typed below resolves there.
    QSettings().setValue(QStringLiteral("dialogs/folder"), dir.path());

    QString proposed;
    whenModal<QFileDialog>([&](QFileDialog *d) {
        // Read before typing overwrites it; the proposal carries no ending, which is added only to
        // the result.
        proposed = nameField(d)->text();
        typeName(d, typed);
    });
    const QString path = qt.saveFile(text, QStringLiteral("Korvane conversion"));
    QCOMPARE(proposed, QStringLiteral("Korvane conversion"));
    QCOMPARE(path, QDir(dir.path()).filePath(saved));
}

void TestUiServices::dialogsStartInTheFolderUsedLast()
{
    QTemporaryDir first, second;
    // The file is created up front, because the open dialog later picks it by name.
    QFile list(QDir(second.path()).filePath(QStringLiteral("list.tsv")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.close();
    QSettings().setValue(QStringLiteral("dialogs/folder"), first.path());

    // Saved into the second folder: the open dialog starts there next.
    QString startedIn;
    QStringList filters;
    whenModal<QFileDialog>([&](QFileDialog *d) {
        startedIn = d->directory().absolutePath();
        // The bare name typed next is taken relative to this folder, so the result lies in the
        // second folder although the dialog started in the first.
        d->setDirectory(second.path());  // the user goes to another folder
        typeName(d, QStringLiteral("out"));
    });
    QCOMPARE(qt.saveFile(text, QStringLiteral("Korvane conversion")),
             QDir(second.path()).filePath(QStringLiteral("out.txt")));
    QCOMPARE(startedIn, QDir(first.path()).absolutePath());

    whenModal<QFileDialog>([&](QFileDialog *d) {
        startedIn = d->directory().absolutePath();
        filters = d->nameFilters();
        typeName(d, QStringLiteral("list.tsv"));
    });
    QCOMPARE(qt.openFile(text), list.fileName());
    // Saving and opening share one remembered folder: it moved with the file chosen, not with the
    // folder the dialog opened in.
    QCOMPARE(startedIn, QDir(second.path()).absolutePath());
    // The type's own endings come first, then the table endings that the services add.
    QCOMPARE(filters, (QStringList{QStringLiteral("text/plain (*.txt *.asc *.tsv *.csv *.dat *.xyz)"),
                                   QStringLiteral("All files (*)")}));

    // A cancelled dialog leaves the folder as it was.
    QSettings().setValue(QStringLiteral("dialogs/folder"), first.path());
    whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    QCOMPARE(qt.openFile(text), QString());
    QCOMPARE(QSettings().value(QStringLiteral("dialogs/folder")).toString(), first.path());
}

// The process id in the name keeps the test file apart from real data files and from those of
// another run at the same time.
void TestUiServices::dataFilesFoundBesideTheProgram()
{
    // A build tree keeps the file beside the executable; an installed tree in
    // ../share/korvane; beside the executable wins.
    const QString name = QStringLiteral("korvane-data-%1.png").arg(QCoreApplication::applicationPid());
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString shareFolder = bin.absoluteFilePath(QStringLiteral("../share/korvane"));
    // Must be asked before mkpath() creates the folder: the cleanup removes the whole share tree
    // only if this test made it.
    const bool madeShare = !QDir(bin.absoluteFilePath(QStringLiteral("../share"))).exists();
    QVERIFY(QDir().mkpath(shareFolder));
    // The lookup returns paths without "..", so the expected one is cleaned in the same way.
    const QString installed = QDir::cleanPath(shareFolder + QLatin1Char('/') + name);
    const QString beside = bin.absoluteFilePath(name);
    auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };

    QCOMPARE(dataFilePath(name), QString());
    // The installed copy comes first and stays in place when the second is made, which shows that
    // the one beside the program wins and not merely the only one.
    QVERIFY(touch(installed));
    QCOMPARE(dataFilePath(name), installed);
    QVERIFY(touch(beside));
    QCOMPARE(dataFilePath(name), beside);

    QFile::remove(beside);
    QFile::remove(installed);
    if (madeShare)
        QDir(bin.absoluteFilePath(QStringLiteral("../share"))).removeRecursively();
    QCOMPARE(dataFilePath(name), QString());
    // At least two, not exactly: a build with KORVANE_DATA_DIR set can add a third folder.
    QVERIFY(dataFileFolders().size() >= 2);
}

QTEST_MAIN(TestUiServices)
#include "tst_ui_services.moc"
