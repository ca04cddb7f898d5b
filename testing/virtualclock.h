// SPDX-License-Identifier: MIT
#pragma once
// The clock on virtual time, for the window's tests and the client's alike: calls (and so the
// window's timers) fire only when a test moves the clock, in order of their due time, and
// calls due at the same moment in the order they were made.

#include "toolkit/clock.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <vector>

namespace kt26::testing {

class VirtualClock final : public Clock {
public:
    // The tick count starts at `startTick`, so tests can put the 32-bit wrap in reach; the
    // microsecond clock starts at 0 either way.
    explicit VirtualClock(std::uint32_t startTick = 0) : startTick_(startTick) {}
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::int64_t nowUs() const override { return nowUs_; }
    std::unique_ptr<PendingCall> callAfter(std::int64_t delayUs,
                                           std::function<void()> callback) override;
    // Fires what is due now, without moving the clock.
    void processEvents() override { advanceUs(0); }
    // Moves with the clock from `start`, by default 2026-01-01 00:00:00.
    QDateTime wallClock() const override { return wallStart_.addMSecs(nowUs_ / 1000); }
    std::uint32_t tickCount() const override;

    void setWallClockStart(const QDateTime& start) { wallStart_ = start; }
    // Whole milliseconds since creation.
    std::int64_t nowMs() const { return nowUs_ / 1000; }

    // Moves the clock forward, firing every call that falls due on the way.
    void advanceUs(std::int64_t us);
    void advanceMs(std::int64_t ms) { advanceUs(ms * 1000); }
    // Fires what is due now without moving the clock.
    void settle() { advanceUs(0); }
    // Moves on until `done` holds (checked first and after each firing) or the limit has
    // passed; returns whether it held.
    bool advanceUntilUs(const std::function<bool()>& done, std::int64_t limitUs);
    bool advanceUntilMs(const std::function<bool()>& done, std::int64_t limitMs) {
        return advanceUntilUs(done, limitMs * 1000);
    }
    // Calls waiting to fire.
    std::size_t pending() const { return calls_.size(); }

private:
    class Call;
    friend class Call;
    bool fireNext(std::int64_t upTo);

    std::int64_t nowUs_ = 0;
    std::uint32_t startTick_;
    QDateTime wallStart_{QDate(2026, 1, 1), QTime(0, 0)};
    std::uint64_t seq_ = 0;
    std::vector<Call*> calls_;
};

} // namespace kt26::testing
