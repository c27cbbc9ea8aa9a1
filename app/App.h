// The application object: MenuBar1 with the application's menu handlers, the
// main window Window1, and the open handler run once at start.
#pragma once

#include "About.h"
#include "SingleInstance.h"

#include <QObject>

#include <memory>

class MenuBar;
class Window1;

class App : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication. Builds MenuBar1, binds the application's handlers,
    // and creates and shows Window1 as the default window, at the size and
    // place it had when the program last ended (kept in QSettings).
    explicit App(QObject *parent = nullptr);
    ~App() override;

    // Start-up state: WGS 84 axes, variable-zone mode checked, About shown;
    // then the offer to restore the points of a run that was killed.
    void Event_Open();

    // Opens the coordinate list at `path` (relative to the current folder) as
    // File > Open opens the file chosen in its dialog. For a file named on
    // the command line or passed by the desktop.
    bool Event_OpenDocument(const QString &path);

    // Shows the About window, or brings the open one forward.
    bool _WindowAbout_Action();
    // Shows the zone map tab.
    bool _WindowUTMZones_Action();
    // Shows the entry table's tab and checks "Data Table".
    bool _WindowDataTable_Action();

    // Opens the user guide installed with the program in the desktop's
    // browser; says so when it is not there or no browser takes it.
    bool _HelpUserGuide_Action();

    Window1 &window() const { return *m_window; }
    MenuBar *menuBar1() const { return MenuBar1; }
    // The About window while it is open, else nullptr.
    About *about() const { return m_about.existing(); }

private:
    MenuBar *MenuBar1;  // owned by Window1, whose menu bar it is
    std::unique_ptr<Window1> m_window;
    SingleInstance<About> m_about;
};
