#include "App.h"

#include "MenuBar1.h"
#include "FileTypes1.h"
#include "Korvane.h"
#include "Window1.h"
#include "MenuBar.h"
#include "UiServices.h"

App::App(QObject *parent) : QObject(parent), MenuBar1(createMenuBar1())
{
    // The projections report bad zones themselves, in the program's message box.
    Korvane::setMessageHandler([](const std::string &text) {
        UiServices::instance().message(QString::fromStdString(text));
    });
    FileTypes1::Text();  // registers the list file type before any dialog needs it

    MenuBar1->bind(QStringLiteral("WindowAbout"), [this] { return _WindowAbout_Action(); });
    // "UTM Zones Map" and "Data Table" get their handlers with the zone map
    // and the Parsed File table; until then they stay disabled.

    m_window = std::make_unique<Window1>(MenuBar1);
    m_window->show();
}

App::~App()
{
    Korvane::setMessageHandler([](const std::string &) {});
}

void App::Event_Open()
{
    Korvane::selectDatum(0);  // WGS 84, as the datum popup shows at start
    Korvane::FixedUTMZone = false;
    MenuBar1->setChecked(QStringLiteral("UTMZoneVariable"), true);
    _WindowAbout_Action();
}

bool App::_WindowAbout_Action()
{
    About *about = m_about.instance(m_window.get());
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}
