// SPDX-License-Identifier: MIT
#include "toolkit/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace kt26 {

namespace {

// The owner often drops the call from inside its own callback: what is still emitting then
// goes later.
class TimerCall final : public PendingCall {
public:
    TimerCall(std::int64_t delayUs, std::function<void()> callback)
        : timer_(new QTimer), callback_(std::move(callback)) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // Where no finer timer is at hand, 330 us waits 1 ms: never less than asked.
        const std::int64_t ms = delayUs <= 0 ? 0 : (delayUs + 999) / 1000;
        QObject::connect(timer_, &QTimer::timeout, [this] { fire(); });
        timer_->start(static_cast<int>(ms));
    }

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

#ifdef Q_OS_LINUX

// A timerfd armed to the microsecond: Qt's timers count whole milliseconds, which would make
// the 0.33 ms silence of 115200 bit/s a whole one and 3.65 ms at 9600 bit/s four.
class FdCall final : public PendingCall {
public:
    static std::unique_ptr<PendingCall> make(std::int64_t delayUs, std::function<void()> callback) {
        const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(delayUs / 1'000'000);
        when.it_value.tv_nsec = static_cast<long>(delayUs % 1'000'000) * 1000;
        if (::timerfd_settime(fd, 0, &when, nullptr) != 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<PendingCall>(new FdCall(fd, std::move(callback)));
    }

    ~FdCall() override {
        notifier_->setEnabled(false); // off the event loop before the descriptor goes
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        if (firing_) {
            notifier_->deleteLater();
        } else {
            delete notifier_;
        }
        ::close(fd_);
    }

    FdCall(const FdCall&) = delete;
    FdCall& operator=(const FdCall&) = delete;

private:
    FdCall(int fd, std::function<void()> callback)
        : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)),
          callback_(std::move(callback)) {
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { fire(); });
    }

    void fire() {
        std::uint64_t expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) {
            return; // not yet: a spurious wake-up
        }
        notifier_->setEnabled(false);
        firing_ = true;
        const auto callback = callback_; // may destroy this
        callback();
    }

    int fd_;
    QSocketNotifier* notifier_;
    std::function<void()> callback_;
    bool firing_ = false;
};

#endif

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
#ifdef Q_OS_LINUX
    if (delayUs > 0) {
        if (auto call = FdCall::make(delayUs, callback)) {
            return call;
        }
    }
#endif
    return std::make_unique<TimerCall>(delayUs, std::move(callback));
}

void RealClock::processEvents() {
    QCoreApplication::processEvents();
}

QDateTime RealClock::wallClock() const {
    return QDateTime::currentDateTime();
}

} // namespace kt26
