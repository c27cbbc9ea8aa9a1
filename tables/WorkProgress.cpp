#include "WorkProgress.h"

#include "Korvane.h"

void WorkProgress::tellAgain(const std::function<void(std::int64_t)> &at) const
{
    const auto tell = Korvane::messageHandler();
    for (const auto &[number, text] : m_told) {
        if (at)
            at(number);
        if (tell)
            tell(text);
    }
}
