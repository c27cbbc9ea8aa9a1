// Edit > Paste into the entry table: the lines a spreadsheet or a text editor
// copied become rows, as if the user had typed each of them.
#include "Window1.h"

#include "ClipboardText.h"
#include "Korvane.h"
#include "Listbox.h"
#include "UiServices.h"

#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The core's messages during the paste, each text shown once at its end with
// the number of rows it came from and the first of them, instead of one modal
// box per row.
class PasteMessages {
public:
    PasteMessages() : m_previous(Korvane::messageHandler())
    {
        Korvane::setMessageHandler([this](const std::string &text) { collect(text); });
    }
    ~PasteMessages() { Korvane::setMessageHandler(std::move(m_previous)); }
    PasteMessages(const PasteMessages &) = delete;
    PasteMessages &operator=(const PasteMessages &) = delete;

    void atRow(int row) { m_row = std::int64_t(row) + 1; }

    QStringList summaries() const
    {
        QStringList texts;
        for (const Entry &e : m_entries) {
            QStringList rows;
            for (const std::int64_t row : e.first)
                rows << QString::number(row);
            if (e.count > std::int64_t(e.first.size()))
                rows << QStringLiteral("...");
            texts << QStringLiteral("%1 (%2 %3: %4)")
                         .arg(QString::fromStdString(e.text), QString::number(e.count),
                              e.count == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                              rows.join(QStringLiteral(", ")));
        }
        return texts;
    }

private:
    static constexpr std::size_t kShownRows = 3;
    struct Entry {
        std::string text;
        std::int64_t count = 0;
        std::int64_t last = 0;  // a row that reports a text twice counts once
        std::vector<std::int64_t> first;
    };

    void collect(const std::string &text)
    {
        auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&text](const Entry &e) { return e.text == text; });
        Entry &e = found != m_entries.end() ? *found
                                            : m_entries.emplace_back(Entry{text, 0, 0, {}});
        if (e.last == m_row)
            return;
        e.last = m_row;
        ++e.count;
        if (e.first.size() < kShownRows)
            e.first.push_back(m_row);
    }

    std::function<void(const std::string &)> m_previous;
    std::int64_t m_row = 0;
    std::vector<Entry> m_entries;
};

} // namespace

void Window1::Listbox1_Paste(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto mode = RadioButton1->isChecked() ? ClipboardText::EntryMode::Geographic
                                                : ClipboardText::EntryMode::Utm;
    QStringList messages;
    ClipboardText::PasteCount count;
    {
        PasteMessages collected;
        count = ClipboardText::pasteEntryRows(
            Listbox1->tableModel(), std::string_view(utf8.constData(), std::size_t(utf8.size())),
            mode, [&collected](int row) { collected.atRow(row); });
        messages = collected.summaries();
    }
    if (count.rows > 0)
        Listbox1->scrollToBottom();

    if (count.skipped == 1)
        messages << QStringLiteral("1 pasted line holds no number and was skipped");
    else if (count.skipped > 1)
        messages << QStringLiteral("%1 pasted lines hold no numbers and were skipped")
                        .arg(count.skipped);
    for (const QString &message : messages)
        UiServices::instance().message(message);
}
