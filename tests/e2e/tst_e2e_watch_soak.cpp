// SPDX-License-Identifier: MIT
// 连续读取 on real time against kt26sim for as long as asked, at the least interval the line
// carries, with the log on: every round logged whole, no failure, the event loop answering,
// and the RSS after the first quarter (in the sanitizer build the heap in use) within the
// trend's bound and allocator slack.
//
// KT26_WATCH_SOAK_SECONDS sets the run (default 30, the CTest run); an hour's soak is
//   QTEST_FUNCTION_TIMEOUT=4000000 KT26_WATCH_SOAK_SECONDS=3600 build/tests/e2e/tst_e2e_watch_soak

#include "tests/e2e/loopmeter.h"
#include "tests/e2e/procstatus.h"
#include "tests/e2e/simprocess.h"
#include "ui/tools/watchwindow.h"
#include "ui/widgets/trendplot.h"

#include <QTemporaryDir>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kDefaultSeconds = 30;
constexpr int kPort = 32;
// Allocator slack beyond what the trend may legitimately take as it fills.
constexpr qint64 kSlackKb = 512;
constexpr qint64 kLongestPauseMs = 250;

} // namespace

class WatchSoak : public QObject {
    Q_OBJECT

private slots:
    void watchForLong() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        const int seconds = qEnvironmentVariableIsSet("KT26_WATCH_SOAK_SECONDS")
                                ? qEnvironmentVariableIntValue("KT26_WATCH_SOAK_SECONDS")
                                : kDefaultSeconds;
        SimProcess sim;
        QVERIFY(sim.start({"--com", QString::number(kPort)}, dir.filePath("sim.log")));
        const std::unique_ptr<tools::ClientRoad> road = tools::SerialRoad();
        tools::WatchWindow watch({sim.device(), QStringLiteral("COM%1").arg(kPort), {}, {}, 1},
                                 road->maker(), road->clock());
        const QString log = dir.filePath("soak.csv");
        watch.setFileChooser([log](bool, const QString&) { return log; });
        watch.setIntervalMs(watch.leastIntervalMs());
        QVERIFY(watch.startLog());
        LoopMeter meter;
        meter.start();
        QVERIFY(watch.start());
        QList<qint64> rss;
        QElapsedTimer took;
        took.start();
        while (took.elapsed() < qint64(seconds) * 1000) {
            QTest::qWait(1000);
            // The heap where the sanitizer's allocator tells it, else the RSS.
            rss << (HeapKb() >= 0 ? HeapKb() : RssKb());
        }
        const int rounds = watch.rounds();
        watch.stop();
        meter.stop();

        const catalogue::Entry& temperature = *catalogue::Find("temperature");
        const client::ValueStats& t = *watch.stats().of(temperature);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        const qint64 quarter = rss[rss.size() / 4];
        // What the trend may still take after the first quarter: every point of both series.
        const qint64 trendKb =
            2 * qint64((TrendPlot::kRecent + TrendPlot::kOverview) * sizeof(TrendPlot::Point)) /
            1024;
        qInfo("%d rounds in %d s at %lld ms, %lld log lines; %s %lld kB at the first sample, "
              "%lld kB after the first quarter, %lld kB at the end (allowed %lld more); longest "
              "event-loop pause %lld ms of its own, %lld by the wall clock (%lld ticks)",
              rounds, seconds, qint64(watch.intervalMs()), qint64(lines.size() - 2),
              HeapKb() >= 0 ? "heap in use" : "RSS", rss.front(), quarter, rss.back(),
              trendKb + kSlackKb, meter.longestGapMs(), meter.longestWallGapMs(), meter.ticks());
        QCOMPARE(t.failures(), 0);
        QCOMPARE(t.count, rounds);
        QCOMPARE(t.min, std::optional<double>(25.3));
        // The header, a line per value read, and the end of the last line.
        QCOMPARE(qint64(lines.size()), 2 + 2 * qint64(rounds));
        QVERIFY(lines.back().isEmpty());
        QVERIFY2(rss.back() - quarter <= trendKb + kSlackKb,
                 qPrintable(QStringLiteral("grew from %1 to %2 kB").arg(quarter).arg(rss.back())));
        QVERIFY2(meter.longestGapMs() < kLongestPauseMs,
                 qPrintable(QString::number(meter.longestGapMs())));
    }
};

QTEST_MAIN(WatchSoak)
#include "tst_e2e_watch_soak.moc"
