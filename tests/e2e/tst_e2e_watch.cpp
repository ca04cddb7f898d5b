// SPDX-License-Identifier: MIT
// 连续读取 on real time against kt26sim: opened from the window's menu while its buttons wait,
// the values and figures right, the trend's points equal to the log's lines, a module that
// stops answering for a while counted and marked, the window closed mid-run leaving the log
// whole and the window its port; the port lost half-way; a process killed (SIGKILL) while it
// writes the log leaves only whole lines. The event loop's longest pause is measured.
//
// KT26_WATCH_SHOTS=DIR (under xvfb-run, QT_QPA_PLATFORM=xcb) also takes the README's
// screenshots, watch-zh.png and watch-en.png, with ImageMagick's import.

#include "tests/e2e/loopmeter.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"
#include "ui/main/language.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/watchwindow.h"
#include "ui/widgets/trendplot.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 31;
constexpr int kRounds = 15;
// A round of two values at 9600 bit/s takes some 60 ms on a pseudo-terminal; every wait below
// is many rounds long, for a loaded machine.
constexpr int kIntervalMs = 200;
constexpr int kWaitMs = 20'000;
// The event loop never waits on the line; the meter leaves out the machine's own pauses.
constexpr qint64 kLongestPauseMs = 250;

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray all = file.readAll();
    if (!all.isEmpty() && !all.endsWith('\n')) {
        return {QStringLiteral("the log ends inside a line: ") + QString::fromUtf8(all.right(80))};
    }
    return QString::fromUtf8(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every line has the six fields; the header first.
QString wholeProblem(const QStringList& lines) {
    if (lines.value(0) != QLatin1String("time,name,value,unit,raw,outcome")) {
        return QStringLiteral("header: ") + lines.value(0);
    }
    for (const QString& line : lines) {
        if (line.count(QLatin1Char(',')) != 5) {
            return QStringLiteral("not whole: ") + line;
        }
    }
    return {};
}

} // namespace

class WatchE2e : public QObject {
    Q_OBJECT

private slots:
    void init() {
        desk = std::make_unique<RealWindow>();
        QVERIFY(desk->valid());
    }
    void cleanup() { desk.reset(); }

    void watchFromTheWindow();
    void portLostMidRun();
    void killedWhileLogging();
    void childWatches();
    void screenshots();

private:
    // The window with its port open on kt26sim at 9600, and 连续读取 opened from its menu.
    tools::WatchWindow* openWatch() {
        if (!desk->show() || !desk->openAt(kPort, 9600, 1)) {
            return nullptr;
        }
        desk->window->menu().watch->trigger();
        auto* watch = desk->window->findChild<tools::WatchWindow*>();
        if (watch) {
            watch->setFileChooser([this](bool image, const QString&) {
                return desk->filePath(image ? QStringLiteral("trend.png")
                                            : QStringLiteral("watch.csv"));
            });
        }
        return watch;
    }

    std::unique_ptr<RealWindow> desk;
};

