// File > Open and paste under a memory limit: a list that would not fit is
// refused before anything changes, and running out of memory halfway puts
// everything back. Each case runs in a child process of this program, whose
// address space is limited (RLIMIT_AS) once its window is up.
#include "Korvane.h"
#include "Listbox.h"
#include "MemoryBudget.h"
#include "MenuBar1.h"
#include "ScriptedUiServices.h"
#include "DatumAnswerer.h"
#include "Window1.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string tableText(const Listbox &table)
{
    std::string text;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < 6; ++c) {
            text += table.tableModel().cellUtf8(r, c);
            text += '\t';
        }
        text += '\n';
    }
    return text;
}

// The child: a window with a small list open, then the limit, then the
// command. Prints what it saw; exits 0 when everything is as before.
int child(const QString &mode, const QString &small, const QString &big)
{
    ScriptedUiServices ui;
    DatumAnswerer answerer;
    qApp->installEventFilter(&answerer);
    Window1 window(createMenuBar1());
    window.show();
    if (!window.openCoordinateList(small))
        return 10;
    const std::string before = tableText(*window.Listbox1);
    const Korvane::State state = Korvane::saveState();
    const QString title = window.windowTitle();
    ui.messages.clear();

    QString pasted;
    if (mode == u"paste") {
        QFile file(big);
        if (!file.open(QIODevice::ReadOnly))
            return 12;
        // Half the list: its text fits, its rows do not.
        pasted = QString::fromLatin1(file.read(file.size() / 2));
    }
    // As if nobody could tell how much memory there is: the command runs
    // into the limit instead of being refused.
    if (mode == u"no-estimate")
        MemoryBudget::setUnknown(true);

    // Enough room for what the window does anyway, far too little for the
    // big list.
    rlimit limit{};
    char line[256];
    unsigned long long vmKb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmSize:", 7) == 0)
                vmKb = std::strtoull(line + 7, nullptr, 10);
        }
        std::fclose(status);
    }
    limit.rlim_cur = limit.rlim_max = (vmKb + 160 * 1024) * 1024;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 11;

    bool done = false;
    if (mode == u"paste") {
        window.Listbox1_Paste(pasted);
        done = true;
    } else {
        done = window.openCoordinateList(big);
    }
    std::printf("%s\n", qPrintable(ui.messages.join(u'|')));
    std::fflush(stdout);
    if (done && mode != u"paste")
        return 20;
    if (tableText(*window.Listbox1) != before)
        return 21;
    if (!(Korvane::saveState() == state))
        return 22;
    if (window.windowTitle() != title)
        return 23;
    return ui.messages.size() == 1 ? 0 : 24;
}

} // namespace

class TestMemoryLimit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("The sanitizers reserve the address space that the limit counts: make test runs "
              "this test again in a plain build");
#endif
        QVERIFY(dir.isValid());
        small = dir.filePath(QStringLiteral("small.txt"));
        big = dir.filePath(QStringLiteral("big.txt"));
        QFile s(small);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("Longitude\tLatitude\n-70.66\t-33.45\n10\t86\n");
        s.close();
        // Four million lines, 88 MB: its table needs some 450 MB.
        QFile b(big);
        QVERIFY(b.open(QIODevice::WriteOnly));
        std::string text = "Longitude\tLatitude\n";
        for (int i = 0; i < 4'000'000; ++i) {
            text += "-70.123456\t-33.123456\n";
            if (text.size() > (1 << 22)) {
                QCOMPARE(b.write(text.data(), qint64(text.size())), qint64(text.size()));
                text.clear();
            }
        }
        QCOMPARE(b.write(text.data(), qint64(text.size())), qint64(text.size()));
    }

    void refusedOrPutBack_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::addRow("open, refused from the estimate") << "open" << "needs about";
        QTest::addRow("open, memory runs out while reading") << "no-estimate" << "not enough memory";
        QTest::addRow("paste, refused from the estimate") << "paste" << "needs about";
    }
    void refusedOrPutBack()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), mode, small, big});
        QVERIFY(process.waitForFinished(120'000));
        const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);  // no abort
        QVERIFY2(process.exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(said)));
        QVERIFY2(said.contains(message) && said.contains(u"Nothing was changed"), qPrintable(said));
    }

private:
    QTemporaryDir dir;
    QString small, big;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QString::fromLocal8Bit(argv[4]));
    TestMemoryLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memory_limit.moc"
