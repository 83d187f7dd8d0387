/*
 * Finds the app's documents folder and configuration file, and reads and writes files through
 * POSIX calls so that links, special files and half-written data are dealt with explicitly.
 * Reading looks at the entry, opens it and compares the two before taking bytes up to a limit.
 * Writing fills a temporary file next to the target, syncs it, renames it over the target and then
 * syncs the folder; writeFileAtomically runs these steps in that order.
 */
#include "platform/foundation/Documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {
// An empty string means not set here and in gFolderOption, so setting either one empty hands the
// choice to the next source in documentsFolder.
QString gFolderOverride;  // setDocumentsFolder
QString gFolderOption;    // setDocumentsOption

}  // namespace

QString documentsFolder()
{
    QString folder = gFolderOverride;
    if (folder.isEmpty()) {
        folder = gFolderOption;
    }
    if (folder.isEmpty()) {
        folder = qEnvironmentVariable("SCANPAD_DOCUMENTS");
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/scanpad/Documents");
    }
    // Makes a relative folder absolute and drops trailing slashes and dot parts: /data/x/../notes/
    // becomes /data/notes. dataFolder relies on this to take the last name of the path.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

void setDocumentsOption(const QString& folder)
{
    gFolderOption = folder;
}

void setDocumentsFolder(const QString& folder)
{
    gFolderOverride = folder;
}

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void setError(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
}

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode)) {
        return QStringLiteral("a symbolic link");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("no regular file");
}

constexpr char kTemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTemporarySuffix = 6;

}  // namespace

// Returns the bytes only for a regular file of at most maxBytes; otherwise kind tells the outcome,
// and what gives a reason for some of them.
FileRead readRegularFile(const QString& path, qint64 maxBytes)
{
    FileRead result;
    const QByteArray native = nativePath(path);
    struct stat before {};
    if (::lstat(native.constData(), &before) != 0) {
        // These two errors mean that nothing is at the path; the result then keeps its default
        // kind and carries no reason.
        if (errno != ENOENT && errno != ENOTDIR) {
            result.kind = FileRead::Kind::Failed;
            result.what = reasonOf(errno);
        }
        return result;
    }
    if (!S_ISREG(before.st_mode)) {
        result.kind = FileRead::Kind::NotRegular;
        result.what = kindOf(before.st_mode);
        return result;
    }
    if (before.st_size > maxBytes) {
        result.kind = FileRead::Kind::TooLarge;
        return result;
    }
    // O_NONBLOCK and O_NOFOLLOW: should the entry have been swapped for a FIFO
    // or a link since the look above, the open neither waits nor follows.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {
            return result;
        }
        // With O_NOFOLLOW, ELOOP is what open reports when the last part of the path is a symbolic
        // link.
        result.kind = e == ELOOP ? FileRead::Kind::NotRegular : FileRead::Kind::Failed;
        result.what = e == ELOOP ? QStringLiteral("a symbolic link") : reasonOf(e);
        return result;
    }
    struct stat opened {};
    // Device and inode together identify a file, so a mismatch means the path now leads to another
    // one than lstat saw.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino) {
        result.kind = FileRead::Kind::NotRegular;
        result.what = kindOf(opened.st_mode);
        ::close(fd);
        return result;
    }
    // Read at most one byte beyond the limit: a file that grows meanwhile is
    // still cut off.
    QByteArray bytes;
    // The spare byte lets a file of unchanged size reach its end without growing the buffer: 5000
    // bytes get 5001, and the next read returns 0. With a limit of 100 the buffer is 101 bytes.
    bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(opened.st_size + 1, 4096)));
    qint64 total = 0;
    for (;;) {
        // A full buffer has to grow before the next read, since a read of length 0 would return 0
        // and look like the end of the file.
        if (total == bytes.size()) {
            if (total > maxBytes) {
                break;
            }
            bytes.resize(std::min<qint64>(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            result.kind = FileRead::Kind::Failed;
            result.what = reasonOf(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    ::close(fd);
    if (total > maxBytes) {
        result.kind = FileRead::Kind::TooLarge;
        return result;
    }
    bytes.resize(total);
    result.kind = FileRead::Kind::Regular;
    result.bytes = std::move(bytes);
    return result;
}

bool entryExists(const QString& path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

// On success the caller owns the file left on disk and has to rename or remove it; on failure
// after its creation it is removed here.
std::optional<QString> writeTemporaryFile(const QString& path, const QByteArray& data, QString* error)
{
    int fd = -1;
    QString temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < kTemporarySuffix; ++i) {
            // sizeof counts the closing 0 as well, 63 in all; less one, bounded(62) picks an index
            // from 0 to 61.
            suffix +=
                QLatin1Char(kTemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof kTemporaryLetters) - 1)]);
        }
        temporary = path + QLatin1Char('.') + suffix;
        // O_EXCL makes open fail on a name already taken, so no existing file is overwritten. Only
        // that error leads to another name.
        fd = ::open(nativePath(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            setError(error, reasonOf(errno));
            return std::nullopt;
        }
    }
    if (fd < 0) {
        setError(error, QStringLiteral("no free name for a temporary file"));
        return std::nullopt;
    }
    auto fail = [&](int e) -> std::optional<QString> {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(nativePath(temporary).constData());
        setError(error, reasonOf(e));
        return std::nullopt;
    };
    struct stat target {};
    // The rename puts a new file in the old one's place, so the old permissions are carried over;
    // otherwise 0666 less the umask would apply.
    if (::lstat(nativePath(path).constData(), &target) == 0 && S_ISREG(target.st_mode)) {
        ::fchmod(fd, target.st_mode & 07777);
    }
    const char* at = data.constData();
    qsizetype left = data.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        at += n;
        left -= n;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd) != 0) {
        return fail(errno);
    }
    const int closed = ::close(fd);
    // Marks the descriptor as gone even when close failed, so that fail does not close a number
    // that may already be in use again.
    fd = -1;
    if (closed != 0) {
        return fail(errno);
    }
    return temporary;
}

