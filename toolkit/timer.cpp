// SPDX-License-Identifier: MIT
#include "toolkit/timer.h"

#include "toolkit/clock.h"

#include <algorithm>

namespace kt26 {

Timer::Timer(Clock& clock) : clock_(clock) {}

Timer::~Timer() = default;

void Timer::setEnabled(bool on) {
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    if (on) {
        start();
    } else {
        call_.reset();
    }
}

void Timer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    if (enabled_) {
        start();
    }
}

void Timer::start() {
    call_.reset();
    if (interval_ > 0) {
        schedule(clock_.nowUs() + std::int64_t{interval_} * 1000);
    }
}

void Timer::schedule(std::int64_t dueUs) {
    dueUs_ = dueUs;
    call_ = clock_.callAfter(dueUs - clock_.nowUs(), [this] { fire(); });
}

void Timer::fire() {
    // The next period is set before the receivers run, so a receiver that restarts or changes
    // the timer starts from now. Periods count from the due time, so a tick that comes late
    // does not push the later ones; one so late that the next is already due starts afresh.
    const std::int64_t periodUs = std::int64_t{interval_} * 1000;
    const std::int64_t now = clock_.nowUs();
    std::int64_t next = dueUs_ + periodUs;
    if (next <= now) {
        next = now + periodUs;
    }
    schedule(next);
    // A tick that falls due while the last one's receivers still run (they process pending
    // events) is skipped: a window timer does not fire into itself.
    if (ticking_) {
        return;
    }
    ticking_ = true;
    Tick();
    ticking_ = false;
}

} // namespace kt26
