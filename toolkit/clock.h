// SPDX-License-Identifier: MIT
#pragma once
// The one source of time: a monotonic clock in microseconds and one-shot calls at microsecond
// deadlines. The window's timers and millisecond tick are built over it, and so is the client's
// engine. The program runs on RealClock; every test but the end-to-end ones moves a virtual
// clock (testing/virtualclock.h), so each timeout is exact and fast.

#include "toolkit/timer.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

namespace kt26 {

// Destroying it before it fires cancels the call.
class PendingCall {
public:
    virtual ~PendingCall() = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds on a monotonic clock.
    virtual std::int64_t nowUs() const = 0;
    // Calls `callback` once, `delayUs` from now (at once for 0 or less, but never from
    // inside this call).
    [[nodiscard]] virtual std::unique_ptr<PendingCall>
    callAfter(std::int64_t delayUs, std::function<void()> callback) = 0;
    // Lets due calls and other pending events run from inside a handler.
    virtual void processEvents() = 0;
    // The local date and time, for time stamps and the day of a log file.
    virtual QDateTime wallClock() const = 0;
    // The millisecond tick; differences are taken in wrapping 32-bit arithmetic.
    virtual std::uint32_t tickCount() const {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowUs() / 1000));
    }

    // A window timer on this clock.
    std::unique_ptr<Timer> createTimer() { return std::make_unique<Timer>(*this); }
};

// QElapsedTimer, and calls to the microsecond (a timerfd on Linux; elsewhere precise
// single-shot QTimers, rounded up to whole milliseconds). Nothing runs while no call is
// pending.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;
    RealClock(const RealClock&) = delete;
    RealClock& operator=(const RealClock&) = delete;

    std::int64_t nowUs() const override;
    std::unique_ptr<PendingCall> callAfter(std::int64_t delayUs,
                                           std::function<void()> callback) override;
    void processEvents() override;
    QDateTime wallClock() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kt26
