// SPDX-License-Identifier: MIT
#include "link/ccomm.h"
#include "link/logging.h"
#include "testing/fakeseriallibrary.h"
#include "tests/link/linktestbytes.h"

#include <QtTest>
#include <memory>

using namespace kt26;
using kt26::test::Hex;
using kt26::test::HexOf;
using kt26::test::kOtherSeven;
using kt26::test::kRequest;
using kt26::test::kSeven;
using kt26::test::NumbersOf;

namespace {

// Drives the serial link against a fake port library and a virtual clock, so each timing below is
// exact and no hardware or real waiting is involved. Rig wires clock, library, timer and link
// together and records announcement times, frames and lost-port errors as the signals fire. A
// typical test opens a port, schedules bytes with arrive, advances the clock and compares what was
// recorded. Advancing the clock is what runs the link's polls, so nothing is received until a test
// does it.
struct Rig {
    explicit Rig(std::uint32_t startTick = 0)
        : clock(startTick), library(clock), timer(clock.createTimer()), comm(library, clock) {
        // Ports 1 and 3 exist and 2 does not, which gives the tests an absent port number and a
        // gap in the port list.
        library.addPort(1);
        library.addPort(3);
        comm.InitObject(*timer);
        comm.OnComm.connect([this] {
            // Milliseconds since the rig was built, whatever startTick is, so expected times stay
            // the same when the 32-bit count starts near its wrap.
            announced.push_back(clock.nowMs());
            // Taking the data here empties the link for the next frame. With the flag off the
            // bytes stay buffered for the test to fetch itself.
            if (takeOnComm) {
                frames.push_back(comm.GetData());
            }
        });
        comm.OnPortLost.connect([this](const PortError& e) { lost.push_back(e); });
    }

    // The declaration order matters: library, timer and comm are each built from members above
    // them. Destruction runs in reverse, so the link goes while the timer it switches off still
    // exists.
    testing::VirtualClock clock;
    FakeSerialLibrary library;
    std::unique_ptr<Timer> timer;
    cComm comm;
    bool takeOnComm = true;
    std::vector<std::int64_t> announced;
    std::vector<Bytes> frames;

    QByteArray announcedAt() const { return NumbersOf(announced); }
    QByteArray framesText() const { return HexOf(frames); }
    std::vector<PortError> lost;
};

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data fills the rows for
// the slot of the same name, which then runs once per row.
class TestcComm : public QObject {
    Q_OBJECT

private slots:
    // A rate's position in the array is its code: 50 is code 0, 9600 is code 12, 921600 is code
    // 19. A new rate therefore has to go in at the index of its code. The rows with -1 are rates
    // that must be refused.
    void rateTable_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code");
        const int rates[] = {50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
                             4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
        for (int code = 0; code < kRateCount; ++code) {
            QTest::addRow("%d", rates[code]) << rates[code] << code;
        }
        QTest::newRow("43000 is not there") << 43000 << -1;
        QTest::newRow("56000 is not there") << 56000 << -1;
        QTest::newRow("zero") << 0 << -1;
        QTest::newRow("negative") << -9600 << -1;
    }
    void rateTable() {
        QFETCH(int, rate);
        QFETCH(int, code);
        QCOMPARE(BaudCodeOf(rate), code);
        // The way back is checked just for real codes, since -1 stands for many rates and has no
        // single inverse.
        if (code >= 0) {
            QCOMPARE(BaudrateOf(static_cast<std::int16_t>(code)), rate);
        }
    }

    // The two values just outside the valid range 0 to kRateCount - 1.
    void unknownCodeHasNoRate() {
        QCOMPARE(BaudrateOf(-1), -1);
        QCOMPARE(BaudrateOf(kRateCount), -1);
    }

    void createdWithDefaultsAndTimerBound() {
        testing::VirtualClock clock;
        FakeSerialLibrary library(clock);
        auto timer = clock.createTimer();
        // Set to something other than what InitObject leaves behind, so the checks below show that
        // binding stops the timer and sets the 50 ms poll interval.
        timer->setInterval(300);
        timer->setEnabled(true);
        cComm comm(library, clock);
        QCOMPARE(comm.DataLen(), 0);
        QVERIFY(!comm.PortOpen());
        QCOMPARE(comm.Port(), 1);
        comm.InitObject(*timer);
        QVERIFY(!timer->enabled());
        QCOMPARE(timer->interval(), 50);
    }

