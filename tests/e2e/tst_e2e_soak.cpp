// SPDX-License-Identifier: MIT
// The soak: thousands of reads on the window's whole road, SendCommand -> link -> QSerialPort
// backend on a real pseudo-terminal -> kt26sim at 115200 bit/s -> OnComm -> Timer1 ->
// ProcessReply -> monitor. Run in the sanitizer build, it shows no crash and no leak over the
// run, every reply decoded and every frame in the monitor.
//
// On real time each read takes about half a second by design (the 150 ms idle gap of the link
// plus the 300 ms reply timer), so 10,000 reads would take some 80 minutes. Here the window
// runs on virtual time, moved on in lockstep with the line: after each request the test waits,
// in real time, until the module's reply is readable on the terminal, and only then lets the
// link's poll timer and the reply timer run their course in virtual time. The bytes, the
// backend, the framing and the decoding are all real; only the waiting is skipped. The module
// answers within a few milliseconds, before the first 50 ms poll, as a module on a real line
// does. The readiness is seen through a second descriptor on the terminal, opened before the
// tool takes the port; polling it reads nothing, so every byte still goes to the tool.
//
// KT26_SOAK_CYCLES sets the number of reads (default 300, the CTest run); the full soak is
//   KT26_SOAK_CYCLES=10000 ASAN_OPTIONS=detect_leaks=1 build-robust-asan/tests/robust/tst_e2e_soak

#include "link/qtseriallibrary.h"
#include "testing/virtualclock.h"
#include "tests/e2e/procstatus.h"
#include "tests/e2e/simprocess.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kDefaultCycles = 300;
constexpr int kPort = 4;
constexpr int kRate115200Entry = 11;
constexpr int kReplyReadableTimeoutMs = 2000; // real time
constexpr int kDecodeLimitMs = 2000;          // virtual time; a read needs about 500

// The module's starting values (a PT100 at 25.3 degrees), one read of each kind that fills a
// text field. Every AD register of a resistance thermometer reads the temperature in tenths
// plus 10000.
struct Read {
    const char* button;
    const char* field;
    const char* shown;
    const char* request;
    const char* reply;
};
const Read kReads[] = {
    {"Command8", "TC", "25.3", "01 03 00 0A 00 01 A4 08", "01 03 02 00 FD 79 C5"},
    {"Command11", "Module_T", "30", "01 03 00 05 00 01 94 0B", "01 03 02 01 2C B8 09"},
    {"Command36", "random_ID", "4660", "01 03 00 21 00 01 D4 00", "01 03 02 12 34 B5 33"},
    {"Command20", "fhGPRSaddr", "1", "01 03 00 01 00 01 D5 CA", "01 03 02 00 01 79 84"},
    {"Command10", "tadjust", "0", "01 03 00 04 00 01 C5 CB", "01 03 02 00 00 B8 44"},
    {"Command14", "Conversion_H", "100", "01 03 00 3C 00 01 44 06", "01 03 02 03 E8 B8 FA"},
    {"Command16", "Conversion_L", "0", "01 03 00 50 00 01 84 1B", "01 03 02 00 00 B8 44"},
    {"Command18", "ADCH1", "10253", "01 03 01 90 00 01 85 DB", "01 03 02 28 0D 67 81"},
    {"Command47", "CH_data16Bit", "10253", "01 03 00 00 00 01 84 0A", "01 03 02 28 0D 67 81"},
    {"Command46", "CH_data16BitX2", "10253", "01 04 00 00 00 01 31 CA", "01 04 02 28 0D 66 F5"},
};

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readCycles();

private:
    bool replyReadable() const;
    QString text(const char* control) const {
        return QString::fromStdString(window_->panel().text(control));
    }

    QTemporaryDir config_;
    SimProcess sim_;
    int watch_ = -1;
    testing::VirtualClock time_;
    std::unique_ptr<QtSerialLibrary> library_;
    MemorySettingsStore settings_;
    CapturedMessages messages_;
    std::unique_ptr<frmMain> window_;
};

