#include "App.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A save past the file size limit must fail with its reason and keep the
    // user's table, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QLatin1String(kKorvaneVersion));
    // Lets the desktop match the windows to the installed desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.korvane.Korvane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts coordinates between longitude/latitude and UTM."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A coordinate list to open, as File > Open does."),
                                 QStringLiteral("[file]"));
    parser.process(application);

    App app;
    app.Event_Open();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        // Once the event loop runs, so that the windows are up behind the datum prompt.
        QTimer::singleShot(0, &app, [&app, path = files.first()] { app.Event_OpenDocument(path); });
    }
    return QApplication::exec();
}
