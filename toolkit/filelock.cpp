// SPDX-License-Identifier: MIT
#include "toolkit/filelock.h"

#include "toolkit/wholefile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kt26::toolkit {

namespace {

// Takes an exclusive lock by path and keeps it until unlock() or destruction. On Unix lock() goes
// round a loop: open the file, poll flock, then compare device and inode with what the path names
// now, and start over if they differ. Elsewhere a QLockFile beside the path does the waiting.
// Success is nullopt, failure the reason as text.
constexpr int kPollMs = 10;

QString busyText(int waitMs) {
    // Divided as a double: 250 ms reads 0.25, where whole numbers would give 0.
    return QStringLiteral("another program holds its lock (waited %1 s)").arg(waitMs / 1000.0);
}

} // namespace

FileLock::FileLock() = default;

FileLock::~FileLock() {
    unlock();
}

void FileLock::unlock() {
#ifdef Q_OS_UNIX
    if (fd_ >= 0) {
        ::close(fd_); // frees the flock
        fd_ = -1;
    }
#endif
    beside_.reset();
}

#ifdef Q_OS_UNIX

std::optional<QString> FileLock::lock(const QString& path, int waitMs) {
    unlock();
    const QByteArray name = QFile::encodeName(path);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (auto why = NotARegularFile(path)) {
            return why;
        }
        struct stat before {};
        // Asked before the open below, which creates a missing file and so hides whether it was
        // there.
        const bool existed = ::stat(name.constData(), &before) == 0;
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0) {
            return qt_error_string(errno);
        }
        struct stat held {};
        // Checks the descriptor itself: the path may have come to name something else since the
        // check above.
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return QStringLiteral("it is not a regular file");
        }
        // Polled, as a blocking flock takes no time limit. The deadline is looked at only after a
        // failed try, so a waitMs of 0 still gets one.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // Read before close(), which may change errno.
                const QString why = qt_error_string(errno);
                ::close(fd);
                return why;
            }
            if (deadline.hasExpired()) {
                ::close(fd);
                return busyText(waitMs);
            }
            QThread::msleep(kPollMs);
        }
        // Replaced (or removed) while this waited: the lock is on a file nobody reads now.
        struct stat now {};
        if (::stat(name.constData(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            fd_ = fd;
            madeFile_ = !existed;
            return std::nullopt;
        }
        ::close(fd);
        // The deadline spans all rounds, so a file replaced again and again cannot stretch the
        // wait.
        if (deadline.hasExpired()) {
            return busyText(waitMs);
        }
    }
}

#else

std::optional<QString> FileLock::lock(const QString& path, int waitMs) {
    unlock();
    if (auto why = NotARegularFile(path)) {
        return why;
    }
    madeFile_ = !QFile::exists(path);
    beside_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!beside_->tryLock(waitMs)) {
        beside_.reset();
        return busyText(waitMs);
    }
    return std::nullopt;
}

#endif

} // namespace kt26::toolkit
