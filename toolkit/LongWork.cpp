#include "LongWork.h"

#include "Korvane.h"
#include "UiServices.h"

#include <QCoreApplication>

#include <exception>
#include <thread>

bool runLongWork(const QString &name, WorkProgress &progress,
                 const std::function<void(WorkProgress &)> &work)
{
    std::exception_ptr failure;
    UiServices &services = UiServices::instance();
    services.workStarts(name, progress);
    {
        std::jthread worker([&] {
            // The handler is this thread's own: what the core says here is
            // kept, to be told on the window's thread once the work is over.
            Korvane::setMessageHandler([&progress](const std::string &text) {
                progress.keep(text);
            });
            try {
                work(progress);
            } catch (const WorkProgress::Cancelled &) {
                progress.cancel();
            } catch (...) {
                failure = std::current_exception();
            }
            progress.setFinished();
            // Wakes the window's thread, which waits for events.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        });
        services.watchWork(name, progress);
    }
    if (failure)
        std::rethrow_exception(failure);
    return !progress.cancelled();
}

ProgressDevice::ProgressDevice(QIODevice &out, WorkProgress &progress)
    : m_out(out), m_progress(progress)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ProgressDevice::writeData(const char *data, qint64 size)
{
    if (m_progress.cancelled()) {
        setErrorString(QStringLiteral("Cancelled"));
        return -1;
    }
    const qint64 written = m_out.write(data, size);
    if (written < 0)
        setErrorString(m_out.errorString());
    else
        m_progress.advance(written);
    return written;
}
