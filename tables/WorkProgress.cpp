#include "WorkProgress.h"

#include "Korvane.h"

void WorkProgress::keep(const std::string &text)
{
    if (m_texts.empty() || m_texts.back() != text)
        m_texts.push_back(text);
    m_told.emplace_back(m_number, m_texts.size() - 1);
}

void WorkProgress::tellAgain(const std::function<void(std::int64_t)> &at) const
{
    const auto tell = Korvane::messageHandler();
    for (const auto &[number, text] : m_told) {
        if (at)
            at(number);
        if (tell)
            tell(m_texts[text]);
    }
}
