// SPDX-License-Identifier: MIT
#pragma once
// Real pseudo-terminals and a private ports folder for the window over the QSerialPort
// backend; the system's serial devices are whatever the test names.

#include "link/qtseriallibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kt26::testing {

// One pseudo-terminal: the test holds the master, the tool opens the slave.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            slave_ = QString::fromLocal8Bit(::ptsname(master_));
        }
    }
    ~Pty() {
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool valid() const { return !slave_.isEmpty(); }
    const QString& slave() const { return slave_; }
    // What the tool has written so far.
    QByteArray received() const {
        QByteArray all;
        char buf[256];
        ssize_t n = 0;
        while ((n = ::read(master_, buf, sizeof buf)) > 0) {
            all.append(buf, n);
        }
        return all;
    }

private:
    int master_ = -1;
    QString slave_;
};

struct PtyPorts {
    QTemporaryDir config;
    QString ports = config.path() + QStringLiteral("/kt26tool/ports");
    std::vector<SystemPort> system;

    PtyPorts() { QDir().mkpath(ports); }
    bool pin(int number, const QString& target) const {
        return QFile::link(target, ports + QStringLiteral("/com%1").arg(number));
    }
    bool unpin(int number) const {
        return QFile::remove(ports + QStringLiteral("/com%1").arg(number));
    }
    std::unique_ptr<QtSerialLibrary> library() {
        return std::make_unique<QtSerialLibrary>(ports, [this] { return system; });
    }
};

} // namespace kt26::testing
