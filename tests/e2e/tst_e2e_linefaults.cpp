// SPDX-License-Identifier: MIT
// Faults on the line, end to end on real time: the real window and serial backend against
// kt26sim's named faults on a pseudo-terminal. In every case the tool keeps working, shows what
// it can, and its event loop keeps answering: a 10 ms timer in the test records the longest
// gap between its ticks, which must stay below a write's timeout (512 ms) plus a margin.

#include "testing/windowstate.h"
#include "tests/e2e/countinglibrary.h"
#include "tests/e2e/loopmeter.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 3;
constexpr int kRate115200Entry = 11;
constexpr int kReplyTimeoutMs = 4000;
// Long enough for any reply that would come: the window shows one about 500 ms after its
// last byte, and the slowest fault here answers 1500 ms after the request.
constexpr int kQuietMs = 2500;
constexpr qint64 kWriteTimeoutMs = 512;
constexpr qint64 kGapMarginMs = 150;
constexpr long long kFloodBytes = 30 * 1024;
constexpr int kFloodTimeoutMs = 30000;

const QString kRequest = QStringLiteral("01 03 00 0A 00 01 A4 08");
const QString kReply = QStringLiteral("01 03 02 00 FD 79 C5");

// Root opens a terminal held with TIOCEXCL by CAP_SYS_ADMIN. The test lays that capability
// aside while another program holds the port, so the tool meets the refusal any user meets.
class WithoutSysAdmin {
public:
    WithoutSysAdmin() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[CAP_SYS_ADMIN / 32].effective &= ~(1U << (CAP_SYS_ADMIN % 32));
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutSysAdmin() {
        if (active_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutSysAdmin(const WithoutSysAdmin&) = delete;
    WithoutSysAdmin& operator=(const WithoutSysAdmin&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace

class TestLineFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void replyDecoded_data();
    void replyDecoded();
    void nothingChanges_data();
    void nothingChanges();
    void exceptionInPlainWords();
    void floodOfUnaskedBytes();
    void moduleEndsWhileOpen();
    void portHeldByAnotherProgram();

private:
    // kt26sim with `options`, the window loaded, and the port opened at 115200 bit/s when
    // `open`; the loop meter runs from then on.
    void startModule(const QStringList& options, bool open = true);
    void openPort();
    void press(const char* button);
    QString text(const char* control) const;
    QStringList monitor() const;
    // The lines after the first `from` of the monitor, without the empty one after the last
    // break.
    QStringList monitorSince(int from) const;
    // The meter's longest gap so far, reported and held to the bound.
    void checkLoopAnswered();

    RealWindow w_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<CountingLibrary> library_;
    LoopMeter meter_;
    int announcements_ = 0;
};

void TestLineFaults::initTestCase() {
    QVERIFY(w_.valid());
    w_.settings = std::make_unique<MemorySettingsStore>();
}

void TestLineFaults::cleanup() {
    meter_.stop();
    w_.close();
    library_.reset();
    w_.backend.reset();
    if (sim_ && QTest::currentTestFailed()) {
        qWarning("kt26sim log:\n%s", qPrintable(sim_->log()));
    }
    sim_.reset();
    w_.messages.shown.clear();
}

void TestLineFaults::startModule(const QStringList& options, bool open) {
    sim_ = std::make_unique<SimProcess>();
    const QString log = w_.filePath(QString::fromUtf8(QTest::currentTestFunction()) + ".log");
    QVERIFY(sim_->start(QStringList{"--com", QString::number(kPort), "--baud", "115200"} + options,
                        log));
    QCOMPARE(sim_->port(), kPort);
    w_.backend = std::make_unique<QtSerialLibrary>();
    library_ = std::make_unique<CountingLibrary>(*w_.backend);
    QVERIFY(w_.show(library_.get()));
    QVERIFY(w_.messages.shown.empty());
    announcements_ = 0;
    w_->oComm()->OnComm.connect([this] { ++announcements_; });
    w_->panel().setText("Slaveaddr", "1");
    if (open) {
        openPort();
        QVERIFY(w_->oComm()->PortOpen());
    }
    meter_.start();
}

void TestLineFaults::openPort() {
    QVERIFY(w_.combo("ComboPort")->findText(QStringLiteral("COM%1").arg(kPort)) >= 0);
    w_.open(kPort, kRate115200Entry);
}

void TestLineFaults::press(const char* button) {
    w_.press(QString::fromUtf8(button));
}

QString TestLineFaults::text(const char* control) const {
    return w_.text(QString::fromUtf8(control));
}

QStringList TestLineFaults::monitor() const {
    QStringList lines = w_.monitorLines();
    lines.removeLast();
    return lines;
}

QStringList TestLineFaults::monitorSince(int from) const {
    return monitor().mid(from);
}

void TestLineFaults::checkLoopAnswered() {
    const qint64 gap = meter_.longestGapMs();
    qInfo("longest gap between 10 ms ticks: %lld ms of its own, %lld by the wall clock, over "
          "%lld ticks",
          gap, meter_.longestWallGapMs(), meter_.ticks());
    QVERIFY(meter_.ticks() > 0);
    QVERIFY2(gap < kWriteTimeoutMs + kGapMarginMs, qPrintable(QString::number(gap)));
}

// Faults the tool gets through: the reply comes late, or in two parts with a gap. A gap of
// 60 ms stays inside the link's 100 ms framing; at 200 ms the second part is announced on its
// own, but before the reply timer's 300 ms have run, which then starts again and takes both
// parts at once.
void TestLineFaults::replyDecoded_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("announcements");

    QTest::newRow("clean line") << QStringList{} << 1;
    QTest::newRow("delay 400 ms") << QStringList{"--fault", "delay"} << 1;
    QTest::newRow("delay 1500 ms") << QStringList{"--fault", "delay", "--delay-ms", "1500"} << 1;
    QTest::newRow("split by 60 ms") << QStringList{"--fault", "split-reply"} << 1;
    QTest::newRow("split by 200 ms")
        << QStringList{"--fault", "split-reply", "--gap-ms", "200"} << 2;
}

void TestLineFaults::replyDecoded() {
    QFETCH(QStringList, options);
    QFETCH(int, announcements);
    startModule(options);
    const int from = static_cast<int>(monitor().size());

    press("Command8");
    QTRY_COMPARE_WITH_TIMEOUT(text("TC"), QStringLiteral("25.3"), kReplyTimeoutMs);
    QTest::qWait(kQuietMs); // nothing more follows

    QCOMPARE(monitorSince(from), (QStringList{"发送: ", kRequest, "接收: ", kReply}));
    QCOMPARE(announcements_, announcements);
    QCOMPARE(w_->oComm()->DataLen(), 0);
    checkLoopAnswered();
}

// Replies the tool cannot use: it drops them by their CRC, and the window stays as the request
// left it (TC blanked, the request in the monitor). A gap of 800 ms outlasts the reply timer,
// so each part is taken on its own and fails the check.
void TestLineFaults::nothingChanges_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("announcements");

    QTest::newRow("no reply") << QStringList{"--fault", "no-reply"} << 0;
    QTest::newRow("bad CRC") << QStringList{"--fault", "bad-crc"} << 1;
    QTest::newRow("garbage") << QStringList{"--fault", "garbage"} << 1;
    QTest::newRow("split by 800 ms")
        << QStringList{"--fault", "split-reply", "--gap-ms", "800"} << 2;
}

void TestLineFaults::nothingChanges() {
    QFETCH(QStringList, options);
    QFETCH(int, announcements);
    startModule(options);
    w_->panel().setText("TC", "old");
    const int from = static_cast<int>(monitor().size());

    press("Command8");
    QCOMPARE(text("TC"), QString());
    const WindowState afterRequest = Snapshot(*w_);
    QTest::qWait(kQuietMs);

    QCOMPARE(Diff(afterRequest, Snapshot(*w_)), QString());
    QCOMPARE(monitorSince(from), (QStringList{"发送: ", kRequest}));
    QCOMPARE(announcements_, announcements);
    QVERIFY(w_.messages.shown.empty());
    // The tool is still there for the next request.
    press("Command11");
    QCOMPARE(monitorSince(from + 2), (QStringList{"发送: ", "01 03 00 05 00 01 94 0B"}));
    checkLoopAnswered();
}

// The module refuses: the frame is logged, a plain-words line follows, no control changes.
void TestLineFaults::exceptionInPlainWords() {
    startModule({"--fault", "exception", "--exception-code", "2"});
    const int from = static_cast<int>(monitor().size());

    press("Command8");
    QTRY_COMPARE_WITH_TIMEOUT(monitor().size(), from + 5, kReplyTimeoutMs);
    const WindowState afterReply = Snapshot(*w_);
    QTest::qWait(kQuietMs);

    QCOMPARE(monitorSince(from), (QStringList{"发送: ", kRequest, "接收: ", "01 83 02 C0 F1",
                                              "模块拒绝请求: 非法数据地址 (异常码 02)"}));
    QCOMPARE(text("TC"), QString());
    QCOMPARE(Diff(afterReply, Snapshot(*w_)), QString());
    checkLoopAnswered();
}

// Eight unasked bytes every millisecond, so the line never rests and no frame ends: the link's
// buffer fills to its 20480 bytes and drops the rest (ASan would catch a write past it). When
// the module falls silent the buffer is announced, fails the CRC and is emptied. Closing and
// opening the port meanwhile changes none of that.
void TestLineFaults::floodOfUnaskedBytes() {
    startModule({"--fault", "flood", "--flood-ms", "1"});
    const auto pid = static_cast<pid_t>(sim_->pid());
    QVERIFY(pid > 0);
    const cComm& link = *w_->oComm();
    const int from = static_cast<int>(monitor().size());

    int fullest = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        (fullest = std::max(fullest, link.DataLen()), library_->bytesRead() >= kFloodBytes / 2),
        kFloodTimeoutMs);
    press("Command8"); // the window still takes a click in the middle of it
    QCOMPARE(monitorSince(from), (QStringList{"发送: ", kRequest}));
    QTRY_VERIFY_WITH_TIMEOUT(
        (fullest = std::max(fullest, link.DataLen()),
         library_->bytesRead() >= kFloodBytes && fullest == cComm::kRxBufferSize),
        kFloodTimeoutMs);
    qInfo("flood: %lld bytes read, buffer at most %d", library_->bytesRead(), fullest);
    QCOMPARE(fullest, cComm::kRxBufferSize);
    // What a technician tries next: close the port and open it again, in the middle of it.
    w_->control<QPushButton>("cmdClosePort")->click();
    QVERIFY(!w_->oComm()->PortOpen());
    openPort();
    QVERIFY(w_->oComm()->PortOpen());
    const long long beforeReopen = library_->bytesRead();
    QTRY_VERIFY_WITH_TIMEOUT(library_->bytesRead() > beforeReopen, kReplyTimeoutMs);
    QVERIFY(link.DataLen() <= cComm::kRxBufferSize);

    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(link.DataLen(), 0, kReplyTimeoutMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(::kill(pid, SIGCONT), 0);

    QCOMPARE(monitorSince(from), (QStringList{"发送: ", kRequest})); // dropped by its CRC
    QVERIFY(w_->oComm()->PortOpen());
    QVERIFY(w_.messages.shown.empty());
    checkLoopAnswered();
}

// The module ends (switched off, or the simulator quits): the port panel shows the port closed,
// the monitor says so, and a read says the port is not open. A module back on the same number
// opens again without restarting the tool.
void TestLineFaults::moduleEndsWhileOpen() {
    startModule({});
    const int from = static_cast<int>(monitor().size());

    sim_->stop();
    meter_.start(); // the test itself waited for the module to end
    QTRY_VERIFY_WITH_TIMEOUT(!w_->oComm()->PortOpen(), kReplyTimeoutMs);

    QVERIFY(w_->control("cmdOpenPort")->isEnabled());
    QVERIFY(!w_->control("cmdClosePort")->isEnabled());
    QVERIFY(w_->control("Combt")->isEnabled());
    const QStringList lines = monitorSince(from);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("串口 COM%1 已断开").arg(kPort)),
             qPrintable(lines[0]));
    press("Command8");
    QCOMPARE(w_.messages.shown.size(), std::size_t{1});
    QCOMPARE(w_.messages.shown[0], (Message{"串口未打开!", MessageIcon::Information, kAppTitle}));
    QCOMPARE(monitorSince(from).size(), 1);
    checkLoopAnswered();

    // Switched on again on the same number: the port opens and reads work as before.
    const QString log = w_.filePath(QStringLiteral("moduleBack.log"));
    sim_ = std::make_unique<SimProcess>();
    QVERIFY(sim_->start({"--com", QString::number(kPort), "--baud", "115200"}, log));
    meter_.start();
    openPort();
    QVERIFY(w_->oComm()->PortOpen());
    press("Command8");
    QTRY_COMPARE_WITH_TIMEOUT(text("TC"), QStringLiteral("25.3"), kReplyTimeoutMs);
    checkLoopAnswered();
}

