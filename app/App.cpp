#include "App.h"

#include "MenuBar1.h"
#include "FileTypes1.h"
#include "Korvane.h"
#include "Window1.h"
#include "MenuBar.h"
#include "UiServices.h"

#include "DataFiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>
#include <QSettings>
#include <QTabWidget>

namespace {
const QString geometryKey = QStringLiteral("window/geometry");
}

App::App(QObject *parent) : QObject(parent), MenuBar1(createMenuBar1())
{
    // Window managers show it in title bars and task lists: the installed
    // icon where the desktop has one, else the program's own copy.
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.korvane.Korvane"),
                                                 QIcon(QStringLiteral(":/icons/korvane.svg"))));
    // The projections report bad zones themselves, in the program's message box.
    Korvane::setMessageHandler([](const std::string &text) {
        UiServices::instance().message(QString::fromStdString(text));
    });
    FileTypes1::Text();  // registers the list file type before any dialog needs it

    MenuBar1->bind(QStringLiteral("WindowAbout"), [this] { return _WindowAbout_Action(); });
    MenuBar1->bind(QStringLiteral("WindowUTMZones"), [this] { return _WindowUTMZones_Action(); });
    MenuBar1->bind(QStringLiteral("WindowDataTable"), [this] { return _WindowDataTable_Action(); });
    MenuBar1->bind(QStringLiteral("HelpUserGuide"), [this] { return _HelpUserGuide_Action(); });

    m_window = std::make_unique<Window1>(MenuBar1);
    // Where and how large the user left it; restoreGeometry keeps it on a screen.
    m_window->restoreGeometry(QSettings().value(geometryKey).toByteArray());
    m_window->show();
}

App::~App()
{
    QSettings().setValue(geometryKey, m_window->saveGeometry());
    Korvane::setMessageHandler([](const std::string &) {});
}

void App::Event_Open()
{
    Korvane::selectDatum(0);  // WGS 84, as the datum popup shows at start
    Korvane::FixedUTMZone = false;
    MenuBar1->setChecked(QStringLiteral("UTMZoneVariable"), true);
    _WindowAbout_Action();
    // Points a run that was killed left behind.
    m_window->offerRecovery();
}

bool App::Event_OpenDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The open and save dialogs start beside the file, as after File > Open.
    rememberFolder(absolute);
    return m_window->openCoordinateList(absolute);
}

bool App::_WindowAbout_Action()
{
    About *about = m_about.instance(m_window.get());
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool App::_WindowUTMZones_Action()
{
    // The zone map is the third tab (index 2).
    m_window->TabPanel1->setCurrentIndex(2);
    MenuBar1->setChecked(QStringLiteral("WindowDataTable"), false);
    MenuBar1->setChecked(QStringLiteral("WindowUTMZones"), true);
    return true;
}

bool App::_WindowDataTable_Action()
{
    m_window->TabPanel1->setCurrentIndex(0);
    MenuBar1->setChecked(QStringLiteral("WindowDataTable"), true);
    MenuBar1->setChecked(QStringLiteral("WindowUTMZones"), false);
    return true;
}

bool App::_HelpUserGuide_Action()
{
    const QString guide = dataFilePath(QStringLiteral("korvane-guide.html"));
    if (guide.isEmpty()) {
        UiServices::instance().message(
            QStringLiteral("The user guide is not installed. It is README.md in Korvane's sources."));
        return true;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) {
        UiServices::instance().message(
            QStringLiteral("No browser could open the user guide \"%1\".").arg(QDir::toNativeSeparators(guide)));
    }
    return true;
}
