// Asks for the UTM zone of a list that holds only eastings and northings.
// The answer is left in Korvane::utmZone: [1] the zone (negative in the south,
// 0 for the polar grid or when none was given), [2] its band; answered() tells
// the polar grid from no answer.
#pragma once

#include "SingleInstance.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class UTMZoneDialog : public QDialog {
    Q_OBJECT
public:
    // Creates the one instance, shows it modally and destroys it once closed.
    static void showModal(QWidget *parent = nullptr);
    // The instance while it is shown, else nullptr.
    static UTMZoneDialog *existing();
    // Whether the last showing ended with a zone that reads.
    static bool answered();

    QLabel *Label1;
    QLineEdit *TextField1;
    QPushButton *PushButton1;  // "Okay", Return
    QPushButton *PushButton2;  // "Cancel", Escape

    void Event_Open();
    void PushButton1_Action();
    void PushButton2_Action();

public slots:
    // Escape and any other way of closing count as Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class SingleInstance<UTMZoneDialog>;
    explicit UTMZoneDialog(QWidget *parent);

    bool m_opened = false;
};
