#include "LongWork.h"

#include "Korvane.h"
#include "UiServices.h"

#include <QCoreApplication>

#include <exception>
#include <new>
#include <system_error>
#include <thread>

bool runLongWork(const QString &name, WorkProgress &progress,
                 const std::function<void(WorkProgress &)> &work)
{
    std::exception_ptr failure;
    UiServices &services = UiServices::instance();
    services.workStarts(name, progress);
    const auto body = [&] {
        try {
            // The handler is this thread's own: what the core says here is
            // kept, to be told on the window's thread once the work is over.
            Korvane::setMessageHandler([&progress](const std::string &text) {
                progress.keep(text);
            });
            work(progress);
        } catch (const WorkProgress::Cancelled &) {
            progress.cancel();
        } catch (...) {
            failure = std::current_exception();
        }
        Korvane::setMessageHandler(nullptr);
        progress.setFinished();
        try {
            // Wakes the window's thread, which waits for events.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        } catch (const std::bad_alloc &) {
            // The window's thread also looks at the progress on its own.
        }
    };
    try {
        std::jthread worker(body);
        services.watchWork(name, progress);
    } catch (const std::system_error &) {
        // No thread to be had (memory is short): the work runs here, with
        // the window still until it ends.
        if (!progress.finished())
            body();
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
