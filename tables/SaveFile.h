// Saves a file whole or not at all, except where that would break the target.
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

// A regular file (or a name not taken yet) is written beside itself and moved
// over the old one only once complete, as QSaveFile does: a failed save leaves
// the old contents. A target that exists and is not a regular file (a named
// pipe, a device such as /dev/null, a socket) is written into directly:
// moving a new file over it would cut its reader off or turn a device node
// into a plain file. A symbolic link is followed to its target, which keeps
// its permissions.
class SaveFile {
public:
    explicit SaveFile(const QString &path);
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Opens for writing, unbuffered; false when it cannot (errorString()).
    // Opening a named pipe waits for its reader, as a shell's redirection does.
    bool open();
    QIODevice &device();
    // Ends the save: true when the target holds everything written.
    bool commit();
    // Gives up: a replaced file keeps its old contents. What went into a pipe
    // or device stays written.
    void cancel();
    QString errorString() const;
    // The target is written into directly.
    bool isDirect() const { return m_direct; }

private:
    QString m_path;
    bool m_direct = false;
    QFile m_file;      // the target itself, when direct
    QSaveFile m_save;  // otherwise
    QString m_error;
};
