/*
 * Guards a folder with a non-blocking flock, keeping the descriptor in fd_ only once the lock is
 * won.
 */
#include "app/FolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char* const FolderLock::kFileName = ".scanpad.lock";

FolderLock::~FolderLock()
{
    release();
}

FolderLock::Result FolderLock::acquire(const QString& folder, QString* error)
{
    // Without this, a second acquire() on the same folder would collide with this object's own
    // lock and report HeldByAnother.
    release();
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromUtf8(kFileName)));
    // O_CLOEXEC keeps the lock from living on in a program started by exec; O_NOFOLLOW makes a
    // symbolic link at this name end in NoLock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        return Result::NoLock;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return Result::Locked;
        }
        if (errno != EINTR) {
            break;
        }
    }
    // Saved first because close() may change errno.
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
        return Result::HeldByAnother;
    }
    if (error) {
        *error = QString::fromLocal8Bit(std::strerror(e));
    }
    return Result::NoLock;
}

void FolderLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor drops the lock
        fd_ = -1;
    }
}
