// SPDX-License-Identifier: MIT
#pragma once
// A window timer: an enabled flag and an interval in milliseconds. While enabled with an
// interval above 0, Tick is raised once per interval on the window thread.

#include "toolkit/event.h"

#include <cstdint>
#include <memory>

namespace kt26 {

class Clock;
class PendingCall;

class Timer {
public:
    explicit Timer(Clock& clock);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Enabling a disabled timer starts a full interval; enabling an enabled one changes nothing.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // A new interval on a running timer starts a full interval of the new length.
    void setInterval(int ms);
    int interval() const { return interval_; }

    void restart() {
        setEnabled(false);
        setEnabled(true);
    }

    // Receivers run in the order they connected: the window's own handler connects first.
    Event<> Tick;

private:
    void start();
    void schedule(std::int64_t dueUs);
    void fire();

    Clock& clock_;
    bool enabled_ = false;
    int interval_ = 0;
    std::int64_t dueUs_ = 0;
    bool ticking_ = false;
    std::unique_ptr<PendingCall> call_;
};

} // namespace kt26
