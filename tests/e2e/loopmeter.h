// SPDX-License-Identifier: MIT
#pragma once
// How long the event loop went without answering: a 10 ms timer records the longest gap
// between its ticks. A handler that blocks for 300 ms shows as a gap of about 300 ms.
//
// On a loaded machine the thread also waits for a processor, up to a second at a time, and
// that pause is the machine's, not the loop's: the gap is measured against the thread's own
// clock, the wall time less what the kernel counts as the thread's wait on a run queue
// (/proc/thread-self/schedstat). Where the system keeps no such count the gap is the wall's.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace kt26::testing {

class LoopMeter {
public:
    static constexpr int kTickMs = 10;

    LoopMeter() {
        timer_.setInterval(kTickMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        longest_ = 0;
        longestWall_ = 0;
        ticks_ = 0;
        schedstat_.setFileName(QStringLiteral("/proc/thread-self/schedstat"));
        if (!schedstat_.isOpen()) {
            schedstat_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        lastWaitNs_ = waitedNs();
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }

    // The longest gap less the thread's wait for a processor within it.
    qint64 longestGapMs() const { return longest_; }
    // The longest gap as the wall clock saw it, machine's pauses and all.
    qint64 longestWallGapMs() const { return longestWall_; }
    qint64 ticks() const { return ticks_; }

private:
    void tick() {
        const qint64 wallNs = clock_.nsecsElapsed();
        clock_.start();
        const qint64 waitNs = waitedNs();
        const qint64 queuedNs = waitNs >= 0 && lastWaitNs_ >= 0 ? waitNs - lastWaitNs_ : 0;
        lastWaitNs_ = waitNs;
        longestWall_ = std::max(longestWall_, wallNs / 1'000'000);
        longest_ = std::max(longest_, std::max<qint64>(wallNs - queuedNs, 0) / 1'000'000);
        ++ticks_;
    }

    // The thread's time on a run queue so far, in ns; -1 where it is not counted.
    qint64 waitedNs() {
        if (!schedstat_.isOpen() || !schedstat_.seek(0)) {
            return -1;
        }
        const QList<QByteArray> fields = schedstat_.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 ns = fields.value(1).toLongLong(&ok);
        return ok ? ns : -1;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    QFile schedstat_;
    qint64 lastWaitNs_ = -1;
    qint64 longest_ = 0;
    qint64 longestWall_ = 0;
    qint64 ticks_ = 0;
};

} // namespace kt26::testing
