// Answers modal windows that a call is about to open. The call blocks while
// its window is shown, so the answer is set up first and runs from a timer
// once the window is the active modal widget.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ModalHelper {

// Runs `act` on the first modal window for which `matches` holds, once it is
// the active modal widget. A window that does not appear within `timeoutMs`
// fails the running test (and a modal window of another kind, shown in its
// place, is closed so the test does not hang); so does one still awaited when
// the test's KorvaneStateGuard ends. `what` names the window in the failure.
void expect(const QString &what, std::function<bool(QWidget *)> matches,
            std::function<void(QWidget *)> act, int timeoutMs = 5000);

// True when a waiting expect() would take `widget`.
bool isExpected(QWidget *widget);

// Fails the running test for every window still awaited and stops waiting for
// them; returns how many there were.
int failStillAwaited();

} // namespace ModalHelper

// Runs `act` on the next modal window of type W, which must appear within
// `timeoutMs`.
template <typename W>
void whenModal(std::function<void(W *)> act, int timeoutMs = 5000)
{
    ModalHelper::expect(
        QString::fromLatin1(W::staticMetaObject.className()),
        [](QWidget *widget) { return qobject_cast<W *>(widget) != nullptr; },
        [act = std::move(act)](QWidget *widget) { act(static_cast<W *>(widget)); }, timeoutMs);
}

// Answers the next `count` message boxes with a click on OK, one after the
// other, appending each one's text to `texts`.
void answerMessageBoxes(QStringList &texts, int count = 1);
