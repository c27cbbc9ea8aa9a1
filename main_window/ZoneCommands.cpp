// UTM Zone > Fixed and Variable: switch the zone mode, keep the check marks
// naming it, and re-project the table on the shown tab from its longitudes and
// latitudes.
#include "main_window/Window1.h"

#include "dialogs/FixedUTMZoneDialog.h"
#include "geodesy/Korvane.h"
#include "main_window/Reprojection.h"
#include "toolkit/Listbox.h"
#include "toolkit/MenuBar.h"

#include <QTabWidget>

namespace {

void checkZoneMode(MenuBar *menuBar, bool fixed)
{
    menuBar->setChecked(QStringLiteral("UTMZoneFixed"), fixed);
    menuBar->setChecked(QStringLiteral("UTMZoneVariable"), !fixed);
}

} // namespace

bool Window1::_UTMZoneFixed_Action()
{
    checkZoneMode(m_menuBar, true);

    LongitudeColumn longitudes;
    switch (TabPanel1->currentIndex()) {
    case 0:
        longitudes = {Listbox1, 1, 0};
        break;
    case 1:
        longitudes = {Listbox2, int(locColumns[1]), hasHeaderLine ? 1 : 0};
        break;
    default:
        break;  // the zone map: no longitudes
    }
    FixedUTMZoneDialog::showModal(longitudes, this);

    if (!Korvane::FixedUTMZone) {
        checkZoneMode(m_menuBar, false);
        return true;
    }
    reprojectShownTable();
    return true;
}

bool Window1::_UTMZoneVariable_Action()
{
    checkZoneMode(m_menuBar, false);
    Korvane::FixedUTMZone = false;
    reprojectShownTable();
    return true;
}

void Window1::reprojectShownTable()
{
    switch (TabPanel1->currentIndex()) {
    case 0:
        reprojectTable(*Listbox1, {1, 2, 3, 4, 5, 0});
        break;
    case 1:
        reprojectTable(*Listbox2, {int(locColumns[1]), int(locColumns[2]), int(locColumns[5]),
                                   int(locColumns[3]), int(locColumns[4]), hasHeaderLine ? 1 : 0});
        break;
    default:
        break;  // nothing is re-projected on the zone map
    }
}
