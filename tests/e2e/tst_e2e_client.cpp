// SPDX-License-Identifier: MIT
// The serial transport and the engine on real time against kt26sim: a read completes at the
// reply's last byte, a write is read back, the module's end is a lost port, and a device
// that does not open says why.

#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/serialtransport.h"
#include "tests/e2e/simprocess.h"
#include "toolkit/clock.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kt26;
using namespace kt26::client;
using kt26::testing::SimProcess;

namespace {

constexpr int kWaitMs = 5000;

template <typename T> struct Waiter {
    std::optional<T> value;
    std::function<void(const T&)> callback() {
        return [this](const T& v) { value = v; };
    }
    bool wait() {
        return QTest::qWaitFor([this] { return value.has_value(); }, kWaitMs);
    }
};

} // namespace

class TestClientE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readAndWriteBack();
    void lostWhenTheModuleEnds();
    void openFailureSaysWhy();

private:
    QTemporaryDir dir_;
};

void TestClientE2e::init() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
}

void TestClientE2e::readAndWriteBack() {
    SimProcess sim;
    QVERIFY(sim.start({"--baud", "115200", "--sensor", "0~10V", "--input", "2.5"},
                      dir_.filePath("sim.log")));
    SerialTransport transport(sim.device(), {115200, Parity::None, 1});
    QCOMPARE(transport.open(), Transport::OpenResult::Open);
    QCOMPARE(transport.characterTimeUs(), 86); // 10 bits at 115200 bit/s
    RealClock clock;
    Engine engine(transport, clock);
    ModuleClient module(engine, 1);

    Waiter<std::vector<ValueResult>> many;
    module.readMany({catalogue::Find("temperature"), catalogue::Find("ad_protocol2")},
                    many.callback());
    QVERIFY(many.wait());
    QCOMPARE(many.value->size(), std::size_t{2});
    QCOMPARE((*many.value)[0].reading->text, "25.3");
    // 2.5 V on 0-10 V: protocol 2 reads 16384, scaled by the sensor type read first.
    QCOMPARE((*many.value)[1].reading->raw, 16384);
    QCOMPARE((*many.value)[1].reading->scaled, std::optional<std::string>("2.500V"));
    // Proven by a second request with the same answer.
    QCOMPARE((*many.value)[0].io.attempts, 2);
    QVERIFY((*many.value)[0].io.proven);

    Waiter<ValueResult> written;
    module.write(*catalogue::Find("upper_limit"), 1234, true, written.callback());
    QVERIFY(written.wait());
    QVERIFY(written.value->ok());
    QCOMPARE(written.value->reading->raw, 1234);
    QCOMPARE(written.value->reading->text, "123.4");
}

void TestClientE2e::lostWhenTheModuleEnds() {
    SimProcess sim;
    QVERIFY(sim.start({"--fault", "no-reply"}, dir_.filePath("sim.log")));
    SerialTransport transport(sim.device(), {});
    QCOMPARE(transport.open(), Transport::OpenResult::Open);
    RealClock clock;
    Engine engine(transport, clock);
    engine.setAllowanceUs(3'000'000);
    ModuleClient module(engine, 1);
    Waiter<ValueResult> read;
    module.read(*catalogue::Find("temperature"), std::nullopt, read.callback());
    // Ended with the request on the line, heard and not answered.
    QTRY_VERIFY_WITH_TIMEOUT(sim.heard() >= 1, kWaitMs);
    sim.stop();
    QVERIFY(read.wait());
    QCOMPARE(int(read.value->io.failure), int(Failure::PortLost));
    QVERIFY(!transport.isOpen());
}

void TestClientE2e::openFailureSaysWhy() {
    SerialTransport missing(QStringLiteral("/dev/nonexistent-kt26"), {});
    QCOMPARE(missing.open(), Transport::OpenResult::Failed);
    QCOMPARE(int(missing.error().kind), int(PortError::Kind::NoSuchDevice));
    QVERIFY(!missing.error().detail.isEmpty());
}

QTEST_GUILESS_MAIN(TestClientE2e)
#include "tst_e2e_client.moc"
