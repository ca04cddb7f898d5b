// SPDX-License-Identifier: MIT
#pragma once
// What the system tells of a process: its resident memory, for the soak tests, and whether it
// has a handler of its own for a signal.

#include <QFile>
#include <QString>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KT26_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT26_ASAN 1
#endif
#endif
#ifdef KT26_ASAN
// The sanitizer runtime's own (gcc ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// Whether process `pid` has a handler of its own for `signal` (SigCgt of /proc/PID/status):
// sent before that, the signal's default action ends it.
inline bool Catches(qint64 pid, int signal) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caught >> (signal - 1) & 1) != 0;
        }
    }
    return false;
}

// The heap in use in kB, where the sanitizer's allocator can tell it (-1 elsewhere): its RSS
// also holds the shadow memory, the quarantine and the allocation stacks it keeps, which
// settle slowly.
inline qint64 HeapKb() {
#ifdef KT26_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return -1;
#endif
}

} // namespace kt26::testing
