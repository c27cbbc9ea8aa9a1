// The window's prompts answered as a user would, so that its commands run
// unattended in the benchmarks.
#pragma once

#include "DatumAnswerer.h"
#include "FixedUTMZoneDialog.h"
#include "Window1.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// UTM Zone > Fixed, `zone` typed into its prompt.
inline void chooseFixed(Window1 &w, int zone = 19)
{
    QTimer::singleShot(0, [zone] {
        if (FixedUTMZoneDialog *d = FixedUTMZoneDialog::existing()) {
            d->TextField1->setText(QString::number(zone));
            d->PushButton1->click();
        }
    });
    w._UTMZoneFixed_Action();
}
