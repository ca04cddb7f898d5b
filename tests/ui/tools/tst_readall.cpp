// SPDX-License-Identifier: MIT
// 全部读取 on virtual time: the window's read requests through the engine, in order, each
// reply decoded into the panel by the window's protocol; a bad CRC, an exception and a
// silent module.

#include "codec/frame.h"
#include "testing/crcframe.h"
#include "testing/faketransport.h"
#include "testing/memorypanel.h"
#include "testing/virtualclock.h"
#include "ui/tools/readall.h"

#include <QtTest>
#include <map>

using namespace kt26;
using namespace kt26::testing;

namespace {

std::uint16_t registerOf(const QByteArray& request) {
    return std::uint16_t(std::uint8_t(request[2]) << 8 | std::uint8_t(request[3]));
}

} // namespace

class ReadAllTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        transport = new FakeTransport(clock);
        panel = std::make_unique<MemoryPanel>();
        panel->setText("Slaveaddr", "1");
        failures.clear();
        corrupt = kNone;
        refuse = kNone;
        accepted = 0;
        done = false;
        crossed = false;
        // A module's registers: 25.3 degrees, 30.0 in the module, station 1 at 9600 even.
        values = {{0x0001, 1},    {0x0003, 5},    {0x0004, 0},   {0x0005, 300},   {0x0007, 0x0C},
                  {0x0008, 0},    {0x0009, 2},    {0x000A, 253}, {0x000B, 10},    {0x000C, 0},
                  {0x0021, 4660}, {0x003C, 1000}, {0x0050, 0},   {0x0190, 32768}, {0x0000, 32768}};
        transport->onWrite = [this](const QByteArray& request) { answer(request); };
    }
    void cleanup() {
        job.reset();
        panel.reset();
    }

    void everyReadButtonInOrder() {
        run();
        const auto& buttons = tools::ReadAll::Buttons();
        QCOMPARE(buttons.front(), std::string_view("Command35"));
        // Each reply has an auto-send frame's shape: each read is proven by a second request.
        QCOMPARE(transport->written().size(), 2 * qsizetype(buttons.size()));
        // Station 1, the sensor type (register 7) first.
        QCOMPARE(transport->written().front(), WithCrc(QByteArray::fromHex("010300070001")));
        QCOMPARE(accepted, int(buttons.size()));
        QCOMPARE(readCount, int(buttons.size()));
        QCOMPARE(failedCount, 0);
        QVERIFY(failures.isEmpty());
        QCOMPARE(panel->text("TC"), std::string("25.3"));
        QCOMPARE(panel->text("Module_T"), std::string("30"));
        QCOMPARE(panel->text("random_ID"), std::string("4660"));
        QCOMPARE(panel->text("Conversion_H"), std::string("100"));
        QCOMPARE(panel->listIndex("bt"), 5);
        QCOMPARE(panel->listIndex("usart_PS"), 2);
        // Seventeen one-register reads at 9600 bit/s, twice each: 8 bytes out, 7 back, and
        // the gaps.
        QVERIFY2(elapsedUs < 1'000'000, qPrintable(QString::number(elapsedUs)));
    }

    // The module's auto-send frame (the temperature) crosses the hardware ID's request: the
    // second request of its proof gets the module's answer instead, and the read goes on until
    // two answers agree. Each field gets its own value, and nothing counts as failed.
    void autoSendCrossingAReadNeverFillsAField() {
        transport->onWrite = [this](const QByteArray& request) {
            if (registerOf(request) == 0x0021 && !crossed) {
                crossed = true;
                transport->deliverAfter(300, WithCrc(QByteArray::fromHex("01030200FD")));
            }
            answer(request);
        };
        run();
        const int buttons = int(tools::ReadAll::Buttons().size());
        QVERIFY(crossed);
        QVERIFY2(transport->written().size() > buttons,
                 qPrintable(QString::number(transport->written().size())));
        QCOMPARE(panel->text("random_ID"), std::string("4660"));
        QCOMPARE(panel->text("TC"), std::string("25.3"));
        QCOMPARE(panel->text("Module_T"), std::string("30"));
        QCOMPARE(panel->text("Conversion_H"), std::string("100"));
        QCOMPARE(panel->listIndex("bt"), 5);
        QCOMPARE(panel->listIndex("usart_PS"), 2);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("|")));
        QCOMPARE(readCount, buttons);
        QCOMPARE(failedCount, 0);
    }

    // A reply that fails its CRC changes no field; the read goes on with the next value.
    void badCrcLeavesItsField() {
        corrupt = 0x000A;
        run();
        QCOMPARE(panel->text("TC"), std::string());
        QCOMPARE(panel->text("Module_T"), std::string("30"));
        QVERIFY(failures.contains("Command8: 校验错误"));
        QCOMPARE(failedCount, 2); // temperature and the auto-send state share register 0x000A
    }

    // An exception reply is decoded as the window decodes it, and counts as a failure.
    void exceptionIsDecoded() {
        refuse = 0x0021;
        run();
        QVERIFY2(failures.contains("Command36: 模块拒绝请求"), qPrintable(failures.join("|")));
        QCOMPARE(accepted, int(tools::ReadAll::Buttons().size()));
        QCOMPARE(readCount, int(tools::ReadAll::Buttons().size()) - 1);
    }

    // Silence to the first request: its retry, then nothing more is asked.
    void silentModuleEndsTheRead() {
        transport->onWrite = nullptr;
        run();
        QCOMPARE(transport->written().size(), 2);
        QCOMPARE(failures,
                 QStringList({"Command35: 无应答",
                              ": 其余 16 项未读取（请检查波特率、校验、停止位和站地址）"}));
        QCOMPARE(readCount, 0);
        QCOMPARE(failedCount, 17);
        QVERIFY(!transport->isOpen());
    }

    // A network port connects in the background: nothing goes out before it is connected,
    // and a connection that fails ends the read with every value failed.
    void transportThatConnectsLater() {
        transport->openResult = client::Transport::OpenResult::Pending;
        makeJob();
        QVERIFY(job->start());
        clock.advanceMs(50);
        QVERIFY(transport->written().isEmpty());
        transport->completeOpen();
        QVERIFY(clock.advanceUntilUs([this] { return done; }, 30'000'000));
        QCOMPARE(readCount, int(tools::ReadAll::Buttons().size()));
    }
    void connectionThatFails() {
        transport->openResult = client::Transport::OpenResult::Pending;
        makeJob();
        QVERIFY(job->start());
        emit transport->failed(
            {PortError::Kind::Unreachable, "tcp://gw:4001", {}, "connection refused"});
        QVERIFY(clock.advanceUntilUs([this] { return done; }, 1'000'000));
        QVERIFY(transport->written().isEmpty());
        QCOMPARE(readCount, 0);
        QCOMPARE(failedCount, int(tools::ReadAll::Buttons().size()));
        QCOMPARE(failures, QStringList({": connection refused"}));
    }

    void transportThatDoesNotOpen() {
        transport->openResult = client::Transport::OpenResult::Failed;
        makeJob();
        QVERIFY(!job->start());
        QVERIFY(transport->written().isEmpty());
        QVERIFY(!done);
    }

