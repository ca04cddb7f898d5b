// SPDX-License-Identifier: MIT
#include "port/portfailure.h"

#include "port/portaccess.h"
#include "port/portlock.h"

#include <QFile>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kt26 {

namespace {

// Permission and "busy" both come back as PermissionError; only the file's mode tells them
// apart.
bool LacksAccess(const QString& device) {
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    Q_UNUSED(device);
    return false;
#endif
}

QString GroupOf(const QString& device) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) {
        return {};
    }
    if (const group* g = ::getgrgid(st.st_gid)) {
        return QString::fromLocal8Bit(g->gr_name);
    }
    return QString::number(st.st_gid);
#else
    Q_UNUSED(device);
    return {};
#endif
}

} // namespace

bool IsNoTerminal(const QString& device) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false; // cannot tell; keep the port's own reason
    }
    const bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return !tty;
#else
    Q_UNUSED(device);
    return false;
#endif
}

PortError DescribeOpenFailure(const QSerialPort& serial, const QString& device) {
    PortError e;
    e.device = device;
    e.detail = serial.errorString();
    // A character device that opens but is no terminal (/dev/null): the serial port's refusal
    // of its settings would blame the rate. Asked whatever the error: a lock file is taken
    // before the device is looked at, so a second program opening /dev/null would be told
    // "in use" by the first one's lock.
    if (IsNoTerminal(device)) {
        e.kind = PortError::Kind::NotSerial;
        return e;
    }
    switch (serial.error()) {
    case QSerialPort::DeviceNotFoundError:
        e.kind = PortError::Kind::NoSuchDevice;
        break;
    case QSerialPort::PermissionError:
        if (LacksAccess(device)) {
            e.kind = PortError::Kind::NoPermission;
            e.group = GroupOf(device);
            if (const auto problem = CheckAccess(device)) {
                e.advice = AccessAdvice(*problem);
            }
        } else {
            e.kind = PortError::Kind::InUse;
            e.holder = PortLockHolder(device);
        }
        break;
    case QSerialPort::OpenError:
        e.kind = PortError::Kind::InUse;
        e.holder = PortLockHolder(device);
        break;
    case QSerialPort::UnsupportedOperationError:
        e.kind = PortError::Kind::UnsupportedSetting;
        break;
    default:
        e.kind = PortError::Kind::Other;
        break;
    }
    return e;
}

bool DeviceHungUp(const QSerialPort& serial) {
#ifdef Q_OS_UNIX
    pollfd p{serial.handle(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0 && (ready < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
#else
    Q_UNUSED(serial);
    return true;
#endif
}

} // namespace kt26