// Another program took the port after the tool listed it: the open fails, the monitor says the
// port is in use and by which device, and once that program lets go the port opens and works.
void TestLineFaults::portHeldByAnotherProgram() {
    startModule({}, false);
    const int from = static_cast<int>(monitor().size());
    const QByteArray device = QFile::encodeName(sim_->device());
    const int holder = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(holder >= 0);
    QCOMPARE(::ioctl(holder, TIOCEXCL), 0);
    {
        const WithoutSysAdmin asAnyUser;
        openPort();
    }
    ::close(holder);

    QVERIFY(!w_->oComm()->PortOpen());
    QVERIFY(w_->control("cmdOpenPort")->isEnabled());
    QVERIFY(w_->control("Combt")->isEnabled());
    QVERIFY(w_.messages.shown.empty());
    const QStringList lines = monitorSince(from);
    QCOMPARE(lines.size(), 1);
    const QString expected =
        QStringLiteral("串口 COM%1 没有打开: %2 正被其他程序使用，请先关闭那个程序")
            .arg(kPort)
            .arg(sim_->device());
    QVERIFY2(lines[0].startsWith(expected), qPrintable(lines[0]));

    openPort();
    QVERIFY(w_->oComm()->PortOpen());
    press("Command8");
    QTRY_COMPARE_WITH_TIMEOUT(text("TC"), QStringLiteral("25.3"), kReplyTimeoutMs);
    checkLoopAnswered();
}

QTEST_MAIN(TestLineFaults)
#include "tst_e2e_linefaults.moc"