void WatchE2e::watchFromTheWindow() {
    SimProcess sim;
    const auto closed = qScopeGuard([this] { desk->close(); }); // before the module ends
    QVERIFY(sim.start({"--com", QString::number(kPort)}, desk->filePath("sim.log")));
    tools::WatchWindow* watch = openWatch();
    QVERIFY(watch);
    frmMain& window = *desk->window;
    // The window lent its line: its buttons wait, its own port is closed.
    QVERIFY(window.clientOwnsPort());
    QVERIFY(!window.control<QPushButton>("Command8")->isEnabled());
    QVERIFY(!window.menu().readAll->isEnabled());
    QVERIFY(!window.oComm()->PortOpen());

    watch->setIntervalMs(kIntervalMs);
    QVERIFY(watch->startLog());
    LoopMeter meter;
    meter.start();
    QVERIFY(watch->start());
    QTRY_VERIFY_WITH_TIMEOUT(watch->rounds() >= kRounds, kWaitMs);
    const catalogue::Entry& temperature = *catalogue::Find("temperature");
    const catalogue::Entry& inside = *catalogue::Find("module_temperature");
    const client::ValueStats t = *watch->stats().of(temperature);
    QCOMPARE(t.min, std::optional<double>(25.3));
    QCOMPARE(t.max, std::optional<double>(25.3));
    QCOMPARE(t.failures(), 0);
    QCOMPARE(watch->stats().of(inside)->min, std::optional<double>(30.0));
    QCOMPARE(watch->row(temperature).value(5), QStringLiteral("25.30 °C"));

    // The module stops answering for a while: its silence counts and is marked.
    QCOMPARE(::kill(pid_t(sim.pid()), SIGSTOP), 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch->stats().of(temperature)->failures() >= 2, kWaitMs);
    QCOMPARE(::kill(pid_t(sim.pid()), SIGCONT), 0);
    const int answered = watch->stats().of(temperature)->count;
    QTRY_VERIFY_WITH_TIMEOUT(watch->stats().of(temperature)->count >= answered + 3, kWaitMs);
    QVERIFY(!watch->trend().marks().empty());
    QVERIFY(watch->row(temperature).value(7).startsWith(QStringLiteral("无应答 ×")));

    // The trend's points are the log's numbers, one for one, until now.
    const QStringList before = linesOf(watch->logPath());
    QCOMPARE(wholeProblem(before), QString());
    QStringList fromLog;
    for (const QString& line : before.mid(1)) {
        const QStringList f = line.split(QLatin1Char(','));
        if (f[1] == QLatin1String("temperature") && f[5] == QLatin1String("ok")) {
            fromLog << QString::number(
                           QDateTime::fromString(f[0], Qt::ISODateWithMs).toMSecsSinceEpoch()) +
                           '=' + f[2];
        }
    }
    QStringList fromTrend;
    for (const TrendPlot::Point& p : watch->trend().points(watch->seriesOf(temperature))) {
        fromTrend << QString::number(p.ms) + '=' + QString::number(p.value);
    }
    QVERIFY(fromTrend.size() >= fromLog.size());
    QCOMPARE(fromTrend.mid(0, fromLog.size()), fromLog);

    // Closed in the middle of the run: the log is whole, the window has its port again.
    const int rounds = watch->rounds();
    watch->reject();
    meter.stop();
    const QStringList lines = linesOf(desk->filePath("watch.csv"));
    QCOMPARE(wholeProblem(lines), QString());
    QVERIFY(lines.size() >= before.size());
    QTRY_VERIFY_WITH_TIMEOUT(!window.clientOwnsPort(), kWaitMs);
    QVERIFY(window.oComm()->PortOpen());
    QVERIFY(window.control<QPushButton>("Command8")->isEnabled());
    qInfo("%d rounds, %lld log lines; longest event-loop pause %lld ms of its own, %lld by the "
          "wall clock (%lld ticks)",
          rounds, qint64(lines.size()), meter.longestGapMs(), meter.longestWallGapMs(),
          meter.ticks());
    QVERIFY2(meter.longestGapMs() < kLongestPauseMs,
             qPrintable(QString::number(meter.longestGapMs())));
    QVERIFY(desk->messages.shown.empty());
}

// The module goes away while it is watched: the reading stops and says so, the log is closed
// whole; closing the window lets the main window try its port again.
void WatchE2e::portLostMidRun() {
    auto sim = std::make_unique<SimProcess>();
    QVERIFY(sim->start({"--com", QString::number(kPort)}, desk->filePath("sim.log")));
    tools::WatchWindow* watch = openWatch();
    QVERIFY(watch);
    frmMain& window = *desk->window;
    watch->setIntervalMs(kIntervalMs);
    QVERIFY(watch->startLog());
    QVERIFY(watch->start());
    QTRY_VERIFY_WITH_TIMEOUT(watch->rounds() >= 3, kWaitMs);
    sim.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!watch->running(), kWaitMs);
    QVERIFY2(watch->status().startsWith(QStringLiteral("读取已停止")), qPrintable(watch->status()));
    QVERIFY(!watch->logging());
    QCOMPARE(wholeProblem(linesOf(desk->filePath("watch.csv"))), QString());
    watch->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!window.clientOwnsPort(), kWaitMs);
}

