#include "App.h"
#include "Version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QLatin1String(kKorvaneVersion));
    App app;
    app.Event_Open();
    return QApplication::exec();
}
