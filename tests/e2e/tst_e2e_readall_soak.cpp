// SPDX-License-Identifier: MIT
// 全部读取 again and again in the real window on real time, against kt26sim on a
// pseudo-terminal, for as many transactions as asked: every read-all leaves every field as
// the read buttons do (no reply lost, none taken for another value), each value is asked once
// (no retry), the window's event loop keeps answering, and its RSS, sampled after each
// read-all, is flat after the first quarter. In the sanitizer build leak checking is on.
//
// KT26_READALL_TRANSACTIONS sets the number of transactions (default 340, the CTest run); the
// full soak is
//   KT26_READALL_TRANSACTIONS=10000 build-asan/tests/e2e/tst_e2e_readall_soak

#include "tests/e2e/loopmeter.h"
#include "tests/e2e/procstatus.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"
#include "ui/main/frmmain.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/readall.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/shapewidget.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <memory>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kDefaultTransactions = 340;
constexpr int kPort = 9;
constexpr int kReplyTimeoutMs = 3000;
constexpr int kReadAllTimeoutMs = 5000;
// Growth allowed from the end of the first quarter to the end: allocator slack, not a leak
// per read-all (10,000 transactions leaking 100 bytes each would be 1 MB).
constexpr qint64 kGrowthKb = 512;
// The event loop never waits on the line.
constexpr qint64 kLongestPauseMs = 250;

} // namespace

