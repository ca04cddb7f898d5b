// SPDX-License-Identifier: MIT
#pragma once
// How long the event loop went without answering: a 10 ms timer records the longest gap
// between its ticks. A handler that blocks for 300 ms shows as a gap of about 300 ms.

#include <QElapsedTimer>
#include <QTimer>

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
        ticks_ = 0;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }

    qint64 longestGapMs() const { return longest_; }
    qint64 ticks() const { return ticks_; }

private:
    void tick() {
        longest_ = std::max(longest_, clock_.restart());
        ++ticks_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    qint64 ticks_ = 0;
};

} // namespace kt26::testing
