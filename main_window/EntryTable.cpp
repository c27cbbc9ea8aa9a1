// The entry table: live two-way conversion of typed points, adding and
// deleting rows, and the datum popup that recalculates every row.
#include "main_window/Window1.h"

#include "geodesy/Korvane.h"
#include "toolkit/Listbox.h"
#include "toolkit/NumberText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <charconv>
#include <cstdint>

namespace {

enum Column { ColNo = 0, ColLongitude, ColLatitude, ColZone, ColEasting, ColNorthing };

double number(const Listbox &list, int row, int column)
{
    return textToNumber(list.cellUtf8(row, column));
}

// Numbers go into cells through stack buffers: no QString per cell on a pass
// over a million rows.
struct NumberChars {
    explicit NumberChars(double value) : size(numberToChars(value, text)) {}
    operator std::string_view() const { return {text, std::size_t(size)}; }
    char text[kNumberTextMax];
    int size;
};

struct IntegerChars {
    explicit IntegerChars(std::int64_t value)
        : size(int(std::to_chars(text, text + sizeof text, value).ptr - text))
    {
    }
    operator std::string_view() const { return {text, std::size_t(size)}; }
    char text[24];
    int size;
};

} // namespace

void Window1::connectEntryTable()
{
    Listbox1->cellTextChange = [this](int row, int column) { Listbox1_CellTextChange(row, column); };
    Listbox1->cellKeyDown = [this](int row, int column, QKeyEvent *key) {
        return Listbox1_CellKeyDown(row, column, key);
    };
    Listbox1->cellBackgroundPaint = [this](QPainter &g, int row, int column, const QRect &rect) {
        return Listbox1_CellBackgroundPaint(g, row, column, rect);
    };
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    // Only a datum the user picks recalculates the table. The datum prompt moves
    // the popup from code after it has set the axes itself, while the table is
    // being reset: recalculating then would fill the fresh row of File > New.
    // A user's pick emits currentIndexChanged and then activated in one go; a
    // change from code is never followed by activated, so its mark is dropped
    // once control returns to the event loop.
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] {
        m_datumChanged = true;
        QTimer::singleShot(0, this, [this] { m_datumChanged = false; });
    });
    connect(PopupMenu1, &QComboBox::activated, this, [this] {
        if (m_datumChanged) {
            m_datumChanged = false;
            PopupMenu1_Change();
        }
    });
}

int Window1::firstInputColumn() const
{
    return RadioButton1->isChecked() ? ColLongitude : ColZone;
}

int Window1::lastInputColumn() const
{
    return RadioButton1->isChecked() ? ColLatitude : Listbox1->columnCount() - 1;
}

void Window1::geographicToUtm(int row)
{
    Listbox &list = *Listbox1;
    const double longitude = number(list, row, ColLongitude);
    const double latitude = number(list, row, ColLatitude);
    double easting = 0;
    double northing = 0;
    Korvane::ll2utm(longitude, latitude, easting, northing, Korvane::utmZone);
    // The zone carries the hemisphere; the equator counts as north.
    const IntegerChars zone(latitude < 0 ? -Korvane::utmZone[1] : Korvane::utmZone[1]);
    list.setCellsUtf8(row, ColZone, {zone, NumberChars(easting), NumberChars(northing)});
}

void Window1::utmToGeographic(int row, bool keepZoneSign)
{
    Listbox &list = *Listbox1;
    Korvane::utmZone[1] = Korvane::truncateToInt64(number(list, row, ColZone));
    const double easting = number(list, row, ColEasting);
    const double northing = number(list, row, ColNorthing);
    if (Korvane::utmZone[1] < 0) {
        if (!keepZoneSign)
            Korvane::utmZone[1] = -Korvane::utmZone[1];
        Korvane::utmZone[2] = 5;
    } else {
        Korvane::utmZone[2] = 15;
    }
    // A failed conversion writes nothing: the row then shows 0, never the
    // coordinates of another point.
    double longitude = 0;
    double latitude = 0;
    Korvane::utm2ll(easting, northing, longitude, latitude, Korvane::utmZone);
    list.setCellsUtf8(row, ColLongitude, {NumberChars(longitude), NumberChars(latitude)});
}

void Window1::Listbox1_CellTextChange(int row, int column)
{
    switch (column) {
    case ColLongitude:
    case ColLatitude:
        geographicToUtm(row);
        break;
    case ColZone:
    case ColEasting:
    case ColNorthing:
        if (Listbox1->cellUtf8(row, ColEasting).empty()
            || Listbox1->cellUtf8(row, ColNorthing).empty())
            return;
        utmToGeographic(row, false);
        break;
    default:
        break;
    }
}

bool Window1::Listbox1_CellKeyDown(int row, int column, QKeyEvent *key)
{
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const bool back = key->key() == Qt::Key_Backtab
                      || (tab && key->modifiers().testFlag(Qt::ShiftModifier));
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        PushButton1_Action();
        return true;
    }
    if (!tab)
        return false;

    int targetRow = row;
    int targetColumn = back ? column - 1 : column + 1;
    if (back && targetColumn <= 0) {
        targetRow = row - 1;
        targetColumn = lastInputColumn();
    } else if (!back && targetColumn > lastInputColumn()) {
        targetRow = row + 1;
        targetColumn = firstInputColumn();
    }
    if (targetRow < 0 || targetRow > Listbox1->rowCount() - 1)
        return false;
    Listbox1->editCell(targetRow, targetColumn);
    return true;
}

bool Window1::Listbox1_CellBackgroundPaint(QPainter &g, int row, int, const QRect &rect)
{
    g.fillRect(rect, row % 2 == 0 ? QColor(255, 255, 255) : QColor(246, 246, 246));
    return false;
}

void Window1::PushButton1_Action()
{
    Listbox &list = *Listbox1;
    list.addRow();
    const int row = list.rowCount() - 1;
    // Counted at once, so that the count matches the table even while the new
    // cell is being edited.
    Korvane::npts += 1;
    list.setCellCheck(row, ColNo, true);
    list.setCell(row, ColNo, integerToText(list.rowCount()));
    list.editCell(row, firstInputColumn());
}

void Window1::PushButton2_Action()
{
    Listbox &list = *Listbox1;
    for (int row = list.rowCount() - 1; row >= 0; --row) {
        if (list.isSelected(row)) {
            Korvane::npts -= 1;
            list.removeRow(row);
        }
    }
}

void Window1::PopupMenu1_Change()
{
    const int index = PopupMenu1->currentIndex();
    if (index >= 0)
        Korvane::selectDatum(index);

    Listbox &list = *Listbox1;
    const bool geographic = RadioButton1->isChecked();
    const std::int64_t rows = std::min<std::int64_t>(Korvane::npts, list.rowCount());
    Listbox::Batch batch(list);
    for (std::int64_t i = 0; i < rows; ++i) {
        if (geographic)
            geographicToUtm(int(i));
        else
            utmToGeographic(int(i), true);
    }
    // In fixed-zone mode the zone left behind is the one later points are
    // projected into: a zone number, not a hemisphere.
    if (!geographic && Korvane::utmZone[1] < 0)
        Korvane::utmZone[1] = Korvane::utmZone[1] == INT64_MIN ? INT64_MAX : -Korvane::utmZone[1];
}