class ReadAllSoak : public QObject {
    Q_OBJECT

private slots:
    void readAllAgainAndAgain() {
        RealWindow fixture;
        QVERIFY(fixture.valid());
        const int transactions = qEnvironmentVariableIsSet("KT26_READALL_TRANSACTIONS")
                                     ? qEnvironmentVariableIntValue("KT26_READALL_TRANSACTIONS")
                                     : kDefaultTransactions;
        const int values = int(tools::ReadAll::Buttons().size());
        const int runs = std::max(4, (transactions + values - 1) / values);

        // An analog input half way through 0 to 5 V, so every AD read has a known reading.
        SimProcess sim;
        QVERIFY(sim.start({"--com", QString::number(kPort), "--sensor", "0~5V", "--input", "2.5"},
                          fixture.filePath("sim.log")));
        const auto closed = qScopeGuard([&fixture] { fixture.close(); }); // before the module
        QVERIFY(fixture.show());
        QVERIFY(fixture.openAt(kPort, 9600, 1));
        frmMain& window = *fixture.window;
        w = &window;

        // What the module's values look like in the window: each read button once.
        for (std::string_view b : tools::ReadAll::Buttons()) {
            const QString button = QString::fromUtf8(b.data(), qsizetype(b.size()));
            const qsizetype before = MonitorLines(*w).size();
            window.control<QPushButton>(button)->click();
            QTRY_VERIFY2_WITH_TIMEOUT(MonitorLines(*w).size() >= before + 4, qPrintable(button),
                                      kReplyTimeoutMs);
        }
        const QMap<QString, QString> expected = ShownFields(*w);
        QCOMPARE(expected.value("MAV"), QStringLiteral("2.500V"));
        const int requestsBefore = sim.heard();
        QCOMPARE(requestsBefore, values);

        const auto summary = QRegularExpression(
            QStringLiteral("^全部读取: 读取 (\\d+) 项, 失败 (\\d+) 项, 用时 \\d+ ms$"));
        QList<qint64> rss;
        QList<qint64> heap;
        qint64 quarterKb = -1;
        qint64 quarterHeapKb = -1;
        int wrong = 0;
        int lost = 0;
        LoopMeter meter;
        QElapsedTimer took;
        took.start();
        meter.start();
        for (int run = 0; run < runs; ++run) {
            // CLR: the monitor keeps every line by design; only this run's are looked at.
            window.control<QPushButton>("Command23")->click();
            BlankEveryField(*w);
            window.menu().readAll->trigger();
            QVERIFY(window.clientOwnsPort());
            QTRY_VERIFY_WITH_TIMEOUT(!window.clientOwnsPort(), kReadAllTimeoutMs);
            // CLR leaves a space, which the first line follows.
            QStringList lines = MonitorLines(*w);
            for (QString& line : lines) {
                line = line.trimmed();
            }
            const qsizetype sent = lines.count(QStringLiteral("发送:"));
            const qsizetype received = lines.count(QStringLiteral("接收:"));
            const auto m = summary.match(lines.value(lines.size() - 2));
            // Each read proven by a second request: both sent, the answer taken shown.
            const bool whole = m.hasMatch() && m.captured(1).toInt() == values &&
                               m.captured(2).toInt() == 0 && sent == 2 * values &&
                               received == values;
            if (!whole) {
                ++lost;
                if (lost == 1) {
                    qWarning("read-all %d: %s", run, qPrintable(lines.join('|')));
                }
            }
            if (ShownFields(*w) != expected) {
                ++wrong;
                if (wrong == 1) {
                    qWarning("read-all %d: fields differ", run);
                }
            }
            rss << RssKb();
            heap << HeapKb();
            if (run == runs / 4) {
                quarterKb = rss.back();
                quarterHeapKb = heap.back();
            }
        }
        meter.stop();
        const qint64 elapsedMs = took.elapsed();
        QVERIFY(window.oComm()->PortOpen());
        // The module's log has the last requests a moment after the window has their replies;
        // the count is compared below either way.
        const bool allHeard = QTest::qWaitFor(
            [&] { return sim.heard() - requestsBefore >= 2 * runs * values; }, kReplyTimeoutMs);
        Q_UNUSED(allHeard);
        const int requests = sim.heard() - requestsBefore;

        const auto at = [runs](const QList<qint64>& samples, int quarters) {
            return samples[std::min(qsizetype(runs * quarters / 4), samples.size() - 1)];
        };
        const QString heapText = quarterHeapKb < 0
                                     ? QString()
                                     : QStringLiteral("; heap in use %1 / %2 / %3 / %4 kB")
                                           .arg(at(heap, 1))
                                           .arg(at(heap, 2))
                                           .arg(at(heap, 3))
                                           .arg(heap.back());
        qInfo("%d transactions (%d read-alls) in %lld ms; RSS %lld kB at the first sample, then "
              "%lld / %lld / %lld / %lld kB after each quarter, %lld kB at most%s; %d wrong, %d "
              "lost, %d requests heard; longest event-loop pause %lld ms of its own, %lld by the "
              "wall clock (%lld ticks)",
              runs * values, runs, elapsedMs, rss.front(), at(rss, 1), at(rss, 2), at(rss, 3),
              rss.back(), *std::max_element(rss.begin(), rss.end()), qPrintable(heapText), wrong,
              lost, requests, meter.longestGapMs(), meter.longestWallGapMs(), meter.ticks());
        QCOMPARE(wrong, 0);
        QCOMPARE(lost, 0);
        QCOMPARE(requests, 2 * runs * values);
        QVERIFY(fixture.messages.shown.empty());
        QVERIFY2(meter.longestGapMs() < kLongestPauseMs,
                 qPrintable(QString::number(meter.longestGapMs())));
        // Flat after the first quarter: the RSS, or in the sanitizer build the heap in use.
        if (quarterHeapKb >= 0) {
            QVERIFY2(heap.back() - quarterHeapKb <= kGrowthKb,
                     qPrintable(QStringLiteral("the heap in use grew from %1 to %2 kB")
                                    .arg(quarterHeapKb)
                                    .arg(heap.back())));
        } else {
            QVERIFY2(
                rss.back() - quarterKb <= kGrowthKb,
                qPrintable(
                    QStringLiteral("RSS grew from %1 to %2 kB").arg(quarterKb).arg(rss.back())));
        }
        w = nullptr;
    }

private:
    frmMain* w = nullptr;
};

QTEST_MAIN(ReadAllSoak)
#include "tst_e2e_readall_soak.moc"
