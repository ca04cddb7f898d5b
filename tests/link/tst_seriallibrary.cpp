// SPDX-License-Identifier: MIT
// One set of checks for every serial library: the fake in virtual time, and the QSerialPort
// backend on a pseudo-terminal pair whose slave is pinned as a port number in a ports folder.

#include "link/ccomm.h"
#include "link/qtseriallibrary.h"
#include "testing/fakeseriallibrary.h"
#include "tests/link/linktestbytes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::test;

namespace {

constexpr int kPinned = 7;
constexpr int kUnused = 99;
constexpr std::uint32_t kWriteTimeoutMs = 200;
// A write that gives up may come back this much later on a busy machine.
constexpr int kWriteSlackMs = 500;
// A read that does not wait comes back well within this.
constexpr int kNoWaitMs = 20;

struct SeenLine {
    int baud = 0;
    bool twoStopBits = false;
};

} // namespace

class SerialLibraryContract : public QObject {
    Q_OBJECT

protected:
    // One port under number kPinned, with a far end the test plays.
    virtual void setUpPort() = 0;
    virtual void tearDownPort() = 0;
    virtual SerialLibrary& library() = 0;
    virtual testing::VirtualClock& clock() = 0;
    // The device that lastError and describe name for the port, and its description.
    virtual QString device() const = 0;
    virtual QString description() const = 0;
    virtual void peerSend(const Bytes& bytes) = 0;
    virtual Bytes peerReceived() = 0; // everything the far end has got so far
    virtual void peerGone() = 0;
    virtual SeenLine peerLine() = 0;
    virtual void stallPeer() = 0; // the far end stops taking bytes
    // Lets the far end and the clock move on until `done` holds, or gives up.
    virtual bool waitFor(const std::function<bool()>& done) = 0;

private slots:
    void init() { setUpPort(); }
    void cleanup() { tearDownPort(); }

    void opensOnceAndCloses() {
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QVERIFY(lib.sio_open(kPinned) != 0);
        QCOMPARE(lib.lastError(kPinned).kind, PortError::Kind::InUse);
        QCOMPARE(lib.sio_close(kPinned), 0);
        std::uint8_t buf[8] = {};
        QVERIFY(lib.sio_read(kPinned, buf, 8) <= 0);
        QVERIFY(lib.sio_write(kPinned, buf, 8) < 0);
        QVERIFY(lib.sio_getbaud(kPinned) < 0);
        QVERIFY(lib.sio_close(kPinned) != 0);
        QCOMPARE(lib.sio_open(kPinned), 0);
        QVERIFY(lib.sio_open(kUnused) != 0);
        QCOMPARE(lib.lastError(kUnused).kind, PortError::Kind::NoSuchDevice);
    }

    void lineSettings_data() {
        QTest::addColumn<int>("baudCode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("twoStopBits");
        QTest::newRow("9600 8N1") << 12 << 3 << 9600 << false;
        QTest::newRow("19200 8E1") << 13 << 27 << 19200 << false;
        QTest::newRow("300 8O2") << 5 << 15 << 300 << true;
        QTest::newRow("115200 8N2") << 16 << 7 << 115200 << true;
        QTest::newRow("921600 8E2") << 19 << 31 << 921600 << true;
    }
    void lineSettings() {
        QFETCH(int, baudCode);
        QFETCH(int, mode);
        QFETCH(int, baud);
        QFETCH(bool, twoStopBits);
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_ioctl(kPinned, baudCode, mode), 0);
        QCOMPARE(lib.sio_flowctrl(kPinned, 0), 0);
        QCOMPARE(lib.sio_DTR(kPinned, 1), 0);
        QCOMPARE(lib.sio_RTS(kPinned, 1), 0);
        QCOMPARE(lib.sio_getbaud(kPinned), baud);
        const SeenLine seen = peerLine();
        QCOMPARE(seen.baud, baud);
        QCOMPARE(seen.twoStopBits, twoStopBits);
    }

