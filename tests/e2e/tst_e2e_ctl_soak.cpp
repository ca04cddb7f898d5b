// SPDX-License-Identifier: MIT
// kt26ctl watch over every readable value against kt26sim, as long as asked: every reading
// whole and equal to a get of the same module (no reply lost, none taken for another), one
// request per value (no retry), its RSS sampled while it runs and, in a long run, flat,
// and, in the sanitizer build, no leak at its end.
//
// KT26_SOAK_TRANSACTIONS sets the number of transactions (default 340, the CTest run); the
// full soak is
//   KT26_SOAK_TRANSACTIONS=10000 build-asan/tests/e2e/tst_e2e_ctl_soak

#include "tests/e2e/procstatus.h"
#include "tests/e2e/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::RssKb;
using kt26::testing::SimProcess;

namespace {

constexpr int kDefaultTransactions = 340;
constexpr int kValues = 17; // readable values: a reading is one transaction each
constexpr int kSampleMs = 500;
// Growth allowed from the end of the first quarter to the end: allocator slack, not a leak
// per reading (10,000 transactions leaking 100 bytes each would be 1 MB).
constexpr qint64 kGrowthKb = 512;
constexpr int kLongRunReadings = 100;

} // namespace

class CtlSoak : public QObject {
    Q_OBJECT

private slots:
    void watchEveryValue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        const int transactions = qEnvironmentVariableIsSet("KT26_SOAK_TRANSACTIONS")
                                     ? qEnvironmentVariableIntValue("KT26_SOAK_TRANSACTIONS")
                                     : kDefaultTransactions;
        const int readings = std::max(2, (transactions + kValues - 1) / kValues);
        SimProcess sim;
        QVERIFY(sim.start({"--sensor", "+4~+20MA", "--input", "12.5"},
                          dir.filePath(QStringLiteral("sim.log"))));

        QProcess get;
        get.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "--json", "get"});
        QVERIFY(get.waitForFinished(20000));
        QCOMPARE(get.exitCode(), 0);
        const QJsonObject expected = QJsonDocument::fromJson(get.readAllStandardOutput()).object();
        QCOMPARE(expected.size(), kValues);

        QProcess watch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leaks are what a long run is for; the sanitizer's quarantine would read as growth.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("detect_leaks=1:abort_on_error=1:quarantine_size_mb=1"));
        watch.setProcessEnvironment(env);
        QElapsedTimer took;
        took.start();
        watch.start(QStringLiteral(KT26CTL_PATH),
                    {"-p", sim.device(), "--json", "watch", "--interval", "0.05", "--count",
                     QString::number(readings)});
        QVERIFY(watch.waitForStarted());
        QList<qint64> rss;
        QByteArray out;
        int lines = 0;
        int wrong = 0;
        qint64 quarterKb = -1;
        while (!watch.waitForFinished(kSampleMs)) {
            const qint64 kb = RssKb(watch.processId());
            if (kb > 0) {
                rss << kb;
            }
            out += watch.readAllStandardOutput();
            lines = static_cast<int>(out.count('\n'));
            if (quarterKb < 0 && lines >= readings / 4) {
                quarterKb = kb;
            }
            QVERIFY2(took.elapsed() < 600'000, "watch took more than 10 minutes");
        }
        out += watch.readAllStandardOutput();
        const QString err = QString::fromUtf8(watch.readAllStandardError());
        QVERIFY2(watch.exitStatus() == QProcess::NormalExit && watch.exitCode() == 0,
                 qPrintable(err));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        const QList<QByteArray> readingLines = out.split('\n');
        lines = 0;
        for (const QByteArray& line : readingLines) {
            if (line.isEmpty()) {
                continue;
            }
            ++lines;
            const QJsonObject values = QJsonDocument::fromJson(line).object()["values"].toObject();
            if (values != expected) {
                ++wrong;
                if (wrong == 1) {
                    qWarning("reading %d: %s", lines, line.constData());
                }
            }
        }
        QCOMPARE(lines, readings);
        QCOMPARE(wrong, 0);
        // Every value but the 32-bit CH1 reading has an auto-send frame's shape and is
        // proven by a second request. The module's log holds the last ones a moment after
        // kt26ctl has their replies.
        QTRY_COMPARE_WITH_TIMEOUT(sim.heard(), (2 * kValues - 1) * (1 + readings), 5000);

        const qint64 endKb = rss.isEmpty() ? -1 : rss.back();
        qInfo("%d transactions in %lld ms; RSS %lld kB at the first sample, %lld kB after a "
              "quarter, %lld kB at the end, %lld kB at most (%lld samples)",
              readings * kValues, took.elapsed(), rss.isEmpty() ? -1 : rss.front(), quarterKb,
              endKb, rss.isEmpty() ? -1 : *std::max_element(rss.begin(), rss.end()),
              static_cast<qint64>(rss.size()));
        // A short run is still warming up (the sanitizer build's allocator grew 750 kB in
        // 340 transactions, then 36 kB in the last 7,500 of 10,000): flat memory is for a
        // long one to show.
        if (readings >= kLongRunReadings && quarterKb > 0 && endKb > 0) {
            QVERIFY2(
                endKb - quarterKb <= kGrowthKb,
                qPrintable(QStringLiteral("RSS grew from %1 to %2 kB").arg(quarterKb).arg(endKb)));
        }
    }
};

QTEST_GUILESS_MAIN(CtlSoak)
#include "tst_e2e_ctl_soak.moc"
