// The About window: its design, its text, one instance at a time, and closing
// by a click on its surface.
#include "App.h"
#include "Window1.h"
#include "MenuBar.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void designValues();
    void descriptionParagraphs_data();
    void descriptionParagraphs();
    void textIsReadOnlyButScrolls();
    void menuShowsTheOneInstanceAndRecreatesItAfterClose();
    void pressOnSurfaceCloses_data();
    void pressOnSurfaceCloses();
};

namespace {
// A closed window is deleted through a posted event, which would otherwise wait for the event
// loop. Naming the event type delivers it at once; the null receiver means for every object.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A user's larger desktop font, which makes the description longer than its area.
class LargeFont {
public:
    // Starts from a copy of the current font, so only the size changes. Widgets must be created
    // after this to be laid out with it.
    LargeFont()
    {
        QFont font = m_saved;
        font.setPointSize(16);
        QApplication::setFont(font);
    }
    // Runs even when a failed QVERIFY leaves the test early, so the tests after it get the old
    // font back.
    ~LargeFont() { QApplication::setFont(m_saved); }

private:
    // Initialised before the constructor's body runs, so it holds the font from before the change.
    QFont m_saved = QApplication::font();
};
} // namespace

void TestAbout::designValues()
{
    App app;
    app.window().move(200, 150);  // room to centre it without leaving the screen
    app.Event_Open();
    About *about = app.about();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));

    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    // Size, minimum and maximum are the same, so the window cannot be resized.
    QCOMPARE(about->size(), QSize(842, 479));
    QCOMPARE(about->minimumSize(), QSize(842, 479));
    QCOMPARE(about->maximumSize(), QSize(842, 479));
    const Qt::WindowFlags flags = about->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Over its parent.
    const QPoint offset = about->geometry().center() - app.window().geometry().center();
    // Centres are whole pixels, so rounding may shift them a little: an offset of (1,-1) adds up
    // to 2 and passes, (2,1) gives 3 and fails.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("off by %1,%2")
                                                           .arg(offset.x()).arg(offset.y())));

    // The margins follow from these: 20 + 802 leaves 20 of the width of 842, and 101 + 358 leaves
    // 20 of the height of 479. Label2 ends at 36 + 53 = 89, so a strip 12 pixels high stays free
    // above the text; pressOnSurfaceCloses clicks in it.
    QCOMPARE(about->Label1->geometry(), QRect(20, 7, 802, 29));
    QCOMPARE(about->Label2->geometry(), QRect(20, 36, 802, 53));
    QCOMPARE(about->TextArea1->geometry(), QRect(20, 101, 802, 358));
    QCOMPARE(about->Label1->text(), QStringLiteral("Korvane"));
    QVERIFY(about->Label1->font().bold());
    QCOMPARE(about->Label1->font().pointSize(), 18);
    QCOMPARE(about->Label1->alignment(), Qt::AlignCenter);
    // split keeps empty parts, so the blank middle line counts as one of the three. The last line
    // need only hold something.
    const QStringList version = about->Label2->text().split(QLatin1Char('\n'));
    QCOMPARE(version.size(), 3);
    QCOMPARE(version[0], QStringLiteral("v. 1.5.1"));
    QCOMPARE(version[1], QString());
    QVERIFY(!version[2].isEmpty());
    QCOMPARE(about->Label2->alignment(), Qt::AlignCenter);
}

void TestAbout::descriptionParagraphs_data()
{
    // The index counts from 0, the row names from 1. Paragraphs 5 and 6 have no row:
    // descriptionParagraphs looks for a few phrases in them instead.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // Word for word, slips included.
    QTest::addRow("1 what it does") << 0 << QStringLiteral(
        "This program converts a list of longitude-latitude values to UTM coordinates and vice "
        "versa. It can read a tab separated text file containing a lists of values, or you can "
        "enter one or more values in the program by hand. Several different datums are "
        "supported.");
    QTest::addRow("2 file headers") << 1 << QStringLiteral(
        "Text files should have a one line header; for geographic coordinates it should read: "
        "\"Longitude<tab>Latitude\". For UTM coordinates, it should read either "
        "\"Zone<tab>Eastings<tab>Northings\" or just \"Eastings<tab>Northings\". In the latter "
        "case, you will be asked to supply the zone for all the measurements.");
    QTest::addRow("3 import") << 2 << QStringLiteral(
        "Alternatively, you can chose File>Import Data Table to import an enter column oriented "
        "text file. Korvane will read and parse all columns and ask you want columns the "
        "Latitude and Longitude (or UTM information) are in. The entire data table with new "
        "columns for the calculated values will be displayed in the Parsed Text tab.");
    QTest::addRow("4 editing and zones") << 3 << QStringLiteral(
        "Once data have been entered, they may be edited in the program. Additionally, you can "
        "recalculate UTM values to give their coordinate in a single UTM zone, even if they "
        "really lie in separate zones. The UTM zones panel displays a map of the the globe "
        "showing the distribution of UTM zones.");
    QTest::addRow("7 disclaimer") << 6 << QStringLiteral(
        "DISCLAIMER: The author is not responsible for any damages arising, direclty or "
        "indirectly, from the use of this program. Use this program at your own risk. The "
        "program may not be sold or offered as an incentive for any commercial purchase or "
        "activity.");
}