    void refusesUnknownSettings_data() {
        QTest::addColumn<int>("baudCode");
        QTest::addColumn<int>("mode");
        QTest::newRow("rate code 20") << 20 << 3;
        QTest::newRow("rate code -1") << -1 << 3;
        QTest::newRow("parity code 40") << 12 << 43;
        QTest::newRow("stray mode bit") << 12 << 0x43;
    }
    void refusesUnknownSettings() {
        QFETCH(int, baudCode);
        QFETCH(int, mode);
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_ioctl(kPinned, 13, 3), 0);
        QVERIFY(lib.sio_ioctl(kPinned, baudCode, mode) != 0);
        QCOMPARE(lib.lastError(kPinned).kind, PortError::Kind::UnsupportedSetting);
        QVERIFY(lib.sio_flowctrl(kPinned, 15) != 0);
        QCOMPARE(lib.sio_getbaud(kPinned), 19200); // still open as it was
    }

    void writesWithinTheTimeout() {
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_ioctl(kPinned, 12, 3), 0);
        QCOMPARE(lib.sio_SetWriteTimeouts(kPinned, kWriteTimeoutMs), 0);
        std::uint32_t ms = 0;
        QCOMPARE(lib.sio_GetWriteTimeouts(kPinned, ms), 0);
        QCOMPARE(ms, kWriteTimeoutMs);
        const Bytes frame = Hex(kRequest);
        QCOMPARE(lib.sio_write(kPinned, frame.data(), 8), 8);
        QVERIFY(waitFor([&] { return peerReceived().size() >= 8; }));
        QCOMPARE(HexOf(peerReceived()), kRequest);
    }

    void writeThatCannotFinishGivesUp() {
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_SetWriteTimeouts(kPinned, kWriteTimeoutMs), 0);
        stallPeer();
        const Bytes big(1 << 20, 0x55); // far more than a terminal's buffers hold
        QElapsedTimer took;
        took.start();
        const int n = lib.sio_write(kPinned, big.data(), static_cast<int>(big.size()));
        QVERIFY2(n >= 0 && n < static_cast<int>(big.size()), QByteArray::number(n));
        QVERIFY(took.elapsed() < kWriteTimeoutMs + kWriteSlackMs);
        QCOMPARE(lib.lastError(kPinned).kind, PortError::Kind::Other);
    }

    void readsWithoutWaiting() {
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_ioctl(kPinned, 12, 3), 0);
        std::uint8_t buf[16] = {};
        QElapsedTimer took;
        took.start();
        QVERIFY(lib.sio_read(kPinned, buf, 16) <= 0);
        QVERIFY(took.elapsed() < kNoWaitMs);
        peerSend(Hex(kSeven + kOtherSeven));
        Bytes got;
        int largest = 0;
        QVERIFY(waitFor([&] {
            const int n = lib.sio_read(kPinned, buf, 4);
            if (n > 0) {
                got.insert(got.end(), buf, buf + n);
                largest = std::max(largest, n);
            }
            return got.size() >= 14;
        }));
        QCOMPARE(HexOf(got), kSeven + kOtherSeven);
        QVERIFY(largest <= 4);
    }

    void deviceThatDisappears() {
        SerialLibrary& lib = library();
        QCOMPARE(lib.sio_open(kPinned), 0);
        QCOMPARE(lib.sio_ioctl(kPinned, 12, 3), 0);
        peerGone();
        std::uint8_t buf[16] = {};
        QVERIFY(waitFor([&] { return lib.sio_read(kPinned, buf, 16) < 0; }));
        QCOMPARE(lib.lastError(kPinned).kind, PortError::Kind::Lost);
        QCOMPARE(lib.lastError(kPinned).device, device());
        QVERIFY(lib.sio_write(kPinned, buf, 4) < 0);
        QCOMPARE(lib.sio_close(kPinned), 0);
        QVERIFY(lib.sio_open(kPinned) != 0);
        QCOMPARE(lib.lastError(kPinned).kind, PortError::Kind::NoSuchDevice);
        QCOMPARE(lib.lastError(kPinned).device, device());
    }

    // The link over the library: listed under its number, opened with line settings, a
    // request out, a reply announced, and the far end going away.
    void linkOverThePinnedPort() {
        auto timer = clock().createTimer();
        cComm comm(library(), clock());
        comm.InitObject(*timer);
        int announced = 0;
        comm.OnComm.connect([&] { ++announced; });
        std::vector<PortError> lost;
        comm.OnPortLost.connect([&](const PortError& e) { lost.push_back(e); });

        std::vector<std::int32_t> list;
        const int count = comm.GetComPortList(list);
        QVERIFY(std::find(list.begin(), list.begin() + count, kPinned) != list.begin() + count);
        QCOMPARE(library().describe(kPinned).device, device());
        QCOMPARE(library().describe(kPinned).description, description());

        QCOMPARE(comm.OpenComm(kPinned, 19200, 1, 2), kt26::OpenStatus::Opened);
        const SeenLine seen = peerLine();
        QCOMPARE(seen.baud, 19200);
        QVERIFY(seen.twoStopBits);
        QVERIFY(comm.SendData(Hex(kRequest)));
        QVERIFY(waitFor([&] { return peerReceived().size() >= 8; }));
        QCOMPARE(HexOf(peerReceived()), kRequest);

        peerSend(Hex(kSeven));
        QVERIFY(waitFor([&] { return announced > 0; }));
        QCOMPARE(announced, 1);
        QCOMPARE(HexOf(comm.GetData()), kSeven);

        peerGone();
        QVERIFY(waitFor([&] { return !comm.PortOpen(); }));
        QCOMPARE(lost.size(), std::size_t{1});
        QCOMPARE(lost[0].kind, PortError::Kind::Lost);
        QCOMPARE(comm.OpenComm(kPinned, 19200, 1, 2), kt26::OpenStatus::LibraryFailed);
        QCOMPARE(comm.LastError().kind, PortError::Kind::NoSuchDevice);
    }
};

