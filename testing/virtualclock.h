// SPDX-License-Identifier: MIT
#pragma once
// The client's clock on virtual time: calls fire only when a test moves the clock, in order of
// their due time, and calls due at the same moment in the order they were made.

#include "client/clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kt26::testing {

class VirtualClock final : public client::Clock {
public:
    VirtualClock() = default;
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::int64_t nowUs() const override { return nowUs_; }
    std::unique_ptr<client::PendingCall> callAfter(std::int64_t delayUs,
                                                   std::function<void()> callback) override;

    // Moves the clock forward by us, firing every call that falls due on the way.
    void advanceUs(std::int64_t us);
    void advanceMs(std::int64_t ms) { advanceUs(ms * 1000); }
    // Fires what is due now without moving the clock.
    void settle() { advanceUs(0); }
    // Moves on until `done` holds (checked after each firing) or `limitUs` have passed.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t limitUs);
    // Calls waiting to fire.
    std::size_t pending() const { return calls_.size(); }

private:
    class Call;
    friend class Call;
    bool fireNext(std::int64_t upTo);

    std::int64_t nowUs_ = 0;
    std::uint64_t seq_ = 0;
    std::vector<Call*> calls_;
};

} // namespace kt26::testing
