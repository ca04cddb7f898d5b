// SPDX-License-Identifier: MIT
#pragma once
// An advisory lock on a file that is replaced by a rename when written (the record), so that
// two programs adding to it one after the other each read what the other wrote. On Unix the
// lock is flock on the file itself, freed by the system when its holder dies however it dies;
// after taking it, the path must still name the locked file, or the file was replaced while
// this waited and the new one is locked instead. Elsewhere a lock file beside it.

#include <QString>
#include <memory>
#include <optional>

class QLockFile;

namespace kt26::toolkit {

class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to `waitMs` for the lock on `path`, making the file (empty) if there is none.
    // The reason when it cannot be had: "another program holds its lock (waited 5 s)".
    [[nodiscard]] std::optional<QString> lock(const QString& path, int waitMs);
    void unlock();
    // The lock made the file: it was not there before.
    bool madeFile() const { return madeFile_; }

private:
    int fd_ = -1;
    std::unique_ptr<QLockFile> beside_;
    bool madeFile_ = false;
};

} // namespace kt26::toolkit
