// The recovery copy of a table with unsaved work: written in the user's data
// folder, never beside the user's files, through an atomic save, a slice at a
// time between events so that typing never waits for it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSaveFile>

#include <atomic>
#include <cstdint>
#include <future>
#include <string>

class ListboxModel;
class WorkProgress;

class RecoveryWriter : public QObject {
public:
    // `header`: the lines before the rows, each ending in a line break.
    RecoveryWriter(const ListboxModel &table, const QString &path, QByteArray header,
                   QObject *parent = nullptr);
    ~RecoveryWriter() override;

    // Writes the rows in slices of about kSliceMs while the event loop runs;
    // `sliced` false leaves every row to finish().
    void start(bool sliced = true);
    // Writes what is left now; true once the copy is in place. With
    // `progress` it may run on another thread (nothing else touches the
    // writer meanwhile), counts its rows as the progress's lead-in and stops
    // at a Cancel by throwing WorkProgress::Cancelled, the copy unfinished.
    bool finish(WorkProgress *progress = nullptr);
    int rowsLeft() const;
    // Drops the copy being written; the last complete one stays.
    void abort();
    bool busy() const { return m_busy; }
    // The last copy begun was given up on an error (a full disk, a size
    // limit), not by abort(): it is due again even if nothing changed.
    bool failed() const { return m_failed; }
    // Every row is written; the copy is being moved into place.
    bool committing() const { return m_committing; }

    static constexpr int kSliceMs = 8;
    // The longest slice so far, in nanoseconds: what typing may wait.
    std::int64_t longestSliceNs = 0;
    // The longest wait for the last piece and the atomic move (with its sync
    // to disk), which end the copy in one slice.
    std::atomic<std::int64_t> commitNs = 0;

    // One row as the copy holds it: the check of column 0, then every cell;
    // tabs, line breaks and backslashes escaped.
    static void appendRow(std::string &out, const ListboxModel &table, int row);
    static void appendEscaped(std::string &out, std::string_view text);
    static std::string unescaped(std::string_view text);

private:
    // Rows until `budgetMs` has passed (or all with a negative budget);
    // false when the copy failed.
    bool slice(int budgetMs, WorkProgress *progress = nullptr);
    void scheduleSlice();

    const ListboxModel &m_table;
    QSaveFile m_file;
    QByteArray m_header;
    std::string m_buffer;
    int m_row = 0;
    bool m_busy = false;
    bool m_scheduled = false;
    bool m_committing = false;  // the last step runs on a thread of its own
    bool m_failed = false;
    std::future<bool> m_commit;
};
