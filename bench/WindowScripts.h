// The window's prompts answered as a user would, so that its commands run
// unattended in the benchmarks.
#pragma once

#include "DatumAnswerer.h"
#include "FixedUTMZoneDialog.h"
#include "UiServices.h"
#include "Window1.h"
#include "WorkProgress.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Messages go nowhere, questions say yes, and a long pass is timed without
// its dialog: the window's thread just waits for it.
class QuietServices final : public UiServices {
public:
    void message(const QString &) override {}
    bool question(const QString &) override { return true; }
    QString openFile(const FileType &) override { return {}; }
    QString saveFile(const FileType &, const QString &) override { return {}; }
    SaveChoice askSaveChanges(const QString &) override { return SaveChoice::Discard; }
    void watchWork(const QString &, WorkProgress &progress) override { progress.waitFinished(); }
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
