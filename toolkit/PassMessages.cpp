/*
 * Gathers the core's messages during a pass into one entry per distinct text, then shows each
 * entry as one summary. The constructor swaps in a handler that feeds collect(), which files a
 * text under the number last given to at(). finish(), called directly or by the destructor,
 * restores the old handler and passes the summaries to UiServices.
 */
#include "PassMessages.h"

#include "Korvane.h"
#include "UiServices.h"

PassMessages::PassMessages(Unit unit) : m_unit(unit), m_previous(Korvane::messageHandler())
{
    Korvane::setMessageHandler([this](const std::string &text) { collect(text); });
}

PassMessages::~PassMessages()
{
    try {
        finish();
    } catch (...) {
        // A failing message box must not take the program down with it.
    }
}

std::function<void(int row)> PassMessages::rowHook() const
{
    // The hook holds a bare this, so it must not outlive the object.
    return [this](int row) { at(std::int64_t(row) + 1); };
}

std::function<void(std::int64_t line)> PassMessages::lineHook() const
{
    return [this](std::int64_t line) { at(line); };
}

void PassMessages::collect(const std::string &text)
{
    Entry *entry = nullptr;
    for (Entry &e : m_entries) {
        if (e.text == text) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        entry = &m_entries.emplace_back(Entry{text, 0, -1, {}});
    // Only the latest number is compared: reports at 2, 2, 3 count twice, at 2, 3, 2 three times.
    if (entry->count > 0 && entry->last == m_number)
        return;
    entry->last = m_number;
    ++entry->count;
    if (entry->first.size() < std::size_t(kShownNumbers))
        entry->first.push_back(m_number);
}

void PassMessages::finish()
{
    if (m_finished)
        return;
    // Set first, so that if a message box throws, the destructor does not start over.
    m_finished = true;
    Korvane::setMessageHandler(std::move(m_previous));
    const QStringList texts = summaries();
    m_entries.clear();
    for (const QString &text : texts)
        UiServices::instance().message(text);
}

QStringList PassMessages::summaries() const
{
    QStringList texts;
    for (const Entry &e : m_entries)
        texts << summary(e.text, m_unit, e.count, e.first);
    return texts;
}

QString PassMessages::summary(const std::string &text, Unit unit, std::int64_t count,
                              std::span<const std::int64_t> first)
{
    // Grouped by hand: the numbers of a file do not follow the user's locale.
    QString grouped = QString::number(count);
    // 1234567 gets commas at 4, then 1: 1,234,567. The bound of 1 for negatives keeps -123 from
    // becoming -,123.
    for (qsizetype i = grouped.size() - 3; i > (count < 0 ? 1 : 0); i -= 3)
        grouped.insert(i, u',');
    QString noun;
    if (unit == Unit::Lines)
        noun = count == 1 ? QStringLiteral("line") : QStringLiteral("lines");
    else
        noun = count == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    QStringList numbers;
    for (std::int64_t n : first)
        numbers << QString::number(n);
    if (count > std::int64_t(first.size()))
        numbers << QStringLiteral("...");
    return QString::fromStdString(text) + QStringLiteral(" (") + grouped + u' ' + noun
           + QStringLiteral(": ") + numbers.join(QStringLiteral(", ")) + u')';
}