// ---- the fake -------------------------------------------------------------------------------

class FakeContract final : public SerialLibraryContract {
    Q_OBJECT

    static constexpr std::int64_t kVirtualLimitMs = 5000;
    static constexpr std::int64_t kStepMs = 10;

    void setUpPort() override {
        clock_ = std::make_unique<testing::VirtualClock>();
        library_ = std::make_unique<FakeSerialLibrary>(*clock_);
        library_->addPort(kPinned, {QStringLiteral("COM7"), QStringLiteral("test module")});
    }
    void tearDownPort() override {
        library_.reset();
        clock_.reset();
    }
    SerialLibrary& library() override { return *library_; }
    testing::VirtualClock& clock() override { return *clock_; }
    QString device() const override { return QStringLiteral("COM7"); }
    QString description() const override { return QStringLiteral("test module"); }
    void peerSend(const Bytes& bytes) override { library_->arrive(kPinned, bytes); }
    Bytes peerReceived() override {
        Bytes all;
        for (const Bytes& frame : library_->written(kPinned)) {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }
    void peerGone() override { library_->loseDevice(kPinned); }
    SeenLine peerLine() override {
        return {library_->baud(kPinned), (library_->mode(kPinned) & 4) != 0};
    }
    void stallPeer() override { library_->setWriteFails(kPinned, true); }
    // In steps, so that a check that reads a little at a time gets its turns.
    bool waitFor(const std::function<bool()>& done) override {
        for (std::int64_t waited = 0; waited < kVirtualLimitMs; waited += kStepMs) {
            if (clock_->advanceUntilMs(done, kStepMs)) {
                return true;
            }
        }
        return done();
    }

    std::unique_ptr<testing::VirtualClock> clock_;
    std::unique_ptr<FakeSerialLibrary> library_;
};

// ---- the QSerialPort backend on a pseudo-terminal ---------------------------------------------

class PtyContract final : public SerialLibraryContract {
    Q_OBJECT

private slots:
    // The system's own refusals, which root never meets.
    void refusalsOfTheSystem() {
        if (::geteuid() == 0) {
            QSKIP("root opens every device, even one held exclusively");
        }
        QtSerialLibrary other;
        QCOMPARE(library_->sio_open(kPinned), 0);
        QVERIFY(other.sio_open(kPinned) != 0);
        QCOMPARE(other.lastError(kPinned).kind, PortError::Kind::InUse);
        QCOMPARE(library_->sio_close(kPinned), 0);

        QVERIFY(QFile::setPermissions(slave_, QFileDevice::Permissions()));
        QVERIFY(library_->sio_open(kPinned) != 0);
        const PortError e = library_->lastError(kPinned);
        QCOMPARE(e.kind, PortError::Kind::NoPermission);
        QCOMPARE(e.device, slave_);
        QCOMPARE(e.group, QFileInfo(slave_).group());
    }

