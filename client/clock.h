// SPDX-License-Identifier: MIT
#pragma once
// Where the engine's time comes from: a monotonic clock and one-shot calls. The program uses
// real time; the tests move a virtual clock, so every timeout is exact and fast.

#include <cstdint>
#include <functional>
#include <memory>

namespace kt26::client {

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
};

// QElapsedTimer, and calls to the microsecond (a timerfd on Linux; elsewhere precise
// single-shot QTimers, rounded up to whole milliseconds). Nothing runs while no call is
// pending.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;
    std::int64_t nowUs() const override;
    std::unique_ptr<PendingCall> callAfter(std::int64_t delayUs,
                                           std::function<void()> callback) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kt26::client
