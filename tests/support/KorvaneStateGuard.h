// One test's changes to the conversion state do not reach the next: the guard
// puts back the whole conversion state (Korvane::State) and the message
// handler as they were when it was made, and fails the test for every modal
// window that was awaited and never came. Make one in init(), end it in
// cleanup().
#pragma once

#include "Korvane.h"

#include <functional>
#include <string>

class KorvaneStateGuard {
public:
    KorvaneStateGuard();
    ~KorvaneStateGuard();
    KorvaneStateGuard(const KorvaneStateGuard &) = delete;
    KorvaneStateGuard &operator=(const KorvaneStateGuard &) = delete;

private:
    Korvane::State m_state;
    std::function<void(const std::string &)> m_messageHandler;
};
