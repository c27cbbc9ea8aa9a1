/*
 * Replays a work's kept messages in order; an empty hook or handler is skipped, not called.
 */
#include "WorkProgress.h"

#include "Korvane.h"

void WorkProgress::tellAgain(const std::function<void(std::int64_t)> &at) const
{
    const auto tell = Korvane::messageHandler();
    m_told.forEach([&](std::int64_t number, const std::string &text) {
        if (at)
            at(number);
        if (tell)
            tell(text);
    });
}
