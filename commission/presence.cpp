// SPDX-License-Identifier: MIT
#include "commission/presence.h"

namespace kt26::commission {

// Polls one address over a borrowed connection until its module has gone or another one has come.
// Each wait raises generation_ and starts poll(), which opens the port and reads the hardware ID;
// onAnswer() then either emits the result and ends the cycle or schedules the next poll after a
// pause. A callback that holds an older generation does nothing, so a new wait or stop() silences
// what is still under way.
Presence::Presence(Connection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {}

Presence::~Presence() = default;

void Presence::waitGone(const ModuleSettings& at) {
    at_ = at;
    waitingForGone_ = true;
    misses_ = 0;
    ++generation_;
    poll();
}

void Presence::waitNew(const ModuleSettings& at, std::optional<std::uint16_t> previous) {
    at_ = at;
    waitingForGone_ = false;
    previous_ = previous;
    ++generation_;
    poll();
}

void Presence::stop() {
    ++generation_;
    next_.reset();
}

void Presence::poll() {
    const std::uint64_t g = generation_;
    next_ = connection_.clock().callAfter(0, [this, g] {
        if (g != generation_) {
            return;
        }
        if (connection_.connectionLost()) {
            // lostSaid_ carries over into a new wait; only an answer clears it.
            if (!lostSaid_) {
                lostSaid_ = true;
                emit connectionLost(connection_.loss());
                if (g != generation_) {
                    return; // a receiver stopped the watch
                }
            }
            connection_.close();
        }
        // Opened afresh each time: a module plugged in anew is a new device behind the port.
        if (!connection_.open(at_)) {
            onAnswer(std::nullopt);
            return;
        }
        connection_.module().read(
            *catalogue::Find("hardware_id"), std::nullopt, [this, g](const client::ValueResult& v) {
                if (g == generation_) {
                    onAnswer(v.ok() ? std::optional(static_cast<std::uint16_t>(v.reading->raw))
                                    : std::nullopt);
                }
            });
    });
}

void Presence::onAnswer(std::optional<std::uint16_t> id) {
    const std::uint64_t g = generation_;
    if (id) {
        lostSaid_ = false;
    }
    if (waitingForGone_) {
        // An answer starts the count again: miss, answer, miss leaves it at 1, below the two that
        // mean gone.
        misses_ = id ? 0 : misses_ + 1;
        if (misses_ >= kMissesForGone) {
            connection_.close();
            emit gone();
            return;
        }
    } else if (id && id != previous_) {
        // With no previous ID, the first module that answers counts as new.
        emit arrived(*id);
        return;
    }
    next_ = connection_.clock().callAfter(kPollPauseUs, [this, g] {
        if (g == generation_) {
            poll();
        }
    });
}

} // namespace kt26::commission