private:
    void answer(const QByteArray& request) {
        const std::uint16_t reg = registerOf(request);
        QByteArray reply;
        if (reg == refuse) {
            reply = WithCrc(QByteArray(1, request[0]) + char(request[1] | 0x80) + char(0x02));
        } else {
            const std::uint16_t v = values.at(reg);
            reply = WithCrc(QByteArray(1, request[0]) + request[1] + char(2) + char(v >> 8) +
                            char(v & 0xFF));
        }
        if (reg == corrupt) {
            reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x55);
        }
        // The module turns round in 2 ms; the reply then takes its bytes' time on the wire.
        transport->deliverAfter(2000 + reply.size() * FakeTransport::kCharacter9600Us, reply);
    }

    void makeJob() {
        tools::ReadAllReceivers receivers{
            [](const ByteFrame&) {},
            [this](const ByteFrame&, const ReplyResult&) { ++accepted; },
            [this](std::string_view button, const QString& why) {
                failures << QString::fromUtf8(button.data(), qsizetype(button.size())) + ": " + why;
            },
            [this](int read, int failed, std::int64_t us) {
                readCount = read;
                failedCount = failed;
                elapsedUs = us;
                done = true;
            },
        };
        job = std::make_unique<tools::ReadAll>(std::unique_ptr<client::Transport>(transport), clock,
                                               protocol, *panel, std::move(receivers));
    }

    void run() {
        makeJob();
        QVERIFY(job->start());
        QVERIFY(clock.advanceUntilUs([this] { return done; }, 30'000'000));
    }

    VirtualClock clock;
    FakeTransport* transport = nullptr; // owned by the job
    Protocol protocol;
    std::unique_ptr<MemoryPanel> panel;
    std::unique_ptr<tools::ReadAll> job;
    std::map<std::uint16_t, std::uint16_t> values;
    static constexpr std::uint16_t kNone = 0xFFFF;
    std::uint16_t corrupt = kNone; // the register whose reply fails its CRC
    std::uint16_t refuse = kNone;  // the register the module refuses with exception 02
    QStringList failures;
    int accepted = 0;
    int readCount = -1;
    int failedCount = -1;
    std::int64_t elapsedUs = 0;
    bool done = false;
    bool crossed = false;
};

QTEST_GUILESS_MAIN(ReadAllTest)
#include "tst_readall.moc"
