// Asks which zone fixed-zone mode projects into. It proposes the middle of the
// zones that the shown table's longitudes span and accepts only a zone inside
// that span. The answer is left in the conversion state: Korvane::FixedUTMZone
// true with the zone in Korvane::utmZone[1], or FixedUTMZone false.
#pragma once

#include "PointRows.h"
#include "SingleInstance.h"

#include <QDialog>

#include <cstdint>

class ListboxModel;
class QLabel;
class QLineEdit;
class QPushButton;

// Smallest and largest longitude of the table's points, checked or not, each
// taken on the circle ([-180, 180): 180 is -180, zone 1); both 0 when it has
// none, or when there is no table (the zone map is shown). A row whose cell
// reads as no longitude is no point.
struct LongitudeRange {
    double min = 0;
    double max = 0;
};
LongitudeRange longitudeRange(const ListboxModel *table, const PointColumns &point);

// Zones of the smallest, the mean and the largest longitude, each truncated
// toward zero as the grid zone rule does: 1 to 60.
struct ZoneSpan {
    std::int64_t minZone = 0;
    std::int64_t midZone = 0;
    std::int64_t maxZone = 0;
};
ZoneSpan zoneSpan(LongitudeRange range);

// The sentence that tells it; empty when no row lies that far.
QString fixedZoneStretchMessage(const FixedZoneStretch &stretch, std::int64_t zone);

class FixedUTMZoneDialog : public QDialog {
    Q_OBJECT
public:
    // Creates the one instance, shows it modally and destroys it once closed,
    // so that every showing works the span out afresh.
    // `table` (nullptr: none) keeps its points as `point` says.
    static void showModal(const ListboxModel *table, const PointColumns &point,
                          QWidget *parent = nullptr);
    // The instance while it is shown, else nullptr.
    static FixedUTMZoneDialog *existing();

    QLabel *Label1;
    QLineEdit *TextField1;
    QPushButton *PushButton1;  // "Okay", Return
    QPushButton *PushButton2;  // "Cancel", Escape

    std::int64_t minZone = 0;
    std::int64_t midZone = 0;
    std::int64_t maxZone = 0;

    void Event_Open();
    void PushButton1_Action();
    void PushButton2_Action();

public slots:
    // Escape counts as Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class SingleInstance<FixedUTMZoneDialog>;
    FixedUTMZoneDialog(const ListboxModel *table, const PointColumns &point, QWidget *parent);

    const ListboxModel *m_table;
    PointColumns m_point;
    bool m_opened = false;
};
