// SPDX-License-Identifier: MIT
#include "toolkit/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <memory>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <ctime>
#include <map>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace kt26 {

namespace {

// The owner often drops the call from inside its own callback: what is still emitting then
// goes later.
class TimerCall final : public PendingCall {
public:
    TimerCall(std::int64_t delayUs, std::function<void()> callback,
              std::shared_ptr<const std::atomic<bool>> clockAlive)
        : timer_(new QTimer), callback_(std::move(callback)), clockAlive_(std::move(clockAlive)) {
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
        if (!clockAlive_->load()) {
            return; // its clock has ended: so have its calls
        }
        firing_ = true;
        const auto callback = callback_; // may destroy this
        callback();
    }

    QTimer* timer_;
    std::function<void()> callback_;
    std::shared_ptr<const std::atomic<bool>> clockAlive_;
    bool firing_ = false;
};

#ifdef Q_OS_LINUX

// Takes a timerfd's expiry; false when it had none (a spurious wake-up, or re-armed since the
// poll). errno stays as it was: the failed read sets EAGAIN, and QSerialPort words a device gone
// by the errno it finds after a read of 0, which sets none.
bool TakeExpiry(int fd) {
    const int lastError = errno;
    std::uint64_t expirations = 0;
    const bool expired = ::read(fd, &expirations, sizeof expirations) == sizeof expirations;
    errno = lastError;
    return expired;
}

// A timerfd armed to the microsecond: Qt's timers count whole milliseconds, which would make
// the 0.33 ms silence of 115200 bit/s a whole one and 3.65 ms at 9600 bit/s four.
class FdCall final : public PendingCall {
public:
    static std::unique_ptr<PendingCall> make(std::int64_t delayUs, std::function<void()> callback,
                                             std::shared_ptr<const std::atomic<bool>> clockAlive) {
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
        return std::unique_ptr<PendingCall>(
            new FdCall(fd, std::move(callback), std::move(clockAlive)));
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
    FdCall(int fd, std::function<void()> callback,
           std::shared_ptr<const std::atomic<bool>> clockAlive)
        : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)),
          callback_(std::move(callback)), clockAlive_(std::move(clockAlive)) {
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { fire(); });
    }

    void fire() {
        if (!TakeExpiry(fd_)) {
            return; // not yet: a spurious wake-up
        }
        notifier_->setEnabled(false);
        if (!clockAlive_->load()) {
            return; // its clock has ended: so have its calls
        }
        firing_ = true;
        const auto callback = callback_; // may destroy this
        callback();
    }

    int fd_;
    QSocketNotifier* notifier_;
    std::function<void()> callback_;
    std::shared_ptr<const std::atomic<bool>> clockAlive_;
    bool firing_ = false;
};

// The calls of one clock in the thread that first asked for one, on a single timerfd armed to
// the earliest: a call costs one system call to arm it, where a descriptor and a notifier of its
// own cost about ten and two more turns of the event loop. Calls fire in the order of their
// deadlines, those due together in the order they were asked for.
class FdTimers final : public std::enable_shared_from_this<FdTimers> {
public:
    struct Entry {
        std::function<void()> callback;
        std::multimap<std::int64_t, std::shared_ptr<Entry>>::iterator at;
        bool pending = true;
    };

    static std::shared_ptr<FdTimers> make() {
        const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        return std::shared_ptr<FdTimers>(new FdTimers(fd));
    }

    ~FdTimers() { shut(); }

    FdTimers(const FdTimers&) = delete;
    FdTimers& operator=(const FdTimers&) = delete;

    bool inOwnThread() const { return QThread::currentThread() == thread_; }

    std::shared_ptr<Entry> add(std::int64_t delayUs, std::function<void()> callback) {
        auto entry = std::make_shared<Entry>();
        entry->callback = std::move(callback);
        entry->at = due_.emplace(nowNs() + delayUs * 1000, entry);
        arm();
        return entry;
    }

    void cancel(Entry& entry) {
        if (!entry.pending) {
            return;
        }
        entry.pending = false;
        due_.erase(entry.at);
        entry.callback = nullptr;
        arm();
    }

    // The clock is going: nothing more fires, and the notifier goes once it is off the stack.
    void shut() {
        if (fd_ < 0) {
            return;
        }
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_, nullptr, nullptr, nullptr);
        if (firing_) {
            notifier_->deleteLater();
        } else {
            delete notifier_;
        }
        notifier_ = nullptr;
        ::close(fd_);
        fd_ = -1;
        for (auto& [at, entry] : due_) {
            entry->pending = false;
        }
        due_.clear();
    }