    // The first poll comes 50 ms after the open; bytes read at a poll are announced at the
    // first poll more than 100 ms later, whatever the 32-bit tick count does on the way.
    void sevenBytesAnnouncedOnce_data() {
        QTest::addColumn<quint32>("startTick");
        QTest::addColumn<int>("arrivesAt");
        QTest::addColumn<int>("announcedAt");
        QTest::newRow("read at the 50 ms poll") << 0u << 20 << 200;
        QTest::newRow("arrives exactly at a poll") << 0u << 50 << 200;
        QTest::newRow("arrives just after a poll") << 0u << 51 << 250;
        // The start is 100 ms before the wrap: the bytes are read at 50 ms, the count passes 0 at
        // 100 ms, and the gap at 200 ms must still come out as 150.
        QTest::newRow("count wraps between read and announcement") << 0xFFFFFFFFu - 99 << 20 << 200;
        // Here the count reaches 0 at 30 ms, after the bytes arrive at 20 but before the poll at
        // 50 reads them.
        QTest::newRow("count wraps just before the read") << 0xFFFFFFFFu - 29 << 20 << 200;
        // At 150 ms the count is 0 and the gap exactly 100: not yet more than the idle time.
        QTest::newRow("count wraps at the quiet poll") << 0xFFFFFF6Au << 20 << 200;
    }
    // With arrival at 51 the poll at 100 reads the bytes; at 200 the gap is exactly 100, so the
    // announcement waits for 250. Two seconds of clock time would also expose a second
    // announcement of the same frame.
    void sevenBytesAnnouncedOnce() {
        QFETCH(quint32, startTick);
        QFETCH(int, arrivesAt);
        QFETCH(int, announcedAt);
        Rig rig(startTick);
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, Hex(kSeven), arrivesAt);
        rig.clock.advanceMs(2000);
        QCOMPARE(rig.announcedAt(), QByteArray::number(announcedAt));
        QCOMPARE(rig.framesText(), kSeven);
        QCOMPARE(rig.comm.DataLen(), 0);
    }

