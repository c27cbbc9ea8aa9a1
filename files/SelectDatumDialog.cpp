#include "SelectDatumDialog.h"

#include "PromptFrame.h"
#include "Korvane.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
SingleInstance<SelectDatumDialog> dialog;
}

void SelectDatumDialog::showModal(QComboBox *mainPopup, QWidget *parent)
{
    // exec() deletes the dialog on its way out (WA_DeleteOnClose), so the next
    // showing builds a fresh one.
    dialog.instance(mainPopup, parent)->exec();
}

SelectDatumDialog *SelectDatumDialog::existing() { return dialog.existing(); }

SelectDatumDialog::SelectDatumDialog(QComboBox *mainPopup, QWidget *parent)
    : QDialog(parent), m_mainPopup(mainPopup)
{
    PromptFrame::setUp(*this, QStringLiteral("Select Datum"));
    Label1 = PromptFrame::addLabel(
        *this, QStringLiteral("Select the datum for the measurements in the input file:"));
    PushButton1 = PromptFrame::addOkay(*this);
    PushButton2 = PromptFrame::addCancel(*this);
    PopupMenu1 = new QComboBox(this);
    PopupMenu1->setGeometry(72, 69, 176, 20);
    // Same order as the main window's popup: a position names the same datum in both.
    for (const Korvane::Datum &datum : Korvane::datums)
        PopupMenu1->addItem(QString::fromLatin1(datum.name));
    PopupMenu1->setCurrentIndex(0);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, PopupMenu1);

    connect(PushButton1, &QPushButton::clicked, this, &SelectDatumDialog::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &SelectDatumDialog::PushButton2_Action);
}

void SelectDatumDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void SelectDatumDialog::Event_Open()
{
    // Propose the datum already in force.
    if (m_mainPopup) {
        const int current = m_mainPopup->currentIndex();
        if (current >= 0 && current < PopupMenu1->count())
            PopupMenu1->setCurrentIndex(current);
    }
}

void SelectDatumDialog::PushButton1_Action()
{
    const int position = PopupMenu1->currentIndex();
    Korvane::selectDatum(position);
    if (m_mainPopup && position >= 0 && position < m_mainPopup->count()) {
        // The axes are set: the main window must not take this for a user's
        // pick and recalculate its table.
        const QSignalBlocker quiet(m_mainPopup);
        m_mainPopup->setCurrentIndex(position);
    }
    accept();
}

void SelectDatumDialog::PushButton2_Action() { reject(); }
