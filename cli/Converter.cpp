#include "Converter.h"

#include "CoordinateList.h"
#include "CoordinateListFile.h"
#include "CoordinateListReader.h"
#include "CoordinateListWriter.h"
#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "PointRows.h"

#include <QIODevice>

#include <cstdio>
#include <string_view>

namespace Cli {

namespace {

// The text read into the table and written out at a time, so that the table
// stays small however long the list is.
constexpr std::size_t kChunkBytes = 64 << 10;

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

// The length of the first whole lines of `text` that make up about
// kChunkBytes; all of it when no line feed follows.
std::size_t chunkLength(std::string_view text)
{
    if (text.size() <= kChunkBytes)
        return text.size();
    const std::size_t lf = text.find('\n', kChunkBytes);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

} // namespace

Converter::Converter(const Options &options) : m_options(options)
{
    Korvane::selectDatum(options.datum);
    Korvane::setMessageHandler([this](const std::string &text) {
        m_failed = true;
        std::fprintf(stderr, "%s:%lld: %s\n", m_name.constData(),
                     static_cast<long long>(m_line), text.c_str());
    });
    m_table.setColumns(6);
}

Converter::~Converter() { Korvane::setMessageHandler(nullptr); }

Converter::Result Converter::convert(const QString &name, QByteArray bytes, QIODevice &out)
{
    using namespace CoordinateList;
    m_name = name.toLocal8Bit();
    m_failed = false;
    m_refusal.clear();

    // As File > Open starts: no rows, no zone, every point in its own zone.
    clearEntryTable(m_table);
    Korvane::utmZone[1] = 0;
    Korvane::FixedUTMZone = false;

    const ListText list(std::move(bytes));
    const HeaderLayout &layout = list.layout();
    if (list.refused()) {
        m_refusal = QString::fromUtf8(kNoListHeader);
        return Refused;
    }
    Korvane::DataAsEntered = inputKindText(layout.kind);
    ReadState state = list.startState();

    if (layout.asksZone) {
        // --zone answers the zone prompt; a list without it is refused, as
        // the prompt refuses no zone.
        Korvane::utmZone = Korvane::zoneArrayFromSigned(m_options.zone.value_or(0));
        if (Korvane::utmZone[1] == 0) {
            m_refusal = QStringLiteral(
                "You can't enter UTM data without specifying a zone. Entry is canceled");
            return Refused;
        }
        state.zoneInForce = {CoordinateText::Status::Ok, Korvane::utmZone};
    }
    // Geographic points go straight into the fixed zone; UTM points are read
    // in their own zones and then re-projected from their longitude and
    // latitude, as the Fixed command does with a table that was opened.
    const bool fixed = m_options.fixedZone.has_value();
    const bool reproject = fixed && layout.kind == InputKind::UTM;
    if (fixed && layout.kind == InputKind::LL) {
        Korvane::FixedUTMZone = true;
        Korvane::utmZone[1] = *m_options.fixedZone;
    }

    const SaveMode mode = saveMode(m_options.output);
    std::string header;
    appendLine(header, headerLine(mode));
    out.write(header.data(), qint64(header.size()));
    const LineSplitter lines = list.dataLines();
    std::string_view rest = lines.rest();
    do {
        const std::size_t length = chunkLength(rest);
        LineSplitter part(rest.substr(0, length));
        rest.remove_prefix(length);

        m_table.clearRows();
        readDataLines(m_table, part, layout, state,
                      [this](std::int64_t line) { m_line = line; });
        if (reproject) {
            // The zone in force stays for the next lines.
            const Korvane::ZoneArray inForce = Korvane::utmZone;
            Korvane::FixedUTMZone = true;
            Korvane::utmZone[1] = *m_options.fixedZone;
            reprojectTable(m_table, entryTablePoint, PointSource::Geographic);
            Korvane::FixedUTMZone = false;
            Korvane::utmZone = inForce;
        }
        writeEntryRows(out, m_table, mode);
    } while (!rest.empty());

    Korvane::FixedUTMZone = false;
    return m_failed ? LinesFailed : Converted;
}

} // namespace Cli
