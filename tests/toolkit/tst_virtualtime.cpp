// SPDX-License-Identifier: MIT
#include "testing/virtualclock.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using kt26::testing::VirtualClock;

class TestVirtualTime : public QObject {
    Q_OBJECT

private slots:
    void firesAtExactMultiples() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        std::vector<std::int64_t> fired;
        timer->Tick.connect([&] { fired.push_back(clock.nowMs()); });
        timer->setInterval(50);
        timer->setEnabled(true);
        clock.advanceMs(175);
        QCOMPARE(fired, (std::vector<std::int64_t>{50, 100, 150}));
        QCOMPARE(clock.nowMs(), std::int64_t{175});
    }

    void disabledOrZeroIntervalNeverFires() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        int count = 0;
        timer->Tick.connect([&] { ++count; });
        timer->setInterval(10);
        clock.advanceMs(100);
        timer->setInterval(0);
        timer->setEnabled(true);
        clock.advanceMs(100);
        QCOMPARE(count, 0);
    }

    void restartStartsAFullInterval() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        std::vector<std::int64_t> fired;
        timer->Tick.connect([&] { fired.push_back(clock.nowMs()); });
        timer->setInterval(300);
        timer->setEnabled(true);
        clock.advanceMs(200);
        timer->restart();
        clock.advanceMs(400);
        QCOMPARE(fired, (std::vector<std::int64_t>{500}));
        // Enabling an enabled timer changes nothing; a new interval starts anew.
        timer->setEnabled(true);
        timer->setInterval(100);
        clock.advanceMs(100);
        QCOMPARE(fired, (std::vector<std::int64_t>{500, 700}));
    }

    void receiversRunInConnectionOrder() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        std::string order;
        timer->Tick.connect([&] {
            order += "window ";
            timer->setEnabled(false);
        });
        // The second receiver re-arms the timer; it must run after the first disables it.
        timer->Tick.connect([&] {
            order += "detector ";
            timer->setInterval(10);
            timer->setEnabled(true);
        });
        timer->setInterval(300);
        timer->setEnabled(true);
        clock.advanceMs(310);
        QCOMPARE(order, std::string("window detector window detector "));
    }

    void simultaneousTimersFireInEnableOrder() {
        VirtualClock clock;
        auto a = clock.createTimer();
        auto b = clock.createTimer();
        std::string order;
        a->Tick.connect([&] { order += 'a'; });
        b->Tick.connect([&] { order += 'b'; });
        b->setInterval(100);
        b->setEnabled(true);
        a->setInterval(50);
        a->setEnabled(true);
        clock.advanceMs(100);
        QCOMPARE(order, std::string("aba"));
    }

    void processEventsRunsWhatIsDueInsideAHandler() {
        VirtualClock clock;
        auto slow = clock.createTimer();
        auto poll = clock.createTimer();
        std::vector<std::string> log;
        poll->Tick.connect([&] { log.push_back("poll@" + std::to_string(clock.nowMs())); });
        slow->Tick.connect([&] {
            log.push_back("slow");
            clock.processEvents();
            log.push_back("slow done");
        });
        slow->setInterval(100);
        slow->setEnabled(true);
        poll->setInterval(100);
        poll->setEnabled(true);
        clock.advanceMs(100);
        QCOMPARE(log, (std::vector<std::string>{"slow", "poll@100", "slow done"}));
    }

    // The window's timers and the client's calls run on one timeline: by due time, and at the
    // same moment in the order they were armed.
    void timersAndCallsShareOneTimeline() {
        VirtualClock clock;
        auto poll = clock.createTimer();
        std::vector<std::string> log;
        poll->Tick.connect([&] { log.push_back("poll@" + std::to_string(clock.nowMs())); });
        poll->setInterval(50);
        poll->setEnabled(true);
        std::vector<std::unique_ptr<kt26::PendingCall>> calls;
        for (const std::int64_t us : {25'000, 50'000, 99'999}) {
            calls.push_back(clock.callAfter(
                us, [&, us] { log.push_back("call@" + std::to_string(clock.nowUs())); }));
        }
        clock.advanceMs(100);
        QCOMPARE(log, (std::vector<std::string>{"call@25000", "poll@50", "call@50000", "call@99999",
                                                "poll@100"}));
    }

    // A handler that keeps the clock moving for a while (processing events) gets no tick of
    // its own timer inside itself; the timer goes on at its period afterwards.
    void aTickNeverFiresIntoItself() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        std::vector<std::int64_t> fired;
        int depth = 0;
        int deepest = 0;
        timer->Tick.connect([&] {
            deepest = std::max(deepest, ++depth);
            fired.push_back(clock.nowMs());
            if (fired.size() == 1) {
                clock.advanceMs(250);
            }
            --depth;
        });
        timer->setInterval(50);
        timer->setEnabled(true);
        clock.advanceMs(400);
        QCOMPARE(deepest, 1);
        QCOMPARE(fired, (std::vector<std::int64_t>{50, 350, 400}));
    }

    void tickCountWrapsAt32Bits() {
        VirtualClock clock(0xFFFFFFF0U);
        const std::uint32_t before = clock.tickCount();
        clock.advanceMs(40);
        const std::uint32_t after = clock.tickCount();
        QVERIFY(after < before);
        QCOMPARE(static_cast<std::uint32_t>(after - before), std::uint32_t{40});
    }

    void advanceUntilStopsWhenDone() {
        VirtualClock clock;
        auto timer = clock.createTimer();
        int count = 0;
        timer->Tick.connect([&] { ++count; });
        timer->setInterval(30);
        timer->setEnabled(true);
        QVERIFY(clock.advanceUntilMs([&] { return count == 2; }, 1000));
        QCOMPARE(clock.nowMs(), std::int64_t{60});
        QVERIFY(!clock.advanceUntilMs([&] { return count == 100; }, 100));
        QCOMPARE(clock.nowMs(), std::int64_t{160});
    }

    void destroyedTimerIsForgotten() {
        VirtualClock clock;
        int count = 0;
        {
            auto timer = clock.createTimer();
            timer->Tick.connect([&] { ++count; });
            timer->setInterval(10);
            timer->setEnabled(true);
            clock.advanceMs(10);
        }
        clock.advanceMs(100);
        QCOMPARE(count, 1);
    }

    // On real time the k-th tick comes no earlier than k whole intervals after the start:
    // periods count from the due time, never from a late tick.
    void realTimeTimerNeverTicksEarly() {
        kt26::RealClock time;
        auto timer = time.createTimer();
        constexpr int kIntervalMs = 10;
        const std::int64_t startUs = time.nowUs();
        std::vector<std::int64_t> atUs;
        timer->Tick.connect([&] {
            atUs.push_back(time.nowUs() - startUs);
            if (atUs.size() == 20) {
                timer->setEnabled(false);
            }
        });
        timer->setInterval(kIntervalMs);
        timer->setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(atUs.size(), std::size_t{20}, 10'000);
        for (std::size_t k = 0; k < atUs.size(); ++k) {
            const std::int64_t dueUs = std::int64_t(k + 1) * kIntervalMs * 1000;
            QVERIFY2(atUs[k] >= dueUs, qPrintable(QStringLiteral("tick %1 at %2 us, due at %3 us")
                                                      .arg(k + 1)
                                                      .arg(atUs[k])
                                                      .arg(dueUs)));
        }
    }

    void realTimeTimerFires() {
        kt26::RealClock time;
        auto timer = time.createTimer();
        int count = 0;
        timer->Tick.connect([&] {
            ++count;
            timer->setEnabled(false);
        });
        timer->setInterval(5);
        timer->setEnabled(true);
        const std::uint32_t start = time.tickCount();
        QTRY_COMPARE_WITH_TIMEOUT(count, 1, 2000);
        QVERIFY(time.tickCount() - start >= 4U);
    }

    // The real clock's calls share one descriptor: each fires once, never early, in the order
    // of its deadline (those due together in the order asked); a call dropped before it is due,
    // also by another call's callback, never fires; a callback may ask for more.
    void realTimeCallsKeepTheirOrder() {
        kt26::RealClock time;
        std::vector<std::string> fired;
        std::vector<std::unique_ptr<kt26::PendingCall>> calls;
        const auto at = [&](std::int64_t delayUs, std::string name) {
            const std::int64_t askedUs = time.nowUs();
            calls.push_back(time.callAfter(delayUs, [&, askedUs, delayUs, name] {
                QVERIFY2(time.nowUs() - askedUs >= delayUs, name.c_str());
                fired.push_back(name);
            }));
        };
        at(30'000, "c");
        at(10'000, "a");
        at(20'000, "b1");
        at(20'000, "b2");
        at(25'000, "dropped by another");
        at(15'000, "dropped at once");
        calls.back().reset();
        calls.push_back(time.callAfter(12'000, [&] {
            calls[4].reset();
            at(500, "asked by another");
        }));
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), std::size_t{5}, 5000);
        QTest::qWait(50);
        // When the one asked for inside a callback falls depends on when that callback ran.
        const auto asked = std::find(fired.begin(), fired.end(), "asked by another");
        QVERIFY(asked != fired.end());
        fired.erase(asked);
        QCOMPARE(fired, (std::vector<std::string>{"a", "b1", "b2", "c"}));
    }

    // A callback may end the clock, with calls still pending that then never fire.
    void realTimeClockEndedInsideACall() {
        auto time = std::make_unique<kt26::RealClock>();
        int later = 0;
        bool ended = false;
        auto first = time->callAfter(1'000, [&] {
            time.reset();
            ended = true;
        });
        auto second = time->callAfter(1'000, [&] { ++later; });
        auto third = time->callAfter(5'000, [&] { ++later; });
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QTest::qWait(30);
        QCOMPARE(later, 0);
        first.reset(); // handles that outlive their clock go quietly
        second.reset();
        third.reset();
    }

    // A call asked for from another thread runs in that thread's event loop.
    void realTimeCallFromAnotherThread() {
        kt26::RealClock time;
        int here = 0;
        auto own = time.callAfter(1'000, [&] { ++here; });
        QThread worker;
        QObject host;
        host.moveToThread(&worker);
        worker.start();
        std::atomic<bool> inWorker{false};
        std::unique_ptr<kt26::PendingCall> there;
        QMetaObject::invokeMethod(&host, [&] {
            there = time.callAfter(1'000, [&] { inWorker = QThread::currentThread() == &worker; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(inWorker.load(), 5000);
        QMetaObject::invokeMethod(
            &host, [&] { there.reset(); }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        QTRY_COMPARE_WITH_TIMEOUT(here, 1, 5000);
    }
};

QTEST_GUILESS_MAIN(TestVirtualTime)
#include "tst_virtualtime.moc"
