// UTM Zone > Fixed and Variable: switch the zone mode, keep the check marks
// naming it, and re-project the table on the shown tab from its longitudes and
// latitudes.
#include "Window1.h"

#include "FixedUTMZoneDialog.h"
#include "Korvane.h"
#include "EntryRows.h"
#include "Listbox.h"
#include "MenuBar.h"
#include "PassMessages.h"
#include "PointRows.h"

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
    const ShownPoints shown = shownPoints();
    FixedUTMZoneDialog::showModal(shown.table, shown.point, this);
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

Window1::ShownPoints Window1::shownPoints()
{
    switch (TabPanel1->currentIndex()) {
    case 0:
        return {&Listbox1->tableModel(), entryTablePoint};
    case 1:
        // The import's header line, if any, is row 0 and holds no point.
        return {&Listbox2->tableModel(),
                {int(locColumns[1]), int(locColumns[2]), int(locColumns[5]), int(locColumns[3]),
                 int(locColumns[4]), hasHeaderLine ? 1 : 0}};
    default:
        return {};  // the zone map holds no points
    }
}

void Window1::reprojectShownTable()
{
    // Every row from its longitude and latitude, checked or not; rows that
    // hold no point are named once at the end.
    const ShownPoints shown = shownPoints();
    if (!shown.table)
        return;
    const PassMessages messages(PassMessages::Unit::Rows);
    reprojectTable(*shown.table, shown.point, PointSource::Geographic, messages.rowHook());
}
