// SPDX-License-Identifier: MIT
#include "port/portaccess.h"

#include "port/porttable.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kt26 {

namespace {

// In the program's language (the texts are marked for translation in the context "PortAccess").
// %1 the device, %2 its group, %3 its owner, %4 its mode, %5 its kernel name (ttyS0).
constexpr char kJoinGroup[] = QT_TRANSLATE_NOOP(
    "PortAccess",
    "没有访问 %1 的权限。该设备属于 %2 组，请执行 sudo usermod -aG %2 $USER 然后重新登录");
constexpr char kLogInAgain[] = QT_TRANSLATE_NOOP(
    "PortAccess", "没有访问 %1 的权限。你已经在 %2 组里，但这次登录早于加入该组，请注销后重新登录");
constexpr char kRootOnly[] = QT_TRANSLATE_NOOP(
    "PortAccess",
    "没有访问 %1 的权限: 只有 root 能打开它 (%4, 属于 %3:%2)，加入哪个组都没有用。请管理员加一条 "
    "udev 规则，例如在 /etc/udev/rules.d/99-kt26.rules 中写 KERNEL==\"%5\", GROUP=\"dialout\", "
    "MODE=\"0660\"，再把你加入 dialout 组；或者请管理员帮忙");
constexpr char kOtherUsersTerminal[] = QT_TRANSLATE_NOOP(
    "PortAccess",
    "没有访问 %1 的权限: 这个虚拟终端属于用户 %3 (%4)。请用同一个用户启动虚拟模块和本软件");

// Replaces the markers in one pass over the translated text, so a value that itself contains "%2"
// is copied as it stands, which chained QString::arg() calls would not ensure. A marker may occur
// more than once or not at all.
QString Fill(const char* pattern, const AccessProblem& p) {
    const QString values[5] = {p.device, p.group, p.owner, p.mode, QFileInfo(p.device).fileName()};
    const QString in = QCoreApplication::translate("PortAccess", pattern);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A '%' at the very end, or one followed by anything but 1 to 5, falls through and is
        // copied literally.
        if (in[i] == u'%' && i + 1 < in.size() && in[i + 1] >= u'1' && in[i + 1] <= u'5') {
            out += values[in[i + 1].unicode() - u'1'];
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

#ifdef Q_OS_UNIX

// Lays the mode out as ls does: a character device with 0660 gives "crw-rw----". Any other file
// type gets '-' in front, and the set-id and sticky bits are not shown.
QString ModeText(mode_t mode) {
    QString s = S_ISCHR(mode) ? QStringLiteral("c") : QStringLiteral("-");
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) {
        // 0400 is the owner's read bit; shifting it right by 0 to 8 walks down to 0001, execute
        // for others, in step with the letters.
        s += (mode & (0400U >> bit)) != 0 ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    }
    return s;
}

// The user is in the group by the group database, whatever this process's groups say.
bool ListedInGroup(gid_t gid) {
    // The real user ID, which is also the one access() checks with.
    const passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr) {
        return false;
    }
    // The primary group comes from the passwd entry; the group's member list often leaves such
    // users out, so it is compared first.
    if (pw->pw_gid == gid) {
        return true;
    }
    const group* g = ::getgrgid(gid);
    for (char** m = g != nullptr ? g->gr_mem : nullptr; m != nullptr && *m != nullptr; ++m) {
        if (std::strcmp(*m, pw->pw_name) == 0) {
            return true;
        }
    }
    return false;
}

#endif

} // namespace

std::optional<AccessProblem> CheckAccess(const QString& device) {
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        return std::nullopt;
    }
    // errno is read only after access() has failed. Causes other than EACCES, such as a read-only
    // file system, are no permission problem and get no advice.
    if (::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES) {
        return std::nullopt;
    }
    AccessProblem p;
    // With links followed, the advice names the device itself and AccessAdvice() can recognise a
    // /dev/pts/ path. The result is empty if the device vanished after stat().
    p.device = QFileInfo(device).canonicalFilePath();
    if (p.device.isEmpty()) {
        p.device = device;
    }
    const group* g = ::getgrgid(st.st_gid);
    p.group = g != nullptr ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    const passwd* owner = ::getpwuid(st.st_uid);
    p.owner =
        owner != nullptr ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid);
    p.mode = ModeText(st.st_mode);
    // Group root grants nothing a user can be given: that is root's own device.
    const bool groupGrants =
        (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0;
    // Both group bits are needed: 0640 leaves the group unable to write, so joining it would not
    // help.
    if (!groupGrants) {
        p.remedy = AccessProblem::Remedy::AskAdministrator;
    } else if (ListedInGroup(st.st_gid)) {
        p.remedy = AccessProblem::Remedy::LogInAgain;
    } else {
        p.remedy = AccessProblem::Remedy::JoinGroup;
    }
    return p;
#else
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

QString AccessAdvice(const AccessProblem& problem) {
    switch (problem.remedy) {
    case AccessProblem::Remedy::JoinGroup:
        return Fill(kJoinGroup, problem);
    case AccessProblem::Remedy::LogInAgain:
        return Fill(kLogInAgain, problem);
    case AccessProblem::Remedy::AskAdministrator:
        break;
    }
    // udev makes no pseudo-terminals: its owner made it.
    return Fill(IsPseudoTerminal(problem.device) ? kOtherUsersTerminal : kRootOnly, problem);
}

} // namespace kt26