// A process writing the log is killed: what it wrote is whole lines.
void WatchE2e::killedWhileLogging() {
    SimProcess sim;
    QVERIFY(sim.start({"--com", QString::number(kPort)}, desk->filePath("sim.log")));
    const QString log = desk->filePath("killed.csv");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KT26_WATCH_CHILD_DEVICE", sim.device());
    env.insert("KT26_WATCH_CHILD_LOG", log);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"childWatches"});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(linesOf(log).size() > 40, kWaitMs);
    QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
    QVERIFY(child.waitForFinished(kWaitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList lines = linesOf(log);
    QCOMPARE(wholeProblem(lines), QString());
    QVERIFY(lines.size() > 40);
}

// The child of killedWhileLogging: watches at the least interval until it is killed.
void WatchE2e::childWatches() {
    const QString device = qEnvironmentVariable("KT26_WATCH_CHILD_DEVICE");
    if (device.isEmpty()) {
        QSKIP("run by killedWhileLogging");
    }
    const QString log = qEnvironmentVariable("KT26_WATCH_CHILD_LOG");
    const std::unique_ptr<tools::ClientRoad> road = tools::SerialRoad();
    tools::WatchWindow watch({device, QStringLiteral("COM%1").arg(kPort), {}, {}, 1}, road->maker(),
                             road->clock());
    watch.setFileChooser([log](bool, const QString&) { return log; });
    watch.choose({"temperature", "module_temperature", "offset"});
    watch.setIntervalMs(watch.leastIntervalMs());
    QVERIFY(watch.startLog());
    QVERIFY(watch.start());
    QTest::qWait(600'000);
}

void WatchE2e::screenshots() {
    const QString shots = qEnvironmentVariable("KT26_WATCH_SHOTS");
    if (shots.isEmpty()) {
        QSKIP("KT26_WATCH_SHOTS=DIR takes the screenshots");
    }
    for (const Language language : {Language::Chinese, Language::English}) {
        QVERIFY(InstallLanguage(language));
        SimProcess sim;
        const auto closed = qScopeGuard([this] { desk->close(); });
        QVERIFY(sim.start({"--com", QString::number(kPort), "--sensor", "0~5V", "--input", "2.5"},
                          desk->filePath("sim.log")));
        tools::WatchWindow* watch = openWatch();
        QVERIFY(watch);
        frmMain& window = *desk->window;
        watch->choose({"temperature", "module_temperature", "ch1_ad", "sensor_type"});
        watch->setIntervalMs(500);
        watch->move(0, 0);
        watch->resize(1280, 1024);
        QVERIFY(watch->startLog());
        QVERIFY(watch->start());
        // Twenty seconds of readings, three of silence, and more readings after.
        QTest::qWait(20'000);
        ::kill(pid_t(sim.pid()), SIGSTOP);
        QTest::qWait(4000);
        ::kill(pid_t(sim.pid()), SIGCONT);
        QTest::qWait(12'000);
        // The AD count hidden from the trend, as by a click on its legend entry: the two
        // temperatures share the axis.
        TrendPlot& trend = watch->trend();
        trend.setSeriesVisible(watch->seriesOf(*catalogue::Find("ch1_ad")), false);
        const QRect area = trend.plotArea();
        QTest::mouseMove(&trend, QPoint(area.left() + area.width() * 7 / 10, area.center().y()));
        QTest::qWait(500);
        const QString file =
            QDir(shots).filePath(language == Language::Chinese ? QStringLiteral("watch-zh.png")
                                                               : QStringLiteral("watch-en.png"));
        QProcess import;
        import.start(QStringLiteral("import"), {"-window", "root", file});
        QVERIFY(import.waitForFinished(30'000));
        QCOMPARE(import.exitCode(), 0);
        watch->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!window.clientOwnsPort(), kWaitMs);
    }
    QVERIFY(InstallLanguage(Language::Chinese));
}

QTEST_MAIN(WatchE2e)
#include "tst_e2e_watch.moc"
