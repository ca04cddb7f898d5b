// SPDX-License-Identifier: MIT
// The trend: its buffer stays bounded however many points come, keeping the newest whole and
// every peak of the older ones; failure marks join; the read-out under the mouse; a paused
// view stays where it was while points keep coming.

#include "ui/widgets/trendplot.h"

#include <QtTest>
#include <algorithm>

using namespace kt26;

namespace {

constexpr qint64 kT0 = 1'798'882'200'000; // 2027-01-02T09:30:00Z
constexpr qint64 kStepMs = 100;

// A slow wave with a spike every 1000th point.
double valueAt(std::size_t i) {
    return (i % 1000 == 999) ? 99.0 : 20.0 + double(i % 50) / 10.0;
}

} // namespace

class TrendPlotTest : public QObject {
    Q_OBJECT

private slots:
    void boundedAndPeaksKept() {
        TrendPlot plot;
        const int s = plot.addSeries(QStringLiteral("实时温度"), QStringLiteral("°C"));
        const std::size_t n = TrendPlot::kRecent * 3; // hours at a short interval
        for (std::size_t i = 0; i < n; ++i) {
            plot.addPoint(s, kT0 + qint64(i) * kStepMs, valueAt(i));
            QVERIFY(plot.points(s).size() <= TrendPlot::kRecent);
            QVERIFY(plot.overview(s).size() <= TrendPlot::kOverview);
        }
        // The newest are whole.
        const auto& recent = plot.points(s);
        QCOMPARE(recent.size(), TrendPlot::kRecent);
        for (std::size_t k = 1; k <= recent.size(); ++k) {
            QCOMPARE(recent[recent.size() - k].ms, kT0 + qint64(n - k) * kStepMs);
            QCOMPARE(recent[recent.size() - k].value, valueAt(n - k));
        }
        // The overview spans the history in order, and keeps every spike.
        const auto& all = plot.overview(s);
        QVERIFY(all.size() >= TrendPlot::kOverview / 2);
        QVERIFY(all.front().ms < kT0 + 1000 * kStepMs);
        QVERIFY(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) { return a.ms < b.ms; }));
        const auto spikes =
            std::count_if(all.begin(), all.end(), [](const auto& p) { return p.value == 99.0; });
        QCOMPARE(std::size_t(spikes), n / 1000);
        plot.setSpanMs(0);
        QCOMPARE(plot.timeRange().first, all.front().ms);
    }

    void marksJoinAndStayBounded() {
        TrendPlot plot;
        for (int i = 0; i < 3; ++i) {
            plot.addMark(kT0 + i * 1000, QStringLiteral("无应答"), 1500);
        }
        plot.addMark(kT0 + 3000, QStringLiteral("校验错误"), 1500);
        plot.addMark(kT0 + 9000, QStringLiteral("无应答"), 1500); // too late to join
        QCOMPARE(plot.marks().size(), std::size_t(3));
        QCOMPARE(plot.marks()[0].count, 3);
        QCOMPARE(plot.marks()[0].toMs, kT0 + 2000);
        for (int i = 0; i < int(TrendPlot::kMarkCapacity) * 2; ++i) {
            plot.addMark(kT0 + 100'000 + i * 10'000, QStringLiteral("无应答"), 1500);
        }
        QCOMPARE(plot.marks().size(), TrendPlot::kMarkCapacity);
    }

    void readoutAndPause() {
        TrendPlot plot;
        plot.resize(800, 300);
        const int a = plot.addSeries(QStringLiteral("实时温度"), QStringLiteral("°C"));
        const int b = plot.addSeries(QStringLiteral("ch1_ad"), QString());
        for (int i = 0; i <= 600; ++i) {
            plot.addPoint(a, kT0 + i * kStepMs, 25.0 + i / 100.0);
            plot.addPoint(b, kT0 + i * kStepMs, 10000 + i);
        }
        plot.addMark(kT0 + 60'000, QStringLiteral("无应答"), 0);
        const auto [left, right] = plot.timeRange();
        QCOMPARE(right, kT0 + 60'000);
        QCOMPARE(left, kT0); // the last minute
        const QRect area = plot.plotArea();
        const QStringList end = plot.readoutAt(area.left() + area.width());
        QCOMPARE(end,
                 QStringList({QDateTime::fromMSecsSinceEpoch(kT0 + 60'000).toString("HH:mm:ss"),
                              "实时温度 31 °C", "ch1_ad 10600", "无应答"}));
        QVERIFY(plot.readoutAt(area.left() - 5).isEmpty());

        // A click on the last entry of the legend (the rightmost) hides its series: it leaves
        // the read-out, and the range fits the one left.
        (void)plot.image();
        QTest::mouseClick(&plot, Qt::LeftButton, {},
                          QPoint(area.right() - 4, 2 + plot.fontMetrics().height() / 2));
        QVERIFY(!plot.seriesVisible(b));
        QCOMPARE(plot.readoutAt(area.left() + area.width()).mid(1),
                 QStringList({"实时温度 31 °C", "无应答"}));
        plot.setSeriesVisible(b, true);

        plot.setPaused(true);
        plot.addPoint(a, kT0 + 120'000, 40.0);
        QCOMPARE(plot.timeRange().second, kT0 + 60'000);
        QCOMPARE(plot.points(a).back().value, 40.0);
        plot.setPaused(false);
        QCOMPARE(plot.timeRange().second, kT0 + 120'000);
        plot.setSpanMs(0); // everything kept
        QCOMPARE(plot.timeRange().first, kT0);
        QVERIFY(!plot.image().isNull());
    }
};

QTEST_MAIN(TrendPlotTest)
#include "tst_trendplot.moc"
