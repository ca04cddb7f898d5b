// SPDX-License-Identifier: MIT
// 连续读取 on virtual time against a fake module: the values read round after round, the
// table's figures, the trend's points equal to the log's lines, failures counted and marked,
// the least interval the line carries, the port lost half-way and the window closed mid-run,
// each leaving the log whole.

#include "testing/fakemodule.h"
#include "ui/tools/watchwindow.h"
#include "ui/widgets/trendplot.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace kt26;
using namespace kt26::testing;

namespace {

const QDateTime kStart = QDateTime(QDate(2027, 1, 2), QTime(9, 30), QTimeZone::utc());
constexpr std::uint16_t kTemperature = 0x000A;

const catalogue::Entry& entry(const char* name) {
    return *catalogue::Find(name);
}

// A log line split into its six fields; none of the window's values holds a comma.
QStringList fields(const QString& line) {
    return line.split(QLatin1Char(','));
}

} // namespace

class WatchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir.isValid());
        module = std::make_unique<FakeModule>(clock, FakeModule::Line{{}, 1});
        transports.clear();
        tools::LineLoan loan{QStringLiteral("/dev/fake"), QStringLiteral("COM3"), {}, {}, 1};
        window = std::make_unique<tools::WatchWindow>(
            loan,
            [this](const QString&, const QString&, const LineSettings& line) {
                auto t = module->transportAt(line);
                transports << static_cast<FakeTransport*>(t.get());
                return t;
            },
            clock);
        // The clock runs on from test to test; each starts at kStart.
        const std::int64_t base = clock.nowUs();
        window->setWallClock(
            [this, base] { return kStart.addMSecs((clock.nowUs() - base) / 1000); });
        logPath = dir.filePath(QStringLiteral("watch.csv"));
        window->setFileChooser([this](bool image, const QString&) {
            return image ? dir.filePath(QStringLiteral("trend.png")) : logPath;
        });
    }
    void cleanup() {
        window.reset();
        module.reset();
    }

    // Temperature, module temperature and the sensor type every 0.5 s while the temperature
    // climbs by a tenth a round: each round's readings in the table, the log and the trend.
    void readsRoundAfterRound() {
        window->choose({"temperature", "module_temperature", "sensor_type"});
        window->setIntervalMs(500);
        module->setReg(kTemperature, 250);
        QVERIFY(window->startLog());
        QVERIFY(window->start());
        QVERIFY(!window->start()); // once
        int seen = 0;
        for (int round = 1; round <= 10; ++round) {
            QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == round; }, 600'000));
            module->setReg(kTemperature, std::uint16_t(250 + round)); // for the next round
            seen = round;
        }
        // Rounds on the half seconds: the tenth starts at 4.5 s.
        QCOMPARE(transports.size(), 1);
        window->stop();
        QVERIFY(!window->running());
        QVERIFY(!window->logging());
        QCOMPARE(window->rounds(), seen);

        const QStringList t = window->row(entry("temperature"));
        QCOMPARE(t.mid(1), QStringList({"25.9 °C", "09:30:04.500", "25.0 °C", "25.9 °C", "25.45 °C",
                                        "10", ""}));
        QCOMPARE(window->row(entry("module_temperature"))[3], QStringLiteral("30.0 °C"));
        QCOMPARE(window->row(entry("sensor_type"))[1], QStringLiteral("PT100"));
        QCOMPARE(window->row(entry("sensor_type"))[3], QString()); // a choice has no figures

        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 1 + 3 * seen);
        QCOMPARE(lines.front(), QStringLiteral("time,name,value,unit,raw,outcome"));
        QCOMPARE(lines[1],
                 QStringLiteral("2027-01-02T09:30:00.000+00:00,temperature,25,°C,250,ok"));
        QCOMPARE(window->logLines(), 3 * seen);
        // The trend holds exactly the logged numbers of each plotted value.
        QCOMPARE(window->seriesOf(entry("sensor_type")), -1);
        for (const char* name : {"temperature", "module_temperature"}) {
            const auto& points = window->trend().points(window->seriesOf(entry(name)));
            QStringList fromLog;
            for (const QString& line : lines.mid(1)) {
                if (fields(line)[1] == QLatin1String(name)) {
                    fromLog << line.section(',', 0, 0) + '=' + fields(line)[2];
                }
            }
            QStringList fromTrend;
            for (const TrendPlot::Point& p : points) {
                fromTrend << client::Rfc3339(
                                 QDateTime::fromMSecsSinceEpoch(p.ms, QTimeZone::utc())) +
                                 '=' + QString::number(p.value);
            }
            QCOMPARE(fromTrend, fromLog);
        }
        QVERIFY(window->trend().marks().empty());
        // Stopped: nothing more goes out.
        const qsizetype heard = module->heard.size();
        clock.advanceMs(3000);
        QCOMPARE(module->heard.size(), heard);
    }

    // A module that falls silent: each value's reads count as failures by kind, the latest
    // reading says so, the log has the outcome, and one mark per value spans the silence.
    void silenceIsCountedAndMarked() {
        window->choose({"temperature", "module_temperature"});
        // A silent read waits out two tries of 0.3 s: longer than a second.
        window->setIntervalMs(2000);
        module->answersLeft = 8; // two rounds, each value proven by a second request
        QVERIFY(window->startLog());
        QVERIFY(window->start());
        QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == 5; }, 12'000'000));
        window->stop();
        const QStringList t = window->row(entry("temperature"));
        QCOMPARE(t[1], QStringLiteral("无应答"));
        QCOMPARE(t[2], QStringLiteral("09:30:08.000"));
        QCOMPARE(t[6], QStringLiteral("2"));
        QCOMPARE(t[7], QStringLiteral("无应答 ×3"));
        QCOMPARE(window->stats().of(entry("temperature"))->failures(), 3);
        const auto& marks = window->trend().marks();
        QCOMPARE(marks.size(), std::size_t(2));
        for (const TrendPlot::Mark& m : marks) {
            QCOMPARE(m.count, 3);
            QCOMPARE(m.fromMs, kStart.toMSecsSinceEpoch() + 4000);
            QCOMPARE(m.toMs, kStart.toMSecsSinceEpoch() + 8000);
        }
        QCOMPARE(marks[0].what, QStringLiteral("实时温度: 无应答"));
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 11);
        QCOMPARE(fields(lines.back()).mid(1),
                 QStringList({"module_temperature", "", "°C", "", "no reply"}));
        QCOMPARE(window->trend().points(window->seriesOf(entry("temperature"))).size(),
                 std::size_t(2));
    }

    // The port goes away after three rounds: the reading stops at once and says why, the log
    // is closed with every line whole, and nothing more is tried.
    void portLostMidRun() {
        window->choose({"temperature"});
        window->setIntervalMs(500);
        QVERIFY(window->startLog());
        QVERIFY(window->start());
        QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == 3; }, 5'000'000));
        clock.advanceMs(100);
        transports.back()->lose();
        QVERIFY(clock.advanceUntilUs([&] { return !window->running(); }, 2'000'000));
        QVERIFY2(window->status().startsWith(QStringLiteral("读取已停止（3 轮后）")) ||
                     window->status().startsWith(QStringLiteral("读取已停止（4 轮后）")),
                 qPrintable(window->status()));
        QVERIFY(!window->logging());
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QVERIFY(all.endsWith('\n'));
        for (const QString& line : logLines()) {
            QCOMPARE(fields(line).size(), 6);
        }
        const qsizetype written = transports.back()->written().size();
        clock.advanceMs(5000);
        QCOMPARE(transports.back()->written().size(), written);
        QCOMPARE(transports.size(), 1);
    }

    // Closed in the middle of a round: the round in flight is dropped whole, the log holds
    // whole lines only, and the transport is closed.
    void closedMidRound() {
        window->choose({"temperature", "module_temperature", "offset"});
        window->setIntervalMs(500);
        QVERIFY(window->startLog());
        QVERIFY(window->start());
        QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == 2; }, 5'000'000));
        // The third round's first request: each value is asked twice.
        QVERIFY(clock.advanceUntilUs([&] { return module->heard.size() == 13; }, 1'000'000));
        window->reject();
        QVERIFY(!window->running());
        QVERIFY(!transports.back()->isOpen());
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 1 + 2 * 3);
        for (const QString& line : lines) {
            QCOMPARE(fields(line).size(), 6);
        }
    }

    // The least interval follows the rate and the number of values, and the interval cannot
    // be set below it.
    void leastIntervalFollowsTheLine_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("leastMs");
        // Each read asked twice (the auto-send proof): 22 characters at 1042 us and 10 ms for
        // the module each time; after the last, 20 ms to settle, or two replies and a silence
        // where that is longer (146 ms at 1200 bit/s).
        QTest::newRow("one at 9600") << 9600 << QStringList{"temperature"} << 90;
        QTest::newRow("two at 9600")
            << 9600 << QStringList{"temperature", "module_temperature"} << 160;
        QTest::newRow("two at 1200")
            << 1200 << QStringList{"temperature", "module_temperature"} << 920;
    }
    void leastIntervalFollowsTheLine() {
        QFETCH(int, rate);
        QFETCH(QStringList, names);
        QFETCH(int, leastMs);
        LineSettings line;
        line.rate = rate;
        tools::LineLoan loan{QStringLiteral("/dev/fake"), QStringLiteral("COM3"), line, {}, 1};
        tools::WatchWindow w(
            loan,
            [](const QString&, const QString&, const LineSettings&) {
                return std::unique_ptr<client::Transport>();
            },
            clock);
        std::vector<std::string> keep;
        std::vector<std::string_view> chosen;
        for (const QString& n : names) {
            keep.push_back(n.toStdString());
        }
        for (const std::string& n : keep) {
            chosen.push_back(n);
        }
        w.choose(chosen);
        QCOMPARE(w.leastIntervalMs(), std::int64_t(leastMs));
        w.setIntervalMs(10);
        QCOMPARE(w.intervalMs(), std::int64_t(leastMs));
        const auto* least = w.findChild<QLabel*>(QStringLiteral("watchLeast"));
        QVERIFY(least->text().contains(QString::number(leastMs / 1000.0, 'f', 2)));
        QVERIFY(least->text().contains(QString::number(rate)));
    }

    // Hours at the least interval: the trend's buffers stay within their bounds, the figures
    // count every round, and without a log nothing else piles up.
    void longRunStaysBounded() {
        window->choose({"temperature"});
        window->setIntervalMs(window->leastIntervalMs());
        QVERIFY(window->start());
        const int rounds = int(TrendPlot::kRecent) * 2;
        QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == rounds; },
                                     std::int64_t(rounds) * 200'000));
        const int series = window->seriesOf(entry("temperature"));
        QCOMPARE(window->trend().points(series).size(), TrendPlot::kRecent);
        QVERIFY(window->trend().overview(series).size() <= TrendPlot::kOverview);
        QCOMPARE(window->stats().of(entry("temperature"))->count, rounds);
        QCOMPARE(window->row(entry("temperature")).value(6), QString::number(rounds));
        window->stop();
    }

    // 导出图像 writes the trend as a PNG of its size.
    void exportsTheTrend() {
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->choose({"temperature"});
        QVERIFY(window->start());
        QVERIFY(clock.advanceUntilUs([&] { return window->rounds() == 3; }, 5'000'000));
        QVERIFY(window->exportImage());
        QImage image(dir.filePath(QStringLiteral("trend.png")));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), window->trend().size() * window->trend().devicePixelRatioF());
    }

private:
    QStringList logLines() const {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    VirtualClock clock;
    std::unique_ptr<FakeModule> module;
    QList<FakeTransport*> transports;
    std::unique_ptr<tools::WatchWindow> window;
    QString logPath;
};

QTEST_MAIN(WatchWindowTest)
#include "tst_watchwindow.moc"
