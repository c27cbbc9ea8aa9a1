#include "FixedUTMZoneDialog.h"

#include "PromptFrame.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "CoordinateText.h"
#include "NumberText.h"
#include "Parallel.h"
#include "UiServices.h"

#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
SingleInstance<FixedUTMZoneDialog> dialog;

std::int64_t zoneOf(double longitude)
{
    return Korvane::truncateToInt64((longitude + 180) / 6 + 1);
}

// Eight characters as one word, the first in the lowest byte.
constexpr std::uint64_t kEvery(unsigned char byte) noexcept
{
    return 0x0101010101010101ULL * byte;
}

// 0x80 in every byte of `chars` that is no digit, and no other bit.
std::uint64_t nonDigitBytes(std::uint64_t chars) noexcept
{
    const std::uint64_t t = chars ^ kEvery('0');  // digits: 0 to 9
    return (t | ((t & kEvery(0x7F)) + kEvery(0x76))) & kEvery(0x80);
}

// 0x80 in every byte of `chars` that is `c`, and no other bit.
std::uint64_t bytesEqual(std::uint64_t chars, unsigned char c) noexcept
{
    const std::uint64_t x = chars ^ kEvery(c);
    return ~(((x & kEvery(0x7F)) + kEvery(0x7F)) | x | kEvery(0x7F));
}

// The low `bytes` bytes of a word (0 to 8).
std::uint64_t lowBytes(unsigned bytes) noexcept
{
    return bytes >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bytes)) - 1;
}

// Bounds of a longitude written as a plain decimal of 8 to 16 characters
// ("-70.6693012") with at most 178 whole degrees, from those degrees alone:
// it reads as a value between them and the next degree out, where the
// circle changes nothing. Looked at a word at a time, as a loop over the
// characters costs as much as reading the number. False for any other
// text, which must be read in full.
bool wholeDegreeBounds(std::string_view text, double &low, double &high) noexcept
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const auto n = unsigned(text.size());
    if (n < 8 || n > 16)
        return false;
    std::uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + n - 8, 8);
    const bool negative = text[0] == '-';
    const std::uint64_t sign = negative ? 0x80 : 0;
    // The point among the first characters, after one to three digits;
    // every other character a digit (the last ones' word checked only for
    // what the first word does not hold).
    const std::uint64_t point = bytesEqual(head, '.');
    // One point: a single bit (without a population count, which this
    // build would call a library function for).
    if (point == 0 || (point & (point - 1)) != 0 || nonDigitBytes(head) != (point | sign)
        || (nonDigitBytes(tail) & ~lowBytes(16 - n)) != 0)
        return false;
    const unsigned at = unsigned(std::countr_zero(point)) / 8;
    const unsigned digits = at - negative;
    if (digits < 1 || digits > 3)
        return false;
    // The whole degrees' characters moved to the top three bytes, '0' in
    // front of them where the sign or nothing stands.
    std::uint64_t whole = (head ^ (sign >> 7) * ('-' ^ '0')) << (8 * (8 - at));
    whole |= kEvery('0') & lowBytes(8 - at);
    const unsigned degrees = unsigned((whole >> 40) & 0xFF) * 100
                             + unsigned((whole >> 48) & 0xFF) * 10 + unsigned(whole >> 56)
                             - 111 * '0';
    if (degrees > 178)
        return false;
    low = negative ? -double(degrees + 1) : double(degrees);
    high = negative ? -double(degrees) : double(degrees + 1);
    return true;
}

} // namespace

namespace {

// Runs work(begin, end, piece) over pieces of the rows from `first` to the
// table's end on every core, each piece with a result of its own; the
// results come back in the order of the rows.
template<class Piece, class Work>
std::vector<Piece> overRowPieces(const ListboxModel &table, int first, Work &&work)
{
    const int begin = std::max(first, 0);
    const auto rows = std::size_t(std::max(table.rowCount() - begin, 0));
    const std::size_t count = Parallel::piecesFor(rows, 4096);
    std::vector<Piece> pieces(count);
    Parallel::forEach(count, [&](std::size_t i) {
        work(begin + int(rows * i / count), begin + int(rows * (i + 1) / count), pieces[i]);
    });
    return pieces;
}

} // namespace

LongitudeRange longitudeRange(const ListboxModel *table, const PointColumns &point)
{
    LongitudeRange range;
    if (!table)
        return range;
    struct Piece {
        bool any = false;
        LongitudeRange range;
    };
    const auto pieces = overRowPieces<Piece>(*table, point.firstRow, [&](int begin, int end,
                                                                         Piece &piece) {
        // Gathered here and stored once: pieces side by side share cache
        // lines, and a store per row would pass them between the cores.
        Piece own;
        for (int row = begin; row < end; ++row) {
            const std::string_view text = table->cellUtf8(row, point.longitude);
            // Most rows lie inside the range found so far, and their whole
            // degrees alone show it.
            double low = 0, high = 0;
            if (own.any && wholeDegreeBounds(text, low, high) && low >= own.range.min
                && high <= own.range.max)
                continue;
            // Rows without a longitude are no points: they span no zone.
            const CoordinateText::Number read =
                CoordinateText::readNumber(text, CoordinateText::Kind::Longitude);
            if (!read.ok())
                continue;
            const double longitude = Korvane::reduceLongitude(read.value);
            if (!own.any) {
                own.range.min = own.range.max = longitude;
                own.any = true;
            } else {
                own.range.min = std::min(own.range.min, longitude);
                own.range.max = std::max(own.range.max, longitude);
            }
        }
        piece = own;
    });
    bool first = true;
    for (const Piece &piece : pieces) {
        if (!piece.any)
            continue;
        range.min = first ? piece.range.min : std::min(range.min, piece.range.min);
        range.max = first ? piece.range.max : std::max(range.max, piece.range.max);
        first = false;
    }
    return range;
}

ZoneSpan zoneSpan(LongitudeRange range)
{
    return {zoneOf(range.min), zoneOf((range.min + range.max) * 0.5), zoneOf(range.max)};
}

QString fixedZoneStretchMessage(const FixedZoneStretch &stretch, std::int64_t zone)
{
    if (stretch.farRows == 0)
        return {};
    // UTM keeps every point within 3 degrees of its meridian (the widened
    // zones within 6 at 56N and more), where the scale stays within 0.1%.
    const QString percent = QString::number((stretch.largestScale - 1) * 100, 'f', 1);
    return (stretch.farRows == 1
                ? QStringLiteral("1 point lies")
                : QLocale(QLocale::English).toString(qlonglong(stretch.farRows))
                      + QStringLiteral(" points lie"))
        + QStringLiteral(" more than 6° from the central meridian of zone ") + integerToText(zone)
        + QStringLiteral("; distances there are stretched by up to ") + percent
        + QStringLiteral("%, where UTM keeps within 0.1%.");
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
