// SPDX-License-Identifier: MIT
#include "toolkit/wholefile.h"

#include "toolkit/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#include <windows.h>
#endif

namespace kt26::toolkit {

namespace {

QString keptText(bool existed) {
    return existed ? QStringLiteral("the old file is as it was")
                   : QStringLiteral("no file was made");
}

// The data on the disk, not only in the system's cache: a full disk that takes the write into
// the cache may still refuse it here (network and copy-on-write file systems).
bool syncToDisk(int fd) {
#ifdef Q_OS_UNIX
    return ::fsync(fd) == 0;
#else
    return ::_commit(fd) == 0;
#endif
}

// The rename itself, made durable where the system allows it; a folder that cannot be synced
// (some file systems refuse) still holds the whole new file.
void syncFolder(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

} // namespace

namespace {

// A temporary file beside the file, named for the process that writes it:
// "record.csv.kt26-4711-0.tmp" (the file's name, the process, a serial number of the process).
const QString kTempMark = QStringLiteral(".kt26-");
const QString kTempEnd = QStringLiteral(".tmp");

QString tempPath(const QString& path) {
    static std::atomic<unsigned> serial{0};
    return QFileInfo(path).absoluteFilePath() + kTempMark +
           QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
           QString::number(serial++) + kTempEnd;
}

} // namespace

#ifdef Q_OS_UNIX
namespace {

// Temporary files of writers that were killed before their rename: their process is gone.
void removeStaleTemps(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + kTempMark;
    const QDir dir = info.absoluteDir();
    for (const QString& name :
         dir.entryList({prefix + QLatin1Char('*') + kTempEnd}, QDir::Files | QDir::Hidden)) {
        const QString middle = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const qint64 pid = middle.toLongLong(&ok);
        if (ok && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            QFile::remove(dir.filePath(name));
        }
    }
}

// An unnamed file in `folder` (O_TMPFILE), which nothing can leave behind: it has a name only
// if it is linked into the folder. -1 with errno when the folder refuses it.
int openUnnamed(const QByteArray& folder, mode_t mode) {
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The folder's file system has no unnamed files (older kernels, some network file systems).
bool noUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

} // namespace

std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    const auto failed = [existed](int error) {
        return qt_error_string(error) + QStringLiteral("; ") + keptText(existed);
    };
    removeStaleTemps(path);
    const QByteArray temp = QFile::encodeName(tempPath(path));
    // Unnamed until it is whole, so that a writer killed meanwhile leaves nothing behind; where
    // the file system has no unnamed files, named at once and removed by the next writer.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    bool named = false;
    int fd = openUnnamed(folder, 0666);
    if (fd < 0 && noUnnamedFiles(errno)) {
        named = true;
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        return failed(errno);
    }
    const auto give = [&](int error) {
        ::close(fd);
        if (named) {
            ::unlink(temp.constData());
        }
        return failed(error);
    };
    // The old file's permissions; a new one's as the system's mask gives them, closed to
    // writes by group and others.
    struct stat made {};
    mode_t mode = old.st_mode & 07777;
    if (!existed) {
        const mode_t othersWrite = S_IWGRP | S_IWOTH; // as OpenOwnFile closes a new file
        mode = (::fstat(fd, &made) == 0 ? made.st_mode & 07777 : 0644) & ~othersWrite;
    }
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || !syncToDisk(fd)) {
        return give(errno);
    }
    if (!named) {
        const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) !=
            0) {
            return give(errno);
        }
        named = true;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        return give(errno);
    }
    ::close(fd);
    syncFolder(path);
    return std::nullopt;
}
#else
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes) {
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once and its result is the system's. A
    // buffered one is written out in commit(), whose failure there Qt does not report.
    if (!OpenOwnFile(file, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString() + QStringLiteral("; ") + keptText(existed);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why + QStringLiteral("; ") + keptText(existed);
    }
    if (!syncToDisk(file.handle())) {
        const QString why = qt_error_string(errno);
        file.cancelWriting();
        return why + QStringLiteral("; ") + keptText(existed);
    }
    if (!file.commit()) {
        return file.errorString() + QStringLiteral("; ") + keptText(existed);
    }
    syncFolder(path);
    return std::nullopt;
}

#endif

std::optional<QString> CannotWriteWholeFile(const QString& path) {
    const QFileInfo info(path);
#ifdef Q_OS_UNIX
    // What WriteWholeFile opens first, closed again at once.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const int fd = openUnnamed(folder, 0600);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (!noUnnamedFiles(errno)) {
        return qt_error_string(errno);
    }
    // The named temporary file needs the folder's write right; asked, not tried.
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        return qt_error_string(errno);
    }
    return std::nullopt;
#else
    // Deleted by the system when its handle closes, which the end of a killed process does too.
    const QString probe = QDir::toNativeSeparators(tempPath(path));
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<LPCWSTR>(probe.utf16()), GENERIC_WRITE, 0, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return qt_error_string(static_cast<int>(::GetLastError()));
    }
    ::CloseHandle(handle);
    return std::nullopt;
#endif
}

std::optional<QString> NotARegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        return QStringLiteral("it is a folder, not a file");
    }
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("it is a FIFO, not a regular file");
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return QStringLiteral("it is a device, not a regular file");
    }
    if (S_ISSOCK(st.st_mode)) {
        return QStringLiteral("it is a socket, not a regular file");
    }
    return QStringLiteral("it is not a regular file");
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile()) {
        return std::nullopt;
    }
    return info.isDir() ? QStringLiteral("it is a folder, not a file")
                        : QStringLiteral("it is not a regular file");
#endif
}

QString SizeText(qint64 bytes) {
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

WholeFile ReadWholeFile(const QString& path, qint64 maxBytes) {
    WholeFile out;
    if (auto why = NotARegularFile(path)) {
        out.error = why;
        return out;
    }
    const auto tooLarge = [&] {
        out.tooLarge = true;
        return QStringLiteral("it is larger than %1").arg(SizeText(maxBytes));
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking: a FIFO put in its place since the stat above still cannot hold the open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.error = qt_error_string(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.error = QStringLiteral("it is not a regular file");
        return out;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        out.error = file.errorString();
        return out;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
#endif
    if (file.size() > maxBytes) {
        out.error = tooLarge();
        return out;
    }
    // One more than allowed: a file that grew since its size was asked is still caught.
    out.bytes = file.read(maxBytes + 1);
    if (out.bytes.size() > maxBytes) {
        out.bytes.clear();
        out.error = tooLarge();
    } else if (file.error() != QFileDevice::NoError) {
        out.bytes.clear();
        out.error = file.errorString();
    }
    return out;
}

} // namespace kt26::toolkit
