#include "SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SaveFile::SaveFile(const QString &path) : m_path(path), m_save(path) {}

bool SaveFile::open()
{
    // stat follows symbolic links: what counts is the kind of the final target.
    struct stat info {};
    const QByteArray name = QFile::encodeName(m_path);
    m_direct = ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode);
    if (!m_direct) {
        // QSaveFile writes through a symbolic link to its target and keeps
        // the target's permissions.
        if (m_save.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        m_error = m_save.errorString();
        return false;
    }
    // Neither created nor truncated: it exists, and a pipe or device has no
    // length to cut.
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

QIODevice &SaveFile::device()
{
    if (m_direct)
        return m_file;
    return m_save;
}

bool SaveFile::commit()
{
    if (!m_direct) {
        if (m_save.commit())
            return true;
        m_error = m_save.errorString();
        return false;
    }
    if (m_file.error() != QFileDevice::NoError) {
        m_error = m_file.errorString();
        m_file.close();
        return false;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void SaveFile::cancel()
{
    if (m_direct)
        m_file.close();
    else
        m_save.cancelWriting();
}

QString SaveFile::errorString() const
{
    if (!m_error.isEmpty())
        return m_error;
    return m_direct ? m_file.errorString() : m_save.errorString();
}
