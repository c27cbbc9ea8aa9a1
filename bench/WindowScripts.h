// The window's prompts answered as a user would, so that its commands run
// unattended in the benchmarks.
#pragma once

#include "FixedUTMZoneDialog.h"
#include "SelectDatumDialog.h"
#include "Window1.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Okay on the datum prompt as soon as it shows.
class DatumAnswerer : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<SelectDatumDialog *>(watched))
                QTimer::singleShot(0, dialog, [dialog] { dialog->PushButton1_Action(); });
        }
        return false;
    }
};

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
