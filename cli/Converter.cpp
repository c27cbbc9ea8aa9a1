#include "Converter.h"

#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "Korvane.h"
#include "ListboxModel.h"

#include <QIODevice>

#include <cstdio>
#include <string_view>

namespace Cli {

namespace {

// Lines read into the table and written out at a time: the table stays small
// however long the list is.
constexpr std::size_t kChunkBytes = 1 << 20;

CoordinateList::SaveMode saveMode(Output output)
{
    switch (output) {
    case Output::Table:
        return CoordinateList::SaveMode::All;
    case Output::UTM:
        return CoordinateList::SaveMode::UTM;
    case Output::LL:
        break;
    }
    return CoordinateList::SaveMode::LL;
}

} // namespace

Converter::Converter(const Options &options) : m_options(options)
{
    Korvane::selectDatum(options.datum);
    Korvane::setMessageHandler([this](const std::string &text) {
        // The reader counts the row it converts in npts; the header is line 1.
        m_failed = true;
        m_failedRow = Korvane::npts;
        std::fprintf(stderr, "%s:%lld: %s\n", m_name.constData(), static_cast<long long>(Korvane::npts + 1),
                     text.c_str());
    });
}

Converter::~Converter() { Korvane::setMessageHandler(nullptr); }

Converter::Result Converter::convert(const QString &name, QByteArray bytes, QIODevice &out)
{
    using namespace CoordinateList;
    m_name = name.toLocal8Bit();
    m_failed = false;
    m_refusal.clear();

    // As File > Open starts: no rows, no zone, each point in its own zone.
    Korvane::npts = 0;
    Korvane::utmZone[1] = 0;
    Korvane::FixedUTMZone = false;

    const QByteArray text = decodeToUtf8(std::move(bytes));
    const std::string_view all(text.constData(), std::size_t(text.size()));
    LineSplitter lines(all);
    const std::string_view headerBytes = lines.next();
    const HeaderLayout layout =
        recognizeHeader(QString::fromUtf8(headerBytes.data(), qsizetype(headerBytes.size())));
    Korvane::DataAsEntered = inputKindText(layout.kind);

    if (layout.asksZone) {
        // --zone answers the zone prompt; without it the list is refused.
        Korvane::utmZone[1] = m_options.zone.value_or(0);
        Korvane::utmZone[2] = Korvane::utmZone[1] < 0 ? 5 : 15;
        if (Korvane::utmZone[1] == 0) {
            m_refusal = QStringLiteral(
                "You can't enter UTM data without specifying a zone. Entry is canceled");
            return Refused;
        }
    }

    // TODO after the seam: read chunk by chunk into a ListboxModel, re-project
    // for --fixed-zone, write with the writer.
    (void)out;
    (void)kChunkBytes;
    (void)saveMode;
    return m_failed ? LinesFailed : Converted;
}

} // namespace Cli
