#include "App.h"
#include "UiServices.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <new>
#include <string_view>

namespace {

// Answered before the application object exists, so that they work where no
// display can be opened (over ssh).
const char helpText[] =
    "Usage: korvane [OPTION]... [FILE]\n"
    "Converts coordinates between longitude/latitude and UTM.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "  -v, --version  output version information and exit\n"
    "\n"
    "FILE, a coordinate list, is opened as File > Open opens it, datum prompt\n"
    "included. Qt's own options (such as -platform) are accepted too.\n"
    "korvane-convert converts lists without a window.\n";

} // namespace

// A command that runs out of memory ends with a message, not with the
// program: whatever it changed it has put back on its way out, and the
// tables that were open stay.
class KorvaneApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc &) {
            try {
                UiServices::instance().message(QStringLiteral(
                    "There is not enough memory to finish that command. Nothing else was "
                    "changed; save your work."));
            } catch (const std::bad_alloc &) {
            }
            return false;
        }
    }
};

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A save past the file size limit must fail with its reason and keep the
    // user's table, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            std::fputs(helpText, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (argument == "--version" || argument == "-v") {
            std::printf("Korvane %s\n", kKorvaneVersion);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
    }

    KorvaneApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QLatin1String(kKorvaneVersion));
    // Lets the desktop match the windows to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.korvane.Korvane"));

    // Qt's own options are gone from the arguments by now.
    QCommandLineParser options;
    options.addPositionalArgument(QStringLiteral("file"),
                                  QStringLiteral("A coordinate list to open, as File > Open does."),
                                  QStringLiteral("[file]"));
    options.process(application);

    App app;
    app.Event_Open();
    const QStringList files = options.positionalArguments();
    if (!files.isEmpty()) {
        // Once the event loop runs, so that the windows are up behind the datum prompt.
        QTimer::singleShot(0, &app, [&app, path = files.first()] { app.Event_OpenDocument(path); });
    }
    return QApplication::exec();
}
