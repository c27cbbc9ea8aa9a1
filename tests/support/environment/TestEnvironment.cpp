// Linked into every test executable:
// - QSettings and QStandardPaths point into a scratch folder of this run, so
//   tests never read or write the user's own settings;
// - recovery copies that earlier runs of the same test left (their windows
//   were destroyed without being closed, or the run was killed) are removed,
//   so that no start offers them;
// - the offscreen platform gets a desktop-sized screen (1280 x 1024) instead of
//   its default 800 x 600, which is smaller than the main window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include <csignal>
#include <cerrno>

namespace {
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Before main, while the platform is still to be chosen.
const bool desktopScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" || !scratch().isValid())
        return false;
    const QString path = QDir(scratch().path()).filePath(QStringLiteral("screen.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0,
                     "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}();

void isolateSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QDir(scratch().path()).filePath(QStringLiteral("settings"));
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder);
}

void removeLeftRecoveryCopies()
{
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    for (const QString &name : folder.entryList({QStringLiteral("recovery-*.tsv")}, QDir::Files)) {
        const qint64 pid = name.section(QLatin1Char('-'), 1, 1).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            folder.remove(name);
    }
}

void prepareTestProcess()
{
    isolateSettings();
    removeLeftRecoveryCopies();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepareTestProcess)
