// SPDX-License-Identifier: MIT
#pragma once
// A piece of a test run as a user whom file permissions stop. Root passes every permission, so
// under root the piece runs in a forked child that has become nobody (65534) and sends its
// answer back through a pipe; everyone else runs it in place. The files it looks at must be
// reachable by nobody (OpenToOthers). POSIX only: on Windows a folder's write right is an ACL,
// which these tests do not set.

#ifndef _WIN32

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace kt26::testing {

inline constexpr uid_t kNobody = 65534;

// The answer of `run` as the other user; none when the child could not be made or died.
inline std::optional<QString> AsOtherUser(const std::function<QString()>& run) {
    if (::geteuid() != 0) {
        return run();
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        int code = 1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            const QByteArray out = run().toUtf8();
            code = ::write(fds[1], out.constData(), size_t(out.size())) == out.size() ? 0 : 1;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            out.append(buffer, n);
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(out);
}

// Opens `folder` to be looked into by everyone (a QTemporaryDir is its owner's only).
inline bool OpenToOthers(const QString& folder) {
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                             QFile::ExeGroup);
}

} // namespace kt26::testing

#endif // _WIN32
