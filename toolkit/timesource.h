// SPDX-License-Identifier: MIT
#pragma once
// Where timers, the millisecond tick count and "process pending events" come from: real time
// in the program and the end-to-end tests, virtual time in every other test.

#include "toolkit/timer.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kt26 {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    // Milliseconds; differences are taken in wrapping 32-bit arithmetic.
    virtual std::uint32_t tickCount() const = 0;
    // Lets due timers and other pending events run from inside a handler.
    virtual void processEvents() = 0;
    // The local date and time, for time stamps and the day of a log file.
    virtual QDateTime wallClock() const = 0;
};

// QTimer, a monotonic clock and QCoreApplication::processEvents.
class RealTime final : public TimeSource {
public:
    RealTime();
    ~RealTime() override;
    std::unique_ptr<Timer> createTimer() override;
    std::uint32_t tickCount() const override;
    void processEvents() override;
    QDateTime wallClock() const override;

private:
    struct Clock;
    std::unique_ptr<Clock> clock_;
};

// A clock that tests move on. Timers fire in order of their due time, and timers due at the
// same moment in the order they were enabled; each fires at exact multiples of its interval.
class VirtualTime final : public TimeSource {
public:
    // The tick count starts at `startTick`, so tests can put the 32-bit wrap in reach.
    explicit VirtualTime(std::uint32_t startTick = 0);
    ~VirtualTime() override;

    std::unique_ptr<Timer> createTimer() override;
    std::uint32_t tickCount() const override;
    // Fires what is due now, without moving the clock.
    void processEvents() override;
    // The wall clock moves with the tick count from `start`, by default 2026-01-01 00:00:00.
    QDateTime wallClock() const override;
    void setWallClockStart(const QDateTime& start) { wallStart_ = start; }

    // Moves the clock forward by ms, firing every timer that falls due on the way.
    void advance(std::int64_t ms);
    // Moves on until `done` holds (checked after each firing) or `limitMs` have passed;
    // returns whether it held.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t limitMs);
    // Milliseconds since creation, not wrapped.
    std::int64_t now() const { return now_; }

private:
    class VTimer;
    friend class VTimer;
    bool fireNextDue(std::int64_t upTo);

    std::int64_t now_ = 0;
    std::uint32_t startTick_;
    QDateTime wallStart_{QDate(2026, 1, 1), QTime(0, 0)};
    std::uint64_t enableSeq_ = 0;
    std::vector<VTimer*> timers_;
};

} // namespace kt26
