// SPDX-License-Identifier: MIT
#include "toolkit/timesource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kt26 {

// ---- real time -------------------------------------------------------------------------------

namespace {

// Real-time timer over one QTimer: the setters only record the flag and the interval, and apply()
// turns the pair into a running or stopped QTimer, whose timeout raises Tick.
class QtTimer final : public Timer {
public:
    QtTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        // The lambda holds this; the connection ends with timer_, a member, so it cannot outlive
        // the object.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void setEnabled(bool on) override {
        if (on == enabled_) {
            return;
        }
        enabled_ = on;
        apply();
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        interval_ = std::max(0, ms);
        if (enabled_) {
            timer_.stop();
            apply();
        }
    }
    int interval() const override { return interval_; }

private:
    void apply() {
        // A QTimer started with 0 would time out on every pass of the event loop, so interval 0
        // leaves it stopped while enabled() still says true.
        if (enabled_ && interval_ > 0) {
            timer_.start(interval_);
        } else {
            timer_.stop();
        }
    }

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
};

} // namespace

struct RealTime::Clock {
    QElapsedTimer elapsed;
};

RealTime::RealTime() : clock_(std::make_unique<Clock>()) {
    clock_->elapsed.start();
}
RealTime::~RealTime() = default;

std::unique_ptr<Timer> RealTime::createTimer() {
    return std::make_unique<QtTimer>();
}

std::uint32_t RealTime::tickCount() const {
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(clock_->elapsed.elapsed());
}

void RealTime::processEvents() {
    QCoreApplication::processEvents();
}

QDateTime RealTime::wallClock() const {
    return QDateTime::currentDateTime();
}

// ---- virtual time ----------------------------------------------------------------------------

class VirtualTime::VTimer final : public Timer {
public:
    explicit VTimer(VirtualTime& clock) : clock_(&clock) { clock_->timers_.push_back(this); }
    ~VTimer() override {
        if (clock_) {
            std::erase(clock_->timers_, this);
        }
    }
    void setEnabled(bool on) override {
        if (on == enabled_) {
            return;
        }
        enabled_ = on;
        if (on) {
            schedule();
        }
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        interval_ = std::max(0, ms);
        if (enabled_) {
            schedule();
        }
    }
    int interval() const override { return interval_; }

    // due_ and seq_ keep old values while the timer is disabled or its interval is 0, so
    // fireNextDue must ask this before it looks at them.
    bool armed() const { return enabled_ && interval_ > 0 && clock_; }

    void schedule() {
        due_ = clock_->now_ + interval_;
        seq_ = ++clock_->enableSeq_;
    }

    VirtualTime* clock_;
    bool enabled_ = false;
    int interval_ = 0;
    std::int64_t due_ = 0;
    std::uint64_t seq_ = 0;
};

VirtualTime::VirtualTime(std::uint32_t startTick) : startTick_(startTick) {}

VirtualTime::~VirtualTime() {
    // A timer may outlive the clock: with a null clock_ its destructor leaves timers_ alone.
    for (auto* t : timers_) {
        t->clock_ = nullptr;
    }
}

std::unique_ptr<Timer> VirtualTime::createTimer() {
    return std::make_unique<VTimer>(*this);
}

std::uint32_t VirtualTime::tickCount() const {
    // Unsigned addition wraps: a start of 0xFFFFFFF0 and now_ at 32 give 16.
    return startTick_ + static_cast<std::uint32_t>(static_cast<std::uint64_t>(now_));
}

// Fires at most one timer, the earliest due by upTo, ties going to the lower seq_. With intervals
// 10 and 15 both enabled at 0, the ticks come at 10, 15, 20 and 30; at 30 the 15 ms timer goes
// first, as it was re-armed at 15 and the other at 20.
bool VirtualTime::fireNextDue(std::int64_t upTo) {
    VTimer* next = nullptr;
    for (auto* t : timers_) {
        if (t->armed() && t->due_ <= upTo &&
            (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->seq_ < next->seq_))) {
            next = t;
        }
    }
    if (!next) {
        return false;
    }
    now_ = std::max(now_, next->due_);
    // The next period is set before the receivers run, so a timer never fires into itself
    // and a receiver that restarts or changes it starts from now.
    next->due_ = now_ + next->interval_;
    next->seq_ = ++enableSeq_;
    next->Tick();
    return true;
}

QDateTime VirtualTime::wallClock() const {
    // Taken from now_, not tickCount(), so the 32-bit wrap does not set the date back.
    return wallStart_.addMSecs(now_);
}

void VirtualTime::processEvents() {
    // Ends because a fired timer is next due at least 1 ms after now_.
    while (fireNextDue(now_)) {
    }
}

void VirtualTime::advance(std::int64_t ms) {
    const std::int64_t target = now_ + std::max<std::int64_t>(0, ms);
    while (fireNextDue(target)) {
    }
    // A receiver may itself have advanced the clock past target; it must not move back.
    now_ = std::max(now_, target);
}

bool VirtualTime::advanceUntil(const std::function<bool()>& done, std::int64_t limitMs) {
    const std::int64_t target = now_ + std::max<std::int64_t>(0, limitMs);
    // Asked before anything fires, so a condition that already holds leaves the clock where it is.
    // When one comes true after a firing, the clock stays at that firing's time.
    if (done()) {
        return true;
    }
    while (fireNextDue(target)) {
        if (done()) {
            return true;
        }
    }
    now_ = std::max(now_, target);
    // Asked once more at the limit, since done may depend on the time itself.
    return done();
}

} // namespace kt26
