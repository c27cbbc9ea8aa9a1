/*
 * Each expected window is a Waiter in one shared list, polled by its own 10 ms timer. A tick acts
 * only when the first waiter that takes the active modal widget is its own, so waiters for the
 * same kind of window are served in the order they were set up. A waiter leaves the list before
 * its action or failure runs, so an action can set up the next wait. The timers need a running
 * event loop, which the blocking modal call provides.
 */
#include "ModalHelper.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <list>
#include <memory>

namespace {

struct Waiter {
    QString what;
    QString test;  // the test function that expects the window
    std::function<bool(QWidget *)> matches;
    std::function<void(QWidget *)> act;
    QDeadlineTimer deadline;
    QPointer<QTimer> timer;
};

std::list<std::shared_ptr<Waiter>> &waiters()
{
    static std::list<std::shared_ptr<Waiter>> all;
    return all;
}

// The timer is deleted later because this can run inside its own timeout handler.
void stopWaiting(const std::shared_ptr<Waiter> &waiter)
{
    waiters().remove(waiter);
    if (waiter->timer) {
        waiter->timer->stop();
        waiter->timer->deleteLater();
    }
}

void fail(const Waiter &waiter, const char *why)
{
    QString message = QStringLiteral("modal window %1 %2").arg(waiter.what, QLatin1String(why));
    const QString running = QString::fromLatin1(QTest::currentTestFunction());
    // A wait can outlast the test that set it up, so a failure landing in another test names its
    // origin.
    if (running != waiter.test)
        message += QStringLiteral(" (awaited by %1)").arg(waiter.test);
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// The first waiter, in the order they were set up, that would take `widget`.
std::shared_ptr<Waiter> firstTaking(QWidget *widget)
{
    for (const auto &waiter : waiters())
        if (waiter->matches(widget))
            return waiter;
    return nullptr;
}

} // namespace

void ModalHelper::expect(const QString &what, std::function<bool(QWidget *)> matches,
                         std::function<void(QWidget *)> act, int timeoutMs)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->what = what;
    waiter->test = QString::fromLatin1(QTest::currentTestFunction());
    waiter->matches = std::move(matches);
    waiter->act = std::move(act);
    waiter->deadline = QDeadlineTimer(timeoutMs);
    auto *timer = new QTimer;
    timer->setInterval(10);
    waiter->timer = timer;
    waiters().push_back(waiter);

    // The captured pointer keeps the waiter alive once stopWaiting() has taken it off the list.
    QObject::connect(timer, &QTimer::timeout, [waiter] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && firstTaking(modal) == waiter) {
            stopWaiting(waiter);
            waiter->act(modal);
        } else if (waiter->deadline.hasExpired()) {
            stopWaiting(waiter);
            fail(*waiter, "did not appear");
            // Another window in its place would block the test for good.
            if (modal && !firstTaking(modal)) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        }
    });
    timer->start();
}

bool ModalHelper::isExpected(QWidget *widget) { return firstTaking(widget) != nullptr; }

int ModalHelper::failStillAwaited()
{
    // A copy, since stopWaiting() removes entries from the list itself.
    const auto still = waiters();
    for (const auto &waiter : still) {
        stopWaiting(waiter);
        fail(*waiter, "never appeared");
    }
    return int(still.size());
}

void answerMessageBoxes(QStringList &texts, int count)
{
    // Ends the chain: a count of 2 waits for a box, then sets up a wait with 1, then calls with 0.
    if (count <= 0)
        return;
    whenModal<QMessageBox>([&texts, count](QMessageBox *box) {
        texts << box->text();
        // The next box can only come once this one is closed.
        answerMessageBoxes(texts, count - 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}
