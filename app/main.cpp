#include "App.h"
#include "Version.h"

#include <QApplication>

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
    QApplication::setApplicationVersion(QLatin1String(kKorvaneVersion));
    App app;
    app.Event_Open();
    return QApplication::exec();
}
