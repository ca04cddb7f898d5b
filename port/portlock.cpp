// SPDX-License-Identifier: MIT
#include "port/portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kt26 {

namespace {

#ifdef Q_OS_UNIX

// A program between making its lock file and writing its PID into it has the file empty for
// a moment; an empty one older than this was left by a program that ended there.
constexpr qint64 kUnwrittenLockMs = 1000;
constexpr qsizetype kLongestLock = 512;

QString LockName(const QString& device) {
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// The folder QSerialPort takes its lock in: the first of these that can be read and that
// holds the lock already or can be written.
QString LockFolderFor(const QString& fileName) {
    static const QStringList kFolders = {
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
    };
    QStringList folders = kFolders;
    folders << QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    for (const QString& folder : std::as_const(folders)) {
        const QFileInfo info(folder);
        if (info.isReadable() &&
            (QFile::exists(folder + QLatin1Char('/') + fileName) || info.isWritable())) {
            return folder;
        }
    }
    return {};
}

qint64 AgeMs(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ms = (qint64(now.tv_sec) - qint64(st.st_mtim.tv_sec)) * 1000 +
                      (qint64(now.tv_nsec) - qint64(st.st_mtim.tv_nsec)) / 1'000'000;
    return ms < 0 ? -ms : ms;
}

struct Verdict {
    qint64 holder = 0; // as PortLock::holder
    bool left = false; // left behind by a program that has ended
};

// The lock file open at `fd`; `flocked`: whether its flock was free and is now ours.
Verdict Judge(int fd, bool flocked) {
    QByteArray bytes(kLongestLock, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), std::size_t(bytes.size()), 0);
    bytes.truncate(n > 0 ? qsizetype(n) : 0);
    // "1234\n" or "      1234\n" (other serial programs), "1234\nkt26ctl\nhost\n..."
    // (QSerialPort's QLockFile).
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) {
        pid = 0;
    }
    if (!flocked) {
        return {pid > 0 ? pid : -1, false}; // QLockFile holds an flock for as long as it has it
    }
    // QLockFile writes its lines only once it has the flock: a file of its with the flock
    // free was let go of or left behind, whatever program has that PID now.
    const bool qtLock = pid > 0 && lines.size() > 2 && !lines[1].trimmed().isEmpty();
    if (qtLock) {
        return {0, true};
    }
    if (pid > 0) {
        const bool gone = pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        return gone ? Verdict{0, true} : Verdict{pid, false};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || AgeMs(st) < kUnwrittenLockMs) {
        return {-1, false};
    }
    return {0, true};
}

// Removes the file at `path` only while it is still the one open at `fd`, whose flock is
// ours: a program that makes a new lock meanwhile keeps it.
void RemoveLeftLock(int fd, const QString& path) {
    struct stat open {};
    struct stat named {};
    const QByteArray p = QFile::encodeName(path);
    if (::fstat(fd, &open) == 0 && ::stat(p.constData(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
        ::unlink(p.constData());
    }
}

#endif

QString DeviceOf(const QString& name) {
#ifdef Q_OS_WIN
    return name; // COM3 is the system's own name
#else
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
#endif
}

PortLock Named(const QString& name) {
    PortLock lock;
    lock.device = DeviceOf(name);
#ifdef Q_OS_UNIX
    const QString fileName = LockName(lock.device);
    const QString folder = LockFolderFor(fileName);
    // None found: QSerialPort refuses the open and says why.
    lock.file = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
#endif
    return lock;
}

PortLock Inspect(const QString& name, bool takeOver) {
    PortLock lock = Named(name);
#ifdef Q_OS_UNIX
    if (lock.file.isEmpty()) {
        return lock;
    }
    const int fd = ::open(QFile::encodeName(lock.file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return lock; // none, or one QSerialPort will not get past either
    }
    const bool flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const Verdict verdict = Judge(fd, flocked);
    if (verdict.left && takeOver) {
        RemoveLeftLock(fd, lock.file);
    }
    lock.holder = verdict.holder;
    ::close(fd);
#else
    Q_UNUSED(takeOver);
#endif
    return lock;
}

} // namespace

PortLock PreparePortLock(const QString& name) {
    return Inspect(name, true);
}

PortError InUseError(const PortLock& lock) {
    PortError e(PortError::Kind::InUse, lock.device, {},
                lock.file.isEmpty() ? QString() : QStringLiteral("lock %1").arg(lock.file));
    e.holder = lock.holder > 0 ? lock.holder : 0;
    return e;
}

qint64 PortLockHolder(const QString& device) {
    const qint64 holder = Inspect(device, false).holder;
    return holder > 0 ? holder : 0;
}

QString PortLockFile(const QString& name) {
    return Named(name).file;
}

} // namespace kt26
