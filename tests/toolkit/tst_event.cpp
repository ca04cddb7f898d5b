// SPDX-License-Identifier: MIT
#include "toolkit/event.h"

#include <QtTest>
#include <string>

// Checks that an event hands reference arguments through to its receivers, and that receivers may
// connect and disconnect others while a raise is under way.
class TestEvent : public QObject {
    Q_OBJECT

private slots:
    void byReferenceArgumentReachesTheRaiser() {
        kt26::Event<int, bool&> event;
        event.connect([](int v, bool& go) { go = v > 1; });
        bool go = false;
        event(2, go);
        QVERIFY(go);
    }

    void receiverDisconnectingItselfAndAnotherDuringARaise() {
        kt26::Event<> event;
        std::string calls;
        // Declared ahead of the first receiver, which captures it by reference and reads the id
        // only when raised, after it is set below.
        kt26::Event<>::Id second = 0;
        kt26::Event<>::Id first = event.connect([&] {
            calls += '1';
            event.disconnect(first);
            event.disconnect(second);
        });
        second = event.connect([&] { calls += '2'; });
        event.connect([&] { calls += '3'; });
        // The first raise gives "13", as the second receiver is gone before its turn; the next
        // adds "3".
        event();
        event();
        QCOMPARE(calls, std::string("133"));
    }

    void receiverConnectedDuringARaiseWaitsForTheNext() {
        kt26::Event<> event;
        int late = 0;
        event.connect([&] { event.connect([&] { ++late; }); });
        event();
        QCOMPARE(late, 0);
        // Runs the receiver added by the first raise and adds another, which waits in turn, so
        // late is 1 and not 2.
        event();
        QCOMPARE(late, 1);
        QVERIFY(event.hasReceivers());
    }
};

QTEST_GUILESS_MAIN(TestEvent)
#include "tst_event.moc"
