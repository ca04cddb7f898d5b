// SPDX-License-Identifier: MIT
#pragma once
// A process's resident memory as the system counts it, for the soak tests.

#include <QFile>
#include <QString>

namespace kt26::testing {

// VmRSS of /proc/PID/status in kB, of this process when `pid` is 0; -1 when unreadable.
inline qint64 RssKb(qint64 pid = 0) {
    QFile f(pid == 0 ? QStringLiteral("/proc/self/status")
                     : QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
    }
    return -1;
}

} // namespace kt26::testing