void TestSoak::initTestCase() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QVERIFY(sim_.start({"--com", QString::number(kPort), "--baud", "115200"},
                       config_.filePath("kt26sim.log")));
    watch_ = ::open(QFile::encodeName(sim_.device()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    QVERIFY(watch_ >= 0);
    library_ = std::make_unique<QtSerialLibrary>();
    window_ = std::make_unique<frmMain>(time_, *library_, settings_, messages_);
    window_->show();
    auto* ports = window_->control<QComboBox>("ComboPort");
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(kPort)));
    window_->control<QComboBox>("Combt")->setCurrentIndex(kRate115200Entry);
    window_->control<QPushButton>("cmdOpenPort")->click();
    QVERIFY(window_->oComm()->PortOpen());
    window_->panel().setText("Slaveaddr", "1");
}

void TestSoak::cleanupTestCase() {
    window_.reset(); // closes the port; the leak check at exit sees the window gone
    library_.reset();
    if (watch_ >= 0) {
        ::close(watch_);
    }
    sim_.stop();
}

bool TestSoak::replyReadable() const {
    pollfd p{watch_, POLLIN, 0};
    return ::poll(&p, 1, kReplyReadableTimeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

void TestSoak::readCycles() {
    const int cycles = qEnvironmentVariableIsSet("KT26_SOAK_CYCLES")
                           ? qEnvironmentVariableIntValue("KT26_SOAK_CYCLES")
                           : kDefaultCycles;
    QVERIFY(cycles > 0);
    auto* monitor = window_->control<MonitorEdit>("txtMonitor");
    const int firstLine = monitor->lineCount() - 1; // the last line is empty
    const long rssBefore = RssKb();
    QElapsedTimer elapsed;
    elapsed.start();

    for (int i = 0; i < cycles; ++i) {
        const Read& r = kReads[std::size_t(i) % std::size(kReads)];
        window_->panel().setText(r.field, "?");
        const int lines = monitor->lineCount();
        window_->control<QPushButton>(r.button)->click();
        QVERIFY2(replyReadable(), qPrintable(QStringLiteral("cycle %1: no reply").arg(i)));
        const bool decoded =
            time_.advanceUntilMs([&] { return monitor->lineCount() == lines + 4; }, kDecodeLimitMs);
        QVERIFY2(decoded,
                 qPrintable(QStringLiteral("cycle %1: %2 not logged").arg(i).arg(r.reply)));
        QVERIFY2(
            text(r.field) == QLatin1String(r.shown),
            qPrintable(
                QStringLiteral("cycle %1: %2 shows \"%3\"").arg(i).arg(r.field, text(r.field))));
        QCoreApplication::processEvents(); // what the program's event loop would do between reads
    }

    const long rssAfter = RssKb();
    qInfo("%d reads in %lld ms; RSS %ld KiB before, %ld KiB after", cycles, elapsed.elapsed(),
          rssBefore, rssAfter);
    QVERIFY(messages_.shown.empty());

    // Every frame, sent and received, in order.
    const QStringList all = monitor->toPlainText().split('\n');
    QCOMPARE(all.size(), firstLine + 4 * cycles + 1);
    for (int i = 0; i < cycles; ++i) {
        const Read& r = kReads[std::size_t(i) % std::size(kReads)];
        const QStringList got = all.mid(firstLine + 4 * i, 4);
        const QStringList want{"发送: ", r.request, "接收: ", r.reply};
        QVERIFY2(got == want, qPrintable(QStringLiteral("cycle %1: %2").arg(i).arg(got.join('|'))));
    }
    // And the module heard and answered each of them.
    const QString log = sim_.log();
    QCOMPARE(static_cast<int>(log.count(QStringLiteral(" ms  rx "))), cycles);
    QCOMPARE(static_cast<int>(log.count(QStringLiteral(" ms  tx "))), cycles);
}

QTEST_MAIN(TestSoak)
#include "tst_e2e_soak.moc"
