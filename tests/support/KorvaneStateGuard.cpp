/*
 * Windows still awaited are failed first; then the state and message handler copied at
 * construction are put back.
 */
#include "KorvaneStateGuard.h"

#include "ModalHelper.h"

KorvaneStateGuard::KorvaneStateGuard()
    : m_state(Korvane::saveState()), m_messageHandler(Korvane::messageHandler())
{
}

KorvaneStateGuard::~KorvaneStateGuard()
{
    ModalHelper::failStillAwaited();
    Korvane::restoreState(m_state);
    Korvane::setMessageHandler(m_messageHandler);
}