    void framesSplitAtIdleGaps_data() {
        QTest::addColumn<int>("secondAt");
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<QByteArray>("frames");
        // The second part is read at 100, which restarts the idle time: 200 is a gap of exactly
        // 100, so both parts go out together at 250.
        QTest::newRow("60 ms apart: one frame") << 80 << QByteArray("250") << kSeven + kOtherSeven;
        // At 200 the first part has been quiet for 150 ms, but the poll reads the new bytes before
        // it judges the gap. The idle time restarts there and one frame follows at 350.
        QTest::newRow("read at the poll that would have ended the first")
            << 199 << QByteArray("350") << kSeven + kOtherSeven;
        // The first frame goes out at 200; the second part is read at 250 and announced at 400.
        QTest::newRow("190 ms apart: two frames")
            << 210 << QByteArray("200,400") << kSeven + '|' + kOtherSeven;
    }
    void framesSplitAtIdleGaps() {
        QFETCH(int, secondAt);
        QFETCH(QByteArray, announced);
        QFETCH(QByteArray, frames);
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, Hex(kSeven), 20);
        rig.library.arrive(1, Hex(kOtherSeven), secondAt);
        rig.clock.advanceMs(2000);
        QCOMPARE(rig.announcedAt(), announced);
        QCOMPARE(rig.framesText(), frames);
    }

    void getDataWithNothingGivesOneElement() {
        Rig rig;
        rig.takeOnComm = false;
        // Even with nothing received the result has one element, so callers can't use its size to
        // tell whether data came; DataLen tells them.
        QCOMPARE(rig.comm.GetData().size(), std::size_t{1});
        QCOMPARE(rig.comm.DataLen(), 0);
        // The one element is whatever the buffer's first byte holds: here the last frame's.
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, Hex(kOtherSeven), 0);
        rig.clock.advanceMs(300);
        QCOMPARE(rig.comm.DataLen(), 7);
        QCOMPARE(HexOf(rig.comm.GetData()), kOtherSeven);
        // The first call set the length to 0 but left the bytes in place, so the second returns
        // 01, the first byte of the frame just taken.
        QCOMPARE(HexOf(rig.comm.GetData()), QByteArray("01"));
    }

    // Status 1 means the library refused the open and LastError says why; status 3 means the rate
    // has no code, and no port error is recorded.
    void openStatuses_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("status");
        QTest::addColumn<PortError::Kind>("error");
        QTest::newRow("opened") << 1 << 9600 << 0 << PortError::Kind::None;
        QTest::newRow("43000 is not a rate") << 1 << 43000 << 3 << PortError::Kind::None;
        QTest::newRow("56000 is not a rate") << 1 << 56000 << 3 << PortError::Kind::None;
        QTest::newRow("no such port") << 2 << 9600 << 1 << PortError::Kind::NoSuchDevice;
        QTest::newRow("port in use") << 3 << 9600 << 1 << PortError::Kind::InUse;
    }
    void openStatuses() {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(int, status);
        QFETCH(PortError::Kind, error);
        Rig rig;
        rig.library.setOpenError(3, PortError::Kind::InUse);
        QCOMPARE(static_cast<int>(rig.comm.OpenComm(port, rate, 0, 0)), status);
        QCOMPARE(rig.comm.PortOpen(), status == 0);
        QCOMPARE(rig.library.isOpen(port), status == 0);
        QCOMPARE(rig.timer->enabled(), status == 0);
        QCOMPARE(rig.comm.LastError().kind, error);
        if (status == 3) {
            QCOMPARE(rig.library.openCount(port), 0); // the port is not touched
        }
    }

    // The second call differs in port, rate, stop bits and parity, so any setting it let through
    // would show up in the checks.
    void secondOpenKeepsTheFirstPort() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        QCOMPARE(rig.comm.OpenComm(3, 19200, 1, 2), kt26::OpenStatus::AlreadyOpen);
        QCOMPARE(rig.comm.Port(), 1);
        QCOMPARE(rig.library.baud(1), 9600);
        QCOMPARE(rig.library.mode(1), 3);
        QCOMPARE(rig.library.openCount(3), 0);
        QVERIFY(rig.timer->enabled());
    }

    // Closing and an unknown rate both leave the running timer alone; an open that the library
    // refuses stops it.
    void statusesAndThePollTimer() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.comm.CloseComm();
        QVERIFY(!rig.library.isOpen(1));
        QVERIFY(rig.timer->enabled()); // polls of a closed port find nothing
        QCOMPARE(rig.comm.OpenComm(1, 43000, 0, 0), kt26::OpenStatus::UnknownRate);
        QVERIFY(rig.timer->enabled());
        QCOMPARE(rig.comm.OpenComm(2, 9600, 0, 0), kt26::OpenStatus::LibraryFailed);
        QVERIFY(!rig.timer->enabled());
    }

    // The mode word is a sum: 3 for 8 data bits with one stop bit, 4 more for a second stop bit, 8
    // more for odd parity or 24 for even. So 8E2 is 3 + 4 + 24 = 31.
    void lineSettings_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("mode");
        QTest::newRow("9600 8N1") << 9600 << 0 << 0 << 3;
        QTest::newRow("19200 8N2") << 19200 << 1 << 0 << 7;
        QTest::newRow("4800 8O1") << 4800 << 0 << 1 << 11;
        QTest::newRow("115200 8E1") << 115200 << 0 << 2 << 27;
        QTest::newRow("300 8E2") << 300 << 1 << 2 << 31;
    }
    void lineSettings() {
        QFETCH(int, rate);
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(int, mode);
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(3, rate, stopBit, parity), kt26::OpenStatus::Opened);
        QCOMPARE(rig.library.baud(3), rate);
        QCOMPARE(rig.library.mode(3), mode);
        // 100 ms is the write timeout between sends; SendData raises it for the length of a write.
        QCOMPARE(rig.library.writeTimeout(3), 100u);
    }

    // The codes outlive the close: stop bits 7 and parity -1 match nothing, so the second open
    // still gets 31, the 8E2 of the first.
    void unknownStopBitsAndParityKeepThePreviousCodes() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 1, 2), kt26::OpenStatus::Opened);
        rig.comm.CloseComm();
        QCOMPARE(rig.comm.OpenComm(1, 9600, 7, -1), kt26::OpenStatus::Opened);
        QCOMPARE(rig.library.mode(1), 31);
    }

    void portListHoldsTheOpenablePorts() {
        Rig rig;
        // Starts with a stale entry to show that the list is replaced, not appended to.
        std::vector<std::int32_t> list{42};
        QCOMPARE(rig.comm.GetComPortList(list), 2);
        // The list comes back with 100 entries, the found ports first and zeros after, so the
        // returned count says how many are meant.
        std::vector<std::int32_t> expected(100, 0);
        expected[0] = 1;
        expected[1] = 3;
        QVERIFY(list == expected);
        QVERIFY(!rig.library.isOpen(1));
        QVERIFY(!rig.library.isOpen(3));
        // Each port is probed by opening it, hence one open although no test code opened it.
        QCOMPARE(rig.library.openCount(1), 1);
    }

    // Probing ends with sio_close, which would close the link's own port under it.
    void portListKeepsTheOpenPortOpen() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(3, 9600, 0, 0), kt26::OpenStatus::Opened);
        std::vector<std::int32_t> list;
        QCOMPARE(rig.comm.GetComPortList(list), 2);
        QCOMPARE(list[1], 3);
        QVERIFY(rig.library.isOpen(3));
        QVERIFY(rig.comm.PortOpen());
        // The single open is OpenComm's own: the link's port is listed without being probed.
        QCOMPARE(rig.library.openCount(3), 1);
    }

    // The timeout is 512 times 1000 / rate, rounded, and not below 512. At 300 that is 1706.67, so
    // 1707; at 1200 it would be 427, so 512 applies.
    void sendTimeouts_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<uint>("timeout");
        QTest::newRow("9600") << 9600 << 512u;
        QTest::newRow("1200") << 1200 << 512u;
        QTest::newRow("600: 1.667 x 512") << 600 << 853u;
        QTest::newRow("300: 3.333 x 512") << 300 << 1707u;
        QTest::newRow("50: 20 x 512") << 50 << 10240u;
    }
    void sendTimeouts() {
        QFETCH(int, rate);
        QFETCH(uint, timeout);
        Rig rig;
        std::uint32_t duringWrite = 0;
        // The raised timeout is gone again once SendData returns, so it has to be sampled from
        // inside the write.
        rig.library.onWrite = [&](int port, const Bytes&, int, int) {
            duringWrite = rig.library.writeTimeout(port);
        };
        std::vector<Bytes> sent;
        rig.comm.OnSend.connect([&](const Bytes& b) { sent.push_back(b); });
        QCOMPARE(rig.comm.OpenComm(1, rate, 0, 0), kt26::OpenStatus::Opened);
        QVERIFY(rig.comm.SendData(Hex(kRequest)));
        QCOMPARE(duringWrite, timeout);
        QCOMPARE(rig.library.writeTimeout(1), 100u);
        QCOMPARE(HexOf(rig.library.written(1)), kRequest);
        QCOMPARE(HexOf(sent), kRequest);
    }

    // The trace that README's QT_LOGGING_RULES line turns on: off by default, then one line
    // per frame written and per read that got bytes, and one when a frame is announced.
    void traceOfFrames() {
        QVERIFY(!lcLink().isDebugEnabled());
        QVERIFY(lcLink().isWarningEnabled());
        // The rules hold for the whole process, so they are reset at the end to keep later tests
        // quiet.
        QLoggingCategory::setFilterRules(QStringLiteral("kt26.link.debug=true"));
        Rig rig;
        // ignoreMessage also fails the test if the message does not appear, so these four lines
        // are the actual check of the trace.
        QTest::ignoreMessage(QtDebugMsg, "COM1 open at 9600 bit/s, mode word 0x03");
        QTest::ignoreMessage(QtDebugMsg, "COM1 wrote 6 of 6 bytes: 01 03 00 0A 00 01");
        QTest::ignoreMessage(QtDebugMsg, "COM1 read 7 bytes: 01 03 02 00 FD 78 05");
        QTest::ignoreMessage(QtDebugMsg, "COM1 frame announced, 7 bytes waiting");
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        QVERIFY(rig.comm.SendData(Hex("01 03 00 0A 00 01")));
        rig.library.arrive(1, Hex("01 03 02 00 FD 78 05"), 10);
        rig.clock.advanceMs(300);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!lcLink().isDebugEnabled());
    }

    void failedWriteIsReported() {
        Rig rig;
        int sends = 0;
        rig.comm.OnSend.connect([&](const Bytes&) { ++sends; });
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.setWriteFails(1, true);
        QVERIFY(!rig.comm.SendData(Hex(kRequest)));
        // OnSend fires for the attempt, even though the write fails.
        QCOMPARE(sends, 1);
        QVERIFY(rig.comm.PortOpen()); // a slow write is not a lost port
        QVERIFY(rig.lost.empty());
    }

    // 20480 + 700 bytes at once take 21 polls of 1024; the last 700 are dropped, and the
    // buffer takes the next frame as usual.
    void fullBufferDropsTheExcess() {
        Rig rig;
        Bytes flood(cComm::kRxBufferSize + 700);
        for (std::size_t i = 0; i < flood.size(); ++i) {
            // 251 does not divide the 1024-byte read size, so a lost, repeated or swapped block
            // would change the pattern.
            flood[i] = static_cast<std::uint8_t>(i % 251);
        }
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, flood, 10);
        rig.library.arrive(1, Hex(kSeven), 3000);
        rig.clock.advanceMs(4000);
        // The last read is at 50 + 20 x 50 = 1050, so the flood is announced at 1200. The next
        // frame arrives and is read at 3000, giving 3150.
        QCOMPARE(rig.announcedAt(), QByteArray("1200,3150")); // 21 polls from 50 ms, then 150
        QCOMPARE(rig.frames.size(), std::size_t{2});
        QVERIFY(rig.frames[0] == Bytes(flood.begin(), flood.begin() + cComm::kRxBufferSize));
        QCOMPARE(HexOf(rig.frames[1]), kSeven);
    }

    void lostPortIsClosedAndReported() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, Hex(kSeven), 20);
        // Past the poll at 50, so the seven bytes are already in the link when the device goes;
        // the poll at 100 then finds the loss.
        rig.clock.advanceMs(60);
        rig.library.loseDevice(1);
        rig.clock.advanceMs(40);
        QVERIFY(!rig.comm.PortOpen());
        QVERIFY(!rig.library.isOpen(1));
        QCOMPARE(rig.lost.size(), std::size_t{1});
        QCOMPARE(rig.lost[0].kind, PortError::Kind::Lost);
        QCOMPARE(rig.comm.LastError().kind, PortError::Kind::Lost);
        // Further polls must deliver the waiting frame without reporting the loss a second time.
        rig.clock.advanceMs(1000);
        QCOMPARE(rig.lost.size(), std::size_t{1});
        QCOMPARE(rig.framesText(), kSeven); // read before the loss, still delivered
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::LibraryFailed);
        QCOMPARE(rig.comm.LastError().kind, PortError::Kind::NoSuchDevice);
    }

    // The clock does not move here, so no poll can notice the loss: SendData itself has to close
    // the port and report it.
    void portLostDuringSend() {
        Rig rig;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.loseDevice(1);
        QVERIFY(!rig.comm.SendData(Hex(kRequest)));
        QVERIFY(!rig.comm.PortOpen());
        QCOMPARE(rig.lost.size(), std::size_t{1});
    }

    // The timer belongs to the caller and outlives the link, so the destructor must both stop it
    // and disconnect from Tick.
    void destructionStopsTheTimerAndClosesThePort() {
        testing::VirtualClock clock;
        FakeSerialLibrary library(clock);
        library.addPort(1);
        auto timer = clock.createTimer();
        auto comm = std::make_unique<cComm>(library, clock);
        comm->InitObject(*timer);
        QCOMPARE(comm->OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        comm.reset();
        QVERIFY(!timer->enabled());
        QVERIFY(!timer->Tick.hasReceivers());
        QVERIFY(!library.isOpen(1));
        timer->setEnabled(true);
        clock.advanceMs(200); // would reach the destroyed link if still connected
    }

    // Neither CloseComm nor a new OpenComm clears the buffer. The bytes arrive at 0 and are read
    // by the poll at 50, just before the close.
    void receivedBytesSurviveClose() {
        Rig rig;
        rig.takeOnComm = false;
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        rig.library.arrive(1, Hex(kSeven), 0);
        rig.clock.advanceMs(50);
        rig.comm.CloseComm();
        QCOMPARE(rig.comm.OpenComm(1, 9600, 0, 0), kt26::OpenStatus::Opened);
        QCOMPARE(HexOf(rig.comm.GetData()), kSeven);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestcComm)
#include "tst_ccomm.moc"