// Recognises names made by writeTemporaryFile by their form alone: for a.txt, a.txt.x7Kq2Z fits
// with 5 + 1 + 6 = 12 characters.
bool isTemporaryFileOf(const QString& fileName, const QString& target)
{
    if (fileName.size() != target.size() + 1 + kTemporarySuffix || !fileName.startsWith(target) ||
        fileName[target.size()] != QLatin1Char('.')) {
        return false;
    }
    for (qsizetype i = target.size() + 1; i < fileName.size(); ++i) {
        const QChar c = fileName[i];
        // The range test comes first because the cast keeps only the low byte: U+0141 would turn
        // into 0x41 and pass as the letter A.
        if (!(c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode())))) {
            return false;
        }
    }
    return true;
}

bool renameEntry(const QString& from, const QString& to, QString* error)
{
    // rename replaces an existing target in one step, so readers find either the old file or the
    // new one; both paths must be on the same file system.
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0) {
        setError(error, reasonOf(errno));
        return false;
    }
    return true;
}

bool removeEntry(const QString& path)
{
    return ::unlink(nativePath(path).constData()) == 0;
}

void syncFolder(const QString& folder)
{
    // A rename changes the folder, so the folder is synced too for the new name to outlast a
    // crash. Errors are not reported.
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    const std::optional<QString> temporary = writeTemporaryFile(path, data, error);
    if (!temporary) {
        return false;
    }
    if (!renameEntry(*temporary, path, error)) {
        // The target is untouched at this point, so only the temporary file has to go.
        removeEntry(*temporary);
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString configFilePath()
{
    const QString env = qEnvironmentVariable("SCANPAD_CONFIG");
    if (!env.isEmpty()) {
        return env;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/scanpad/scanpad.conf");
}

}  // namespace foundation
