// SPDX-License-Identifier: MIT
#include "testing/virtualclock.h"

#include <algorithm>

namespace kt26::testing {

// Holds pending calls as raw pointers in the clock's list, while whoever called callAfter owns the
// objects. A call enters the list when built and leaves it when fired or destroyed, or when the
// clock goes first. The advancing methods fix their end time on entry, then let fireNext run one
// call at a time. A callback may add or drop calls or move the clock, so the earliest call is
// looked up afresh for each firing.
class VirtualClock::Call final : public PendingCall {
public:
    Call(VirtualClock& clock, std::int64_t due, std::function<void()> callback)
        : due_(due), seq_(++clock.seq_), callback_(std::move(callback)), clock_(&clock) {
        clock.calls_.push_back(this);
    }
    ~Call() override { detach(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Clearing clock_ makes a second detach do nothing, as when a fired call is destroyed later.
    void detach() {
        if (clock_ != nullptr) {
            auto& calls = clock_->calls_;
            calls.erase(std::remove(calls.begin(), calls.end(), this), calls.end());
            clock_ = nullptr;
        }
    }

    std::int64_t due_;
    std::uint64_t seq_;
    std::function<void()> callback_;

private:
    VirtualClock* clock_;
};

VirtualClock::~VirtualClock() {
    // Walks a copy, since detach erases from calls_. Calls that outlive the clock then no longer
    // point to it.
    for (Call* c : std::vector<Call*>(calls_)) {
        c->detach();
    }
}

std::unique_ptr<PendingCall> VirtualClock::callAfter(std::int64_t delayUs,
                                                     std::function<void()> callback) {
    // A negative delay counts as zero; even then the call waits for the next advance.
    return std::make_unique<Call>(*this, nowUs_ + std::max<std::int64_t>(delayUs, 0),
                                  std::move(callback));
}

bool VirtualClock::fireNext(std::int64_t upTo) {
    const auto next = std::min_element(calls_.begin(), calls_.end(), [](Call* a, Call* b) {
        return a->due_ != b->due_ ? a->due_ < b->due_ : a->seq_ < b->seq_;
    });
    if (next == calls_.end() || (*next)->due_ > upTo) {
        return false;
    }
    Call* call = *next;
    nowUs_ = std::max(nowUs_, call->due_);
    // Fired once: it leaves the list first, so its owner may drop it from inside the callback.
    call->detach();
    // Copied to a local because the callback may destroy its own Call, and the member function
    // object with it.
    const auto callback = call->callback_;
    callback();
    return true;
}

std::uint32_t VirtualClock::tickCount() const {
    // Unsigned addition wraps: a start of 0xFFFFFFFF plus 2000 us gives tick 1.
    return startTick_ + static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowUs_ / 1000));
}

void VirtualClock::advanceUs(std::int64_t us) {
    const std::int64_t end = nowUs_ + std::max<std::int64_t>(us, 0);
    // Calls made by callbacks join in if due by end: advancing 10 from 0, a call at 4 that asks
    // for 4 more fires again at 8.
    while (fireNext(end)) {
    }
    nowUs_ = std::max(nowUs_, end); // a callback may have moved it on itself
}

bool VirtualClock::advanceUntilUs(const std::function<bool()>& done, std::int64_t limitUs) {
    const std::int64_t end = nowUs_ + std::max<std::int64_t>(limitUs, 0);
    while (!done()) {
        if (!fireNext(end)) {
            nowUs_ = std::max(nowUs_, end);
            // Asked once more, as the condition may depend on the time just reached.
            return done();
        }
    }
    return true;
}

} // namespace kt26::testing
