#include "UTMZoneDialog.h"

#include "PromptFrame.h"
#include "Korvane.h"
#include "CoordinateText.h"
#include "NumberText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
SingleInstance<UTMZoneDialog> dialog;
bool zoneGiven = false;
}

void UTMZoneDialog::showModal(QWidget *parent)
{
    zoneGiven = false;
    // exec() deletes the dialog on its way out (WA_DeleteOnClose), so the next
    // showing builds a fresh one.
    dialog.instance(parent)->exec();
}

UTMZoneDialog *UTMZoneDialog::existing() { return dialog.existing(); }

bool UTMZoneDialog::answered() { return zoneGiven; }

UTMZoneDialog::UTMZoneDialog(QWidget *parent) : QDialog(parent)
{
    PromptFrame::setUp(*this, QStringLiteral("Specify UTM Zone"));
    Label1 = PromptFrame::addLabel(
        *this, QStringLiteral("What is the UTM zone of the entered data? Use a minus sign (-) "
                              "for the Southern Hemisphere."));
    TextField1 = new QLineEdit(this);
    TextField1->setGeometry(120, 75, 80, 22);
    PushButton1 = PromptFrame::addOkay(*this);
    PushButton2 = PromptFrame::addCancel(*this);
    setTabOrder(TextField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);

    connect(PushButton1, &QPushButton::clicked, this, &UTMZoneDialog::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &UTMZoneDialog::PushButton2_Action);
}

void UTMZoneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void UTMZoneDialog::Event_Open()
{
    // After the caller's reset this shows "0", selected so that typing replaces it.
    TextField1->setText(integerToText(Korvane::utmZone[1]));
    TextField1->setFocus();
    TextField1->selectAll();
}

void UTMZoneDialog::PushButton1_Action()
{
    // A zone that does not read is no zone: 0, which the caller refuses. The
    // polar grid ("UPS N", "UPS S") has zone number 0 too, but is an answer.
    const CoordinateText::Zone read = CoordinateText::readZone(TextField1->text());
    zoneGiven = read.ok();
    if (read.ok()) {
        Korvane::utmZone[1] = read.zone[1];
        Korvane::utmZone[2] = read.zone[2];
    } else {
        Korvane::utmZone[1] = 0;
    }
    accept();
}

void UTMZoneDialog::PushButton2_Action()
{
    Korvane::utmZone[1] = 0;
    QDialog::reject();
}

void UTMZoneDialog::reject() { PushButton2_Action(); }
