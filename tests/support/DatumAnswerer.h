// Okay on File > Open's datum prompt as soon as it shows, so that an Open
// runs unattended (a child process of a test, a benchmark).
#pragma once

#include "SelectDatumDialog.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

// Installed on the application as an event filter.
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
