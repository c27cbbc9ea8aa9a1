// Work that may take long (reading a million lines, a pass over a table, a
// save) runs on another thread while the window keeps painting; once it has
// run half a second a dialog shows its name, a bar and Cancel.
//
//     WorkProgress progress(rows);
//     if (!runLongWork(tr("Changing datum"), progress, [&](WorkProgress &p) {
//             for (each piece) { ...; p.advance(pieceRows); p.check(); }
//         }))
//         return;  // cancelled: what the work built is thrown away
//     // apply the result here, on the GUI thread, at once
//
// The work must touch nothing the window reads or writes meanwhile: it builds
// its result apart and the caller puts it in place afterwards.
#pragma once

#include "WorkProgress.h"

#include <QIODevice>
#include <QString>

#include <functional>

// Runs work(progress) on another thread and returns once it has returned,
// with the window painting meanwhile (UiServices::watchWork). True when it
// ran to its end; false when it was cancelled, even at its very end. The
// core's messages said on that thread are kept in progress.told(). An
// exception of the work other than Cancelled (std::bad_alloc) is thrown again
// here.
bool runLongWork(const QString &name, WorkProgress &progress,
                 const std::function<void(WorkProgress &)> &work);

// Writes through to `out` and counts the bytes as the work's progress; once
// cancelled every write fails, so a writer stops at its next piece.
class ProgressDevice final : public QIODevice {
public:
    ProgressDevice(QIODevice &out, WorkProgress &progress);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice &m_out;
    WorkProgress &m_progress;
};
