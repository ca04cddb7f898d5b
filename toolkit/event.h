// SPDX-License-Identifier: MIT
#pragma once
// A named event of an object: receivers are called at once, in the order they connected.

#include <functional>
#include <utility>
#include <vector>

namespace kt26 {

template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = int;

    Id connect(Handler handler) {
        receivers_.push_back({++lastId_, std::move(handler)});
        return lastId_;
    }

    void disconnect(Id id) {
        for (auto& r : receivers_) {
            if (r.id == id) {
                r.handler = nullptr; // removed after the current raise, if any
            }
        }
        if (raising_ == 0) {
            prune();
        }
    }

    // A receiver may connect or disconnect others (or itself) while the event is raised: those
    // disconnected are not called any more, those connected wait for the next raise.
    void operator()(Args... args) {
        ++raising_;
        const std::size_t count = receivers_.size();
        for (std::size_t i = 0; i < count && i < receivers_.size(); ++i) {
            if (receivers_[i].handler) {
                auto handler = receivers_[i].handler; // survives the receiver disconnecting
                handler(args...);
            }
        }
        if (--raising_ == 0) {
            prune();
        }
    }

    bool hasReceivers() const {
        for (const auto& r : receivers_) {
            if (r.handler) {
                return true;
            }
        }
        return false;
    }

private:
    struct Receiver {
        Id id;
        Handler handler;
    };

    void prune() {
        std::erase_if(receivers_, [](const Receiver& r) { return !r.handler; });
    }

    std::vector<Receiver> receivers_;
    Id lastId_ = 0;
    int raising_ = 0;
};

} // namespace kt26
