// SPDX-License-Identifier: MIT
// Values by name on virtual time: a module whose auto-send frame crosses one of the requests.
// Nothing tells that frame from the reply by its shape; each read is proven by a second
// request (client/engine.cpp), and never ends with the auto-send's value.

#include "client/moduleclient.h"
#include "testing/crcframe.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"

#include <QtTest>
#include <map>

using namespace kt26;
using namespace kt26::client;
using kt26::testing::FakeTransport;
using kt26::testing::VirtualClock;
using kt26::testing::WithCrc;

namespace {

const QByteArray kAutoSend = WithCrc(QByteArray::fromHex("01030200FD")); // 25.3 °C

// Answers reads of one register from `regs` 5 ms after each request, as kt26sim does on a
// pseudo-terminal; the auto-send frame goes out 0.3 ms after the request numbered `crossing`.
struct Rig {
    VirtualClock clock;
    FakeTransport transport{clock};
    Engine engine{transport, clock};
    ModuleClient module{engine, 1};
    std::map<int, std::uint16_t> regs{{0x21, 0x1234}, {0x07, 0x0000}, {0x03, 0x0005}};
    int writes = 0;

    explicit Rig(int crossing) {
        (void)transport.open();
        transport.onWrite = [this, crossing](const QByteArray& b) {
            if (++writes == crossing) {
                transport.deliverAfter(300, kAutoSend);
            }
            const int reg = static_cast<std::uint8_t>(b[2]) * 256 + static_cast<std::uint8_t>(b[3]);
            const std::uint16_t v = regs.at(reg);
            QByteArray reply = QByteArray::fromHex("010302");
            reply.append(static_cast<char>(v >> 8));
            reply.append(static_cast<char>(v & 0xFF));
            transport.deliverAfter(5000, WithCrc(reply));
        };
    }
};

} // namespace

class TestModuleClient : public QObject {
    Q_OBJECT

private slots:
    void autoSendCrossingARequestNeverGivesItsValue_data();
    void autoSendCrossingARequestNeverGivesItsValue();
};

void TestModuleClient::autoSendCrossingARequestNeverGivesItsValue_data() {
    QTest::addColumn<int>("crossing");
    QTest::addColumn<int>("writes");
    // Each read asked twice, the answers the same.
    QTest::newRow("no auto-send: every read proven by a second request") << 0 << 6;
    // The frame is taken as the candidate, the second request meets the reply 5 ms behind it,
    // and the read goes on until two answers agree; the last request's own answer is waited
    // for before the next read.
    QTest::newRow("crosses the first read") << 1 << 7;
    QTest::newRow("crosses the second read") << 2 << 8;
    QTest::newRow("crosses the last read") << 3 << 7;
}

void TestModuleClient::autoSendCrossingARequestNeverGivesItsValue() {
    QFETCH(int, crossing);
    QFETCH(int, writes);
    Rig rig(crossing);
    std::optional<std::vector<ValueResult>> got;
    std::int64_t doneAtUs = 0;
    rig.module.readMany({catalogue::Find("hardware_id"), catalogue::Find("sensor_type"),
                         catalogue::Find("baud_rate")},
                        [&](const std::vector<ValueResult>& r) {
                            got = r;
                            doneAtUs = rig.clock.nowUs();
                        });
    QVERIFY(rig.clock.advanceUntilUs([&] { return got.has_value(); }, 5'000'000));
    QCOMPARE(got->size(), std::size_t{3});
    const std::uint16_t expected[] = {0x1234, 0x0000, 0x0005};
    for (std::size_t i = 0; i < 3; ++i) {
        QVERIFY2((*got)[i].ok(), (*got)[i].entry->name.data());
        QCOMPARE((*got)[i].reading->raw, std::int64_t{expected[i]});
    }
    QCOMPARE(rig.writes, writes);
    if (crossing == 0) {
        QVERIFY(!rig.engine.heardUnasked());
        // Six replies 5 ms after their requests, 3.5 characters apart, and nothing more.
        QVERIFY(doneAtUs < 6 * (5000 + 8 * FakeTransport::kCharacter9600Us + 4000));
    }
}

QTEST_GUILESS_MAIN(TestModuleClient)
#include "tst_moduleclient.moc"