private:
    explicit FdTimers(int fd)
        : fd_(fd), thread_(QThread::currentThread()),
          notifier_(new QSocketNotifier(fd, QSocketNotifier::Read)) {
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { fire(); });
    }

    static std::int64_t nowNs() {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // Not while firing: fire() arms it once at the end.
    void arm() {
        const std::int64_t next = due_.empty() ? -1 : due_.begin()->first;
        if (next == armedNs_ || fd_ < 0 || firing_) {
            return;
        }
        itimerspec when{}; // all zero: disarmed
        if (next >= 0) {
            // 0 would disarm it: a deadline at the clock's very start is due at once anyway.
            const std::int64_t at = std::max<std::int64_t>(next, 1);
            when.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
            when.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
        }
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
        armedNs_ = next;
    }

    void fire() {
        const std::shared_ptr<FdTimers> alive = shared_from_this(); // a callback may end the clock
        if (TakeExpiry(fd_)) {
            armedNs_ = -1; // a one-shot timerfd is disarmed once it has expired
        }
        firing_ = true;
        const std::int64_t now = nowNs();
        // One at a time: a callback may ask for calls, cancel others or shut the clock.
        while (fd_ >= 0 && !due_.empty() && due_.begin()->first <= now) {
            const std::shared_ptr<Entry> entry = due_.begin()->second;
            due_.erase(due_.begin());
            entry->pending = false;
            const std::function<void()> callback = std::move(entry->callback);
            callback();
        }
        firing_ = false;
        arm();
    }

    int fd_;
    QThread* thread_;
    QSocketNotifier* notifier_;
    std::multimap<std::int64_t, std::shared_ptr<Entry>> due_;
    std::int64_t armedNs_ = -1;
    bool firing_ = false;
};

class SharedFdCall final : public PendingCall {
public:
    SharedFdCall(const std::shared_ptr<FdTimers>& timers, std::shared_ptr<FdTimers::Entry> entry)
        : timers_(timers), entry_(std::move(entry)) {}

    ~SharedFdCall() override {
        if (const auto timers = timers_.lock()) {
            timers->cancel(*entry_);
        }
    }

    SharedFdCall(const SharedFdCall&) = delete;
    SharedFdCall& operator=(const SharedFdCall&) = delete;

private:
    std::weak_ptr<FdTimers> timers_;
    std::shared_ptr<FdTimers::Entry> entry_;
};

#endif

} // namespace

struct RealClock::Impl {
    QElapsedTimer elapsed;
    // Read by calls in any thread: one that falls due after the clock has ended does not run.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
#ifdef Q_OS_LINUX
    std::shared_ptr<FdTimers> timers; // made at the first call
    bool noTimers = false;            // none could be made: one descriptor a call
#endif
};

RealClock::RealClock() : impl_(std::make_unique<Impl>()) {
    impl_->elapsed.start();
}

RealClock::~RealClock() {
    impl_->alive->store(false);
#ifdef Q_OS_LINUX
    if (impl_->timers) {
        impl_->timers->shut();
    }
#endif
}

std::int64_t RealClock::nowUs() const {
    return impl_->elapsed.nsecsElapsed() / 1000;
}

std::unique_ptr<PendingCall> RealClock::callAfter(std::int64_t delayUs,
                                                  std::function<void()> callback) {
#ifdef Q_OS_LINUX
    if (delayUs > 0) {
        if (!impl_->timers && !impl_->noTimers) {
            impl_->timers = FdTimers::make();
            impl_->noTimers = !impl_->timers;
        }
        if (impl_->timers && impl_->timers->inOwnThread()) {
            auto entry = impl_->timers->add(delayUs, std::move(callback));
            return std::make_unique<SharedFdCall>(impl_->timers, std::move(entry));
        }
        // Another thread's call: a descriptor of its own, notified in that thread.
        if (auto call = FdCall::make(delayUs, callback, impl_->alive)) {
            return call;
        }
    }
#endif
    return std::make_unique<TimerCall>(delayUs, std::move(callback), impl_->alive);
}

void RealClock::processEvents() {
    QCoreApplication::processEvents();
}

QDateTime RealClock::wallClock() const {
    return QDateTime::currentDateTime();
}

} // namespace kt26
