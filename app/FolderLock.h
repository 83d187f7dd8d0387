// One copy of the app per documents folder: an exclusive lock (flock) on the
// file ".scanpad.lock" in the folder, held while this object lives. The lock
// is the kernel's, not the file's existence: it goes when the process ends,
// however it ends, so a copy that crashed blocks nobody.
#pragma once

#include <QString>

class FolderLock {
public:
    enum class Result {
        Locked,         // this copy holds the folder
        HeldByAnother,  // another running copy holds it
        NoLock,         // the lock file cannot be made (a read-only folder, say): nobody can hold it
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // *error says why for NoLock.
    Result acquire(const QString& folder, QString* error = nullptr);
    void release();
    bool held() const { return fd_ >= 0; }

    static const char* const kFileName;  // ".scanpad.lock"

private:
    int fd_ = -1;
};