void TestAbout::descriptionParagraphs()
{
    QFETCH(int, index);
    QFETCH(QString, text);

    const QString description = About::description();
    // CR LF breaks only, and exactly one empty line between paragraphs.
    QCOMPARE(description.count(QLatin1Char('\n')), description.count(QStringLiteral("\r\n")));
    const QStringList paragraphs = description.split(QStringLiteral("\r\n\r\n"));
    // Checked before any indexing: a failure returns here, so indexes up to 6 are valid below.
    QCOMPARE(paragraphs.size(), 7);
    QCOMPARE(paragraphs[index], text);
    QVERIFY(paragraphs[4].contains(QStringLiteral("USGS Professional Paper 1395 (1987)")));
    QVERIFY(paragraphs[5].contains(QStringLiteral("Natural Earth")));
    QVERIFY(paragraphs[5].contains(QStringLiteral("public domain")));

    // Shown as seven paragraphs, the CR LF pairs not doubling the breaks.
    About about;
    // toPlainText() breaks lines with a bare LF, so equal lists also mean that no paragraph has a
    // line break inside it.
    QCOMPARE(about.TextArea1->toPlainText().split(QStringLiteral("\n\n")), paragraphs);
}

void TestAbout::textIsReadOnlyButScrolls()
{
    // Declared before the window, so the font is in force when the window is built and is restored
    // only after it is gone.
    LargeFont font;
    About about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTextEdit *text = about.TextArea1;
    const QString before = text->toPlainText();
    // The viewport, not the text edit around it, receives mouse events. Typing tries insertion and
    // Delete tries removal; neither may change the text.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClicks(text, QStringLiteral("xyz"));
    QTest::keyClick(text, Qt::Key_Delete);
    QCOMPARE(text->toPlainText(), before);

    QScrollBar *bar = text->verticalScrollBar();
    // Needs the large font: a text that fits its area would have no range to scroll.
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(text, Qt::Key_PageDown);
    QVERIFY(bar->value() > 0);
}

void TestAbout::menuShowsTheOneInstanceAndRecreatesItAfterClose()
{
    LargeFont font;
    App app;
    app.Event_Open();
    QAction *item = app.menuBar1()->item(QStringLiteral("WindowAbout"));
    // A QPointer turns null when the window is deleted, where a plain pointer would dangle.
    QPointer<About> first = app.about();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // Marks this instance: the position must survive the second trigger. The range has to reach
    // 40, since setValue clamps to it.
    first->TextArea1->verticalScrollBar()->setValue(40);

    item->trigger();
    QCOMPARE(app.about(), first.data());
    // Counts the windows themselves, as a second one could exist while about() still returned the
    // first.
    QCOMPARE(app.window().findChildren<About *>().size(), 1);
    QCOMPARE(first->TextArea1->verticalScrollBar()->value(), 40);

    first->close();
    flushDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(app.about(), nullptr);

    item->trigger();
    About *second = app.about();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    // Back at the top, not at 40, so this is a new window. Comparing addresses would prove
    // nothing, as a new object may reuse the freed one's.
    QCOMPARE(second->TextArea1->verticalScrollBar()->value(), 0);
    QCOMPARE(app.window().findChildren<About *>().size(), 1);
}

void TestAbout::pressOnSurfaceCloses_data()
{
    QTest::addColumn<QString>("where");
    // Whether the press should close the window: bare surface does, a press on the label or in the
    // text does not.
    QTest::addColumn<bool>("closes");
    QTest::addRow("top left corner") << "corner" << true;
    QTest::addRow("between the labels and the text") << "gap" << true;
    QTest::addRow("on the name label") << "label" << false;
    QTest::addRow("into the text") << "text" << false;
}

void TestAbout::pressOnSurfaceCloses()
{
    QFETCH(QString, where);
    QFETCH(bool, closes);

    App app;
    app.Event_Open();
    QPointer<About> about = app.about();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // (5,5) lies left of and above every child, which start at x = 20 and y = 7. (421,95) lies in
    // the free strip between y = 89 and 101.
    if (where == QLatin1String("corner"))
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));
    else if (where == QLatin1String("gap"))
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(421, 95));
    else if (where == QLatin1String("label"))
        QTest::mouseClick(about->Label1, Qt::LeftButton, {}, about->Label1->rect().center());
    else
        QTest::mouseClick(about->TextArea1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    // Without this a closed window would still exist at the checks below, and the closing rows
    // would fail.
    flushDeletes();

    QCOMPARE(about.isNull(), closes);
    QCOMPARE(app.about() == nullptr, closes);
    // A window that was hidden but not deleted would pass both comparisons above.
    if (!closes)
        QVERIFY(about->isVisible());
}

// Supplies main() with the application object that widgets need, and runs the slots of the class.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