    // The system tells of bytes, and the library's own read takes them before the notice is
    // handled (one turn of the event loop runs both): the notice then reads nothing, as after
    // a hang-up, but the device is still there.
    void nothingLeftAfterTheNoticeIsNoLoss() {
        QCOMPARE(library_->sio_open(kPinned), 0);
        QCOMPARE(library_->sio_ioctl(kPinned, 12, 3), 0);
        std::uint8_t buf[16] = {};
        for (const QByteArray& frame : {kSeven, kOtherSeven}) {
            peerSend(Hex(frame));
            pollfd arrived{ownSlave_, POLLIN, 0};
            QCOMPARE(::poll(&arrived, 1, kDeliveryTimeoutMs), 1);
            int taken = 0;
            QMetaObject::invokeMethod(
                this, [&] { taken = library_->sio_read(kPinned, buf, sizeof buf); },
                Qt::QueuedConnection);
            QCoreApplication::processEvents();
            QCOMPARE(HexOf(Bytes(buf, buf + std::max(taken, 0))), frame);
            QCoreApplication::processEvents();
            QCOMPARE(library_->sio_read(kPinned, buf, sizeof buf), 0);
            QCOMPARE(library_->lastError(kPinned).kind, PortError::Kind::None);
        }
    }

private:
    // How long the kernel may take to pass bytes between the two ends.
    static constexpr int kDeliveryTimeoutMs = 2000;

    void setUpPort() override {
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        configHome_ = std::make_unique<QTemporaryDir>();
        QVERIFY(configHome_->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_->path()));
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master_ >= 0);
        QCOMPARE(::grantpt(master_), 0);
        QCOMPARE(::unlockpt(master_), 0);
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        // Opened before the library sets the terminal exclusive.
        ownSlave_ = ::open(QFile::encodeName(slave_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(ownSlave_ >= 0);
        const QString ports = configHome_->path() + QStringLiteral("/kt26tool/ports");
        QVERIFY(QDir().mkpath(ports));
        QVERIFY(QFile::link(slave_, ports + QStringLiteral("/com%1").arg(kPinned)));
        clock_ = std::make_unique<testing::VirtualClock>();
        library_ = std::make_unique<QtSerialLibrary>();
        QCOMPARE(library_->table().folder(), ports);
        received_.clear();
    }
    void tearDownPort() override {
        library_.reset();
        clock_.reset();
        peerGone();
        if (ownSlave_ >= 0) {
            ::close(ownSlave_);
            ownSlave_ = -1;
        }
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        configHome_.reset();
    }
    SerialLibrary& library() override { return *library_; }
    testing::VirtualClock& clock() override { return *clock_; }
    QString device() const override { return slave_; }
    QString description() const override { return QStringLiteral("虚拟模块"); }
    void peerSend(const Bytes& bytes) override {
        QCOMPARE(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    Bytes peerReceived() override {
        std::uint8_t buf[256];
        ssize_t n = 0;
        while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0) {
            received_.insert(received_.end(), buf, buf + n);
        }
        return received_;
    }
    // The terminal's node goes with the master, but its number stays ours while a slave is
    // open: no other program's new terminal can bring the link's target back to life.
    void peerGone() override {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }
    // The master shares the slave's terminal settings.
    SeenLine peerLine() override {
        termios tio{};
        if (::tcgetattr(master_, &tio) != 0) {
            return {};
        }
        return {SpeedOf(::cfgetospeed(&tio)), (tio.c_cflag & CSTOPB) != 0};
    }
    void stallPeer() override {} // nobody reads the master
    // The clock follows real time here, so the poll timer and idle gap run as in the program.
    bool waitFor(const std::function<bool()>& done) override {
        QElapsedTimer real;
        real.start();
        qint64 last = 0;
        while (!done()) {
            if (real.elapsed() > kDeliveryTimeoutMs) {
                return false;
            }
            QCoreApplication::processEvents();
            QThread::msleep(1);
            const qint64 now = real.elapsed();
            clock_->advanceMs(now - last);
            last = now;
        }
        return true;
    }

    static int SpeedOf(speed_t speed) {
        static const std::pair<speed_t, int> kSpeeds[] = {
            {B300, 300},       {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
            {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
            {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
        };
        for (const auto& [code, rate] : kSpeeds) {
            if (code == speed) {
                return rate;
            }
        }
        return -1;
    }

    QByteArray savedConfigHome_;
    std::unique_ptr<QTemporaryDir> configHome_;
    int master_ = -1;
    int ownSlave_ = -1; // holds the terminal's number from setUpPort to tearDownPort
    QString slave_;
    Bytes received_;
    std::unique_ptr<testing::VirtualClock> clock_;
    std::unique_ptr<QtSerialLibrary> library_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeContract fake;
    PtyContract pty;
    int status = QTest::qExec(&fake, argc, argv);
    status |= QTest::qExec(&pty, argc, argv);
    return status;
}

#include "tst_seriallibrary.moc"
