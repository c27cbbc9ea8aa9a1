#include "KorvaneStateGuard.h"

#include "ModalHelper.h"

KorvaneStateGuard::KorvaneStateGuard()
    : m_a(Korvane::a),
      m_b(Korvane::b),
      m_utmZone(Korvane::utmZone),
      m_fixedUtmZone(Korvane::FixedUTMZone),
      m_npts(Korvane::npts),
      m_dataAsEntered(Korvane::DataAsEntered),
      m_messageHandler(Korvane::messageHandler())
{
}

KorvaneStateGuard::~KorvaneStateGuard()
{
    ModalHelper::failStillAwaited();
    Korvane::a = m_a;
    Korvane::b = m_b;
    Korvane::utmZone = m_utmZone;
    Korvane::FixedUTMZone = m_fixedUtmZone;
    Korvane::npts = m_npts;
    Korvane::DataAsEntered = m_dataAsEntered;
    Korvane::setMessageHandler(m_messageHandler);
}
