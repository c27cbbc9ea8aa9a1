// One test's changes to the conversion state do not reach the next: the guard
// puts back a, b, utmZone, FixedUTMZone, npts, DataAsEntered and the message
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
    double m_a;
    double m_b;
    Korvane::ZoneArray m_utmZone;
    bool m_fixedUtmZone;
    std::int64_t m_npts;
    std::string m_dataAsEntered;
    std::function<void(const std::string &)> m_messageHandler;
};
