// SPDX-License-Identifier: MIT
// The scan session's one rule: let go from inside a tick of its detector, it and the link it
// borrowed live until that tick has returned; from then on the window hears nothing of it.

#include "testing/fakeseriallibrary.h"
#include "ui/main/scansession.h"

#include <QtTest>
#include <memory>

using namespace kt26;

namespace {

const Bytes kProbe{0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};
constexpr std::int64_t kScanLimitMs = 60'000;

// The window's side: a Timer1 whose own handler connects first, and a link it shares.
struct Rig {
    testing::VirtualClock clock;
    FakeSerialLibrary serial{clock};
    std::unique_ptr<Timer> pollTimer = clock.createTimer();
    std::unique_ptr<Timer> timer1 = clock.createTimer();
    std::shared_ptr<cComm> link = std::make_shared<cComm>(serial, clock);
    std::unique_ptr<ScanSession> session;
    QStringList heard;

    Rig() {
        serial.addPort(1);
        link->InitObject(*pollTimer);
        timer1->Tick.connect([this] { timer1->setEnabled(false); });
    }

    // A session whose receivers log, and drop the session at the event named `dropAt`.
    void start(const QString& dropAt) {
        auto drop = [this, dropAt](const QString& what) {
            heard << what;
            if (what == dropAt) {
                session.reset();
            }
        };
        session = std::make_unique<ScanSession>(
            clock, ScanReceivers{
                       [drop](std::int32_t p, std::int32_t r) {
                           drop(QStringLiteral("S%1/%2").arg(p).arg(r));
                       },
                       [drop](std::int32_t p, std::int32_t r, bool) {
                           drop(QStringLiteral("E%1/%2").arg(p).arg(r));
                       },
                       [drop](const Bytes&, bool&) { drop(QStringLiteral("R")); },
                       [drop] { drop(QStringLiteral("AllOK")); },
                   });
        session->Start(link, *timer1, kProbe);
    }
};

} // namespace

class TestScanSession : public QObject {
    Q_OBJECT

private slots:
    // Dropped at the end of the scan (from AllOK) or in the middle of a try (from StartDetect,
    // before the tick closes and opens the port and writes the probe): the tick goes on with
    // a live detector and link, the session then ends, and nothing more is heard or written.
    void droppedInsideATick_data() {
        QTest::addColumn<QString>("dropAt");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("at AllOK") << "AllOK" << QStringList{};
        QTest::newRow("at a try's start") << "S1/600" << QStringList{"S1/300", "E1/300", "S1/600"};
    }
    void droppedInsideATick() {
        QFETCH(QString, dropAt);
        QFETCH(QStringList, heard);
        Rig rig;
        rig.start(dropAt);
        std::weak_ptr<cComm> link = rig.link;
        rig.link.reset(); // the window lets go of its link too, as at its Unload
        QVERIFY(!link.expired());
        QVERIFY(rig.clock.advanceUntilMs([&] { return !rig.session; }, kScanLimitMs));
        if (!heard.isEmpty()) {
            QCOMPARE(rig.heard, heard);
        } else {
            QCOMPARE(rig.heard.last(), QStringLiteral("AllOK"));
        }
        // The tick that dropped it has returned: the session and with it the link are gone,
        // so the port the tick may have opened is closed again.
        QVERIFY(link.expired());
        QVERIFY(!rig.serial.isOpen(1));
        const QStringList before = rig.heard;
        const auto writes = rig.serial.written(1).size();
        rig.clock.advanceMs(kScanLimitMs);
        QCOMPARE(rig.heard, before);
        QCOMPARE(rig.serial.written(1).size(), writes);
    }

    // Dropped between ticks, the session ends at once and gives the link back.
    void droppedBetweenTicks() {
        Rig rig;
        rig.start(QString());
        rig.clock.advanceMs(1000);
        QVERIFY(!rig.heard.isEmpty());
        std::weak_ptr<cComm> link = rig.link;
        rig.link.reset();
        rig.session.reset();
        QVERIFY(link.expired());
        const QStringList before = rig.heard;
        rig.clock.advanceMs(kScanLimitMs);
        QCOMPARE(rig.heard, before);
    }
};

QTEST_GUILESS_MAIN(TestScanSession)
#include "tst_scansession.moc"
