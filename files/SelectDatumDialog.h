// Asks for the datum of the coming points. Okay sets Korvane::a and b and
// moves the main window's datum popup to the same position; Cancel leaves both.
#pragma once

#include "SingleInstance.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;

class SelectDatumDialog : public QDialog {
    Q_OBJECT
public:
    // Creates the one instance, shows it modally and destroys it once closed.
    // `mainPopup` is the main window's datum popup: proposed and kept in step.
    static void showModal(QComboBox *mainPopup, QWidget *parent = nullptr);
    // The instance while it is shown, else nullptr.
    static SelectDatumDialog *existing();

    QLabel *Label1;
    QPushButton *PushButton1;  // "Okay", Return
    QPushButton *PushButton2;  // "Cancel", Escape
    QComboBox *PopupMenu1;

    void Event_Open();
    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class SingleInstance<SelectDatumDialog>;
    SelectDatumDialog(QComboBox *mainPopup, QWidget *parent);

    QPointer<QComboBox> m_mainPopup;
    bool m_opened = false;
};
