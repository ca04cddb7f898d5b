// SPDX-License-Identifier: MIT
// The port scan end to end: a module at 4800 bit/s on a pinned port is found through the
// window's hidden "自动查找", and the port panel shows its port and rate.

#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kModulePort = 2;
// Port 1 at every rate, then port 2 from 300 to 4800 bit/s, each with its reply wait.
constexpr int kScanTimeoutMs = 60000;

} // namespace

class ScanEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(w.valid());
        QVERIFY(sim.start({"--com", QString::number(kModulePort), "--baud", "4800"},
                          w.filePath("sim.log")));
        w.settings = std::make_unique<MemorySettingsStore>();
        QVERIFY(w.show());
    }

    void moduleFoundAtItsPortAndRate() {
        auto* find = w->control<QPushButton>("Command1");
        find->click();
        QVERIFY(!find->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled(), kScanTimeoutMs);
        QCOMPARE(w->control<QComboBox>("ComboPort")->currentText(),
                 QStringLiteral("COM%1").arg(kModulePort));
        QCOMPARE(w->control<QComboBox>("Combt")->currentText(), QStringLiteral("4800"));
        const QStringList lines = w->control<MonitorEdit>("txtMonitor")->toPlainText().split('\n');
        QCOMPARE(lines.mid(lines.size() - 3),
                 QStringList({"完成检测: COM-2, 波特率 = 4800, 通讯正常", "检测完成!", ""}));
        // Whatever the module answered to the probe, indented under "收到: ".
        QCOMPARE(lines[lines.size() - 5], QStringLiteral("收到: "));
        QVERIFY2(QRegularExpression(QStringLiteral("^    [0-9A-F]{2}( [0-9A-F]{2}){3,}$"))
                     .match(lines[lines.size() - 4])
                     .hasMatch(),
                 qPrintable(lines[lines.size() - 4]));
        QVERIFY(!w->oComm()->PortOpen());
        QVERIFY(!w->oAC());
    }

    // The port and rate found open and answer a read.
    void foundPortAnswers() {
        w->control<QPushButton>("cmdOpenPort")->click();
        QVERIFY(w->oComm()->PortOpen());
        w->panel().setText("Slaveaddr", "1");
        w->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(w->panel().text("TC")),
                                  QStringLiteral("25.3"), RealWindow::kReplyTimeoutMs);
    }

    void cleanupTestCase() { w.close(); }

private:
    RealWindow w;
    SimProcess sim;
};

QTEST_MAIN(ScanEndToEnd)
#include "tst_e2e_scan.moc"
