// SPDX-License-Identifier: MIT
#include "client/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace kt26::client {

namespace {

class TimerCall final : public PendingCall {
public:
    TimerCall(std::int64_t delayUs, std::function<void()> callback)
        : timer_(new QTimer), callback_(std::move(callback)) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // 330 us at 115200 bit/s waits 1 ms: never less than asked.
        const std::int64_t ms = delayUs <= 0 ? 0 : (delayUs + 999) / 1000;
        QObject::connect(timer_, &QTimer::timeout, [this] { fire(); });
        timer_->start(static_cast<int>(ms));
    }

    // The owner often drops the call from inside its own callback: the timer is then still
    // emitting, so it goes later.
    ~TimerCall() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        if (firing_) {
            timer_->deleteLater();
        } else {
            delete timer_;
        }
    }

    TimerCall(const TimerCall&) = delete;
    TimerCall& operator=(const TimerCall&) = delete;

private:
    void fire() {
        firing_ = true;
        const auto callback = callback_; // may destroy this
        callback();
    }

    QTimer* timer_;
    std::function<void()> callback_;
    bool firing_ = false;
};

} // namespace

struct RealClock::Impl {
    QElapsedTimer elapsed;
};

RealClock::RealClock() : impl_(std::make_unique<Impl>()) {
    impl_->elapsed.start();
}

RealClock::~RealClock() = default;

std::int64_t RealClock::nowUs() const {
    return impl_->elapsed.nsecsElapsed() / 1000;
}

std::unique_ptr<PendingCall> RealClock::callAfter(std::int64_t delayUs,
                                                  std::function<void()> callback) {
    return std::make_unique<TimerCall>(delayUs, std::move(callback));
}

} // namespace kt26::client
