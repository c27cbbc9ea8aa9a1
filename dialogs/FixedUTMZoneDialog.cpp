#include "FixedUTMZoneDialog.h"

#include "PromptFrame.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "CoordinateText.h"
#include "NumberText.h"
#include "UiServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
SingleInstance<FixedUTMZoneDialog> dialog;

std::int64_t zoneOf(double longitude)
{
    return Korvane::truncateToInt64((longitude + 180) / 6 + 1);
}
} // namespace

LongitudeRange longitudeRange(const ListboxModel *table, const PointColumns &point)
{
    LongitudeRange range;
    if (!table)
        return range;
    bool first = true;
    for (int row = std::max(point.firstRow, 0); row < table->rowCount(); ++row) {
        // Rows without a longitude are no points: they span no zone.
        const CoordinateText::Number read = CoordinateText::readNumber(
            table->cellUtf8(row, point.longitude), CoordinateText::Kind::Longitude);
        if (!read.ok())
            continue;
        const double longitude = read.value;
        if (first) {
            range.min = range.max = longitude;
            first = false;
        } else if (longitude < range.min) {
            range.min = longitude;
        } else if (longitude > range.max) {
            range.max = longitude;
        }
    }
    return range;
}

ZoneSpan zoneSpan(LongitudeRange range)
{
    return {zoneOf(range.min), zoneOf((range.min + range.max) * 0.5), zoneOf(range.max)};
}

void FixedUTMZoneDialog::showModal(const ListboxModel *table, const PointColumns &point,
                                   QWidget *parent)
{
    // exec() deletes the dialog on its way out (WA_DeleteOnClose).
    dialog.instance(table, point, parent)->exec();
}

FixedUTMZoneDialog *FixedUTMZoneDialog::existing() { return dialog.existing(); }

FixedUTMZoneDialog::FixedUTMZoneDialog(const ListboxModel *table, const PointColumns &point,
                                       QWidget *parent)
    : QDialog(parent), m_table(table), m_point(point)
{
    PromptFrame::setUp(*this, QStringLiteral("Specify UTM Zone"));
    Label1 = PromptFrame::addLabel(*this, QString());
    TextField1 = new QLineEdit(this);
    TextField1->setGeometry(120, 75, 80, 22);
    PushButton1 = PromptFrame::addOkay(*this);
    PushButton2 = PromptFrame::addCancel(*this);
    setTabOrder(TextField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);

    connect(PushButton1, &QPushButton::clicked, this, &FixedUTMZoneDialog::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &FixedUTMZoneDialog::PushButton2_Action);
}

void FixedUTMZoneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void FixedUTMZoneDialog::Event_Open()
{
    const ZoneSpan span = zoneSpan(longitudeRange(m_table, m_point));
    minZone = span.minZone;
    midZone = span.midZone;
    maxZone = span.maxZone;
    Label1->setText(QStringLiteral("The entered data span UTM zones ") + integerToText(minZone)
                    + QStringLiteral(" to ") + integerToText(maxZone)
                    + QStringLiteral(". Enter a value between those two:"));
    TextField1->setText(integerToText(midZone));
    TextField1->setFocus();
    TextField1->selectAll();
}

void FixedUTMZoneDialog::PushButton1_Action()
{
    // Compared before truncation: 10.9 lies within 10 to 11 and means zone 10,
    // 11.5 lies above 11.
    const CoordinateText::Number read =
        CoordinateText::readNumber(TextField1->text(), CoordinateText::Kind::Metres);
    const double zone = read.value;
    if (read.ok() && zone >= double(minZone) && zone <= double(maxZone)) {
        Korvane::utmZone[1] = Korvane::truncateToInt64(zone);
        Korvane::FixedUTMZone = true;
        accept();
        return;
    }
    UiServices::instance().message(QStringLiteral(
        "The entered UTM zone was not within the range of your data. Nothing was changed."));
    Korvane::FixedUTMZone = false;
    QDialog::reject();
}

void FixedUTMZoneDialog::PushButton2_Action()
{
    Korvane::FixedUTMZone = false;
    QDialog::reject();
}

void FixedUTMZoneDialog::reject() { PushButton2_Action(); }
