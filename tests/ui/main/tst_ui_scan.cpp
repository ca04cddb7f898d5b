// SPDX-License-Identifier: MIT
// The window's side of the port scan: Command1, the monitor lines of each try, the port panel
// set to the port and rate that answered, and the detector let go when the scan ends.

#include "tests/ui/main/windowfixture.h"

#include <QRegularExpression>

using namespace kt26;
using namespace kt26::testing;

namespace {

const Bytes kProbe = hex("00 03 00 00 00 05 84 18");
const Bytes kAnswer = hex("00 03 0A 00 01 00 00 00 06 00 00 00 00 A3 A7");
constexpr std::int64_t kScanLimitMs = 200000;

} // namespace

class ScanTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->serial.addPort(2);
        f->load();
    }
    void cleanup() { f.reset(); }

    void startingAScan() {
        f->select("bt", 7);
        f->setText("fhGPRSaddr", "5");
        QVERIFY(f->c("Command1")->isHidden());
        f->click("Command1");
        QCOMPARE(f->index("bt"), 0);
        QCOMPARE(f->text("fhGPRSaddr"), QStringLiteral(" "));
        QVERIFY(!f->enabled("Command1"));
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{-1});
        QVERIFY(f->window->oAC());
        // The first try comes at the detector's first step.
        QVERIFY(f->time.advanceUntilMs([this] { return f->monitor().size() > 2; }, 1000));
        QCOMPARE(f->monitor().mid(1), QStringList({"开始检测: COM-1, 波特率 = 300", ""}));
    }

    // A module on COM2 that answers only at 19200 bit/s.
    void moduleFound() {
        f->serial.onWrite = [this](int port, const Bytes& written, int baud, int) {
            if (port == 2 && baud == 19200 && written == kProbe) {
                f->serial.arrive(2, kAnswer, 20);
            }
        };
        f->click("Command1");
        QVERIFY(f->time.advanceUntilMs([this] { return f->enabled("Command1"); }, kScanLimitMs));
        const QStringList lines = f->monitor();
        QCOMPARE(lines.mid(lines.size() - 6),
                 QStringList({"开始检测: COM-2, 波特率 = 19200",
                              "收到: ", "    00 03 0A 00 01 00 00 00 06 00 00 00 00 A3 A7",
                              "完成检测: COM-2, 波特率 = 19200, 通讯正常", "检测完成!", ""}));
        QCOMPARE(f->c<QComboBox>("ComboPort")->currentText(), QStringLiteral("COM2"));
        QCOMPARE(f->c<QComboBox>("Combt")->currentText(), QStringLiteral("19200"));
        QVERIFY(!f->window->oAC());
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{-1});
        QVERIFY(!f->window->oComm()->PortOpen());
    }

    // The detector that ended is gone from the link and the timer: a read after the scan is
    // not taken from the window, and the port stays open.
    void readAfterAScan() {
        f->serial.onWrite = [this](int port, const Bytes& written, int baud, int) {
            if (port != 2 || baud != 19200) {
                return;
            }
            f->serial.arrive(2, written == kProbe ? kAnswer : hex("00 03 02 00 FD 44 05"), 20);
        };
        f->click("Command1");
        QVERIFY(f->time.advanceUntilMs([this] { return f->enabled("Command1"); }, kScanLimitMs));
        f->click("cmdOpenPort");
        QVERIFY(f->window->oComm()->PortOpen());
        f->click("Command8");
        QVERIFY(f->time.advanceUntilMs([this] { return !f->text("TC").isEmpty(); }, 2000));
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
        f->time.advanceMs(2000);
        QVERIFY(f->window->oComm()->PortOpen());
        QVERIFY(f->serial.isOpen(2));
        QCOMPARE(f->monitor().mid(f->monitor().size() - 5),
                 QStringList(
                     {"发送: ", "00 03 00 0A 00 01 A5 D9", "接收: ", "00 03 02 00 FD 44 05", ""}));
    }

    // No module: every try has its start and its time-out; ports 3 to 16 do not open.
    void noModule() {
        f->click("Command1");
        QVERIFY(f->time.advanceUntilMs([this] { return f->enabled("Command1"); }, kScanLimitMs));
        QStringList lines = f->monitor().mid(1);
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QStringLiteral("检测完成!"));
        QCOMPARE(lines.size() % 2, 0);
        const QRegularExpression start(QStringLiteral("^开始检测: COM-(\\d+), 波特率 = (\\d+)$"));
        QStringList tries;
        for (int i = 0; i < lines.size(); i += 2) {
            const auto m = start.match(lines[i]);
            QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
            QCOMPARE(lines[i + 1], QStringLiteral("完成检测: COM-%1, 波特率 = %2, 通讯超时")
                                       .arg(m.captured(1), m.captured(2)));
            tries << m.captured(1) + ":" + m.captured(2);
        }
        QStringList expected;
        for (int port : {1, 2}) {
            for (const char* rate : {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400",
                                     "56000", "57600", "115200"}) {
                expected << QStringLiteral("%1:%2").arg(port).arg(rate);
            }
        }
        for (int port = 3; port <= 16; ++port) {
            expected << QStringLiteral("%1:300").arg(port);
        }
        QCOMPARE(tries, expected);
        QVERIFY(!f->window->oAC());
    }

    // A second scan after the first starts afresh with a new detector.
    void scanTwice() {
        f->click("Command1");
        QVERIFY(f->time.advanceUntilMs([this] { return f->enabled("Command1"); }, kScanLimitMs));
        f->click("Command23");
        f->click("Command1");
        QVERIFY(f->time.advanceUntilMs([this] { return f->monitor().size() > 1; }, 1000));
        QCOMPARE(f->monitor(), QStringList({" 开始检测: COM-1, 波特率 = 300", ""}));
        QVERIFY(f->time.advanceUntilMs([this] { return f->enabled("Command1"); }, kScanLimitMs));
        QCOMPARE(f->monitor().mid(f->monitor().size() - 2), QStringList({"检测完成!", ""}));
    }

    // The window closed while a scan runs: the port is closed and nothing runs on.
    void closedMidScan() {
        f->click("Command1");
        f->time.advanceMs(3000);
        QVERIFY(!f->enabled("Command1"));
        f->window->close();
        const QStringList before = f->monitor();
        f->time.advanceMs(kScanLimitMs);
        QVERIFY(!f->serial.isOpen(1));
        QVERIFY(!f->serial.isOpen(2));
        QCOMPARE(f->monitor(), before);
        f->window.reset();
    }

    // Closed by an event that the detector's tick lets run (here: while its probe is written):
    // the tick finishes on objects still alive, then they go, and the port is closed.
    void closedFromInsideATick() {
        int probes = 0;
        f->serial.onWrite = [&](int, const Bytes&, int, int) {
            if (++probes == 3) {
                f->window->close();
            }
        };
        f->click("Command1");
        f->time.advanceMs(kScanLimitMs);
        QCOMPARE(probes, 3);
        QVERIFY(!f->window->oComm());
        QVERIFY(!f->window->oAC());
        QVERIFY(!f->serial.isOpen(1));
        QVERIFY(!f->window->Timer1().enabled());
        const QStringList lines = f->monitor();
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({"开始检测: COM-1, 波特率 = 1200", ""}));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(ScanTest)
#include "tst_ui_scan.moc"
