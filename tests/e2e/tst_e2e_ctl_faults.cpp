// SPDX-License-Identifier: MIT
// kt26ctl against a module that misbehaves, one table: kt26sim's named faults beyond those
// tst_e2e_ctl covers (delays either side of the timeout, splits, every kind of exception,
// writes under faults), and a fake module on a pseudo-terminal for
// what kt26sim does not do (another station answering, a module that vanishes mid-reply,
// auto-send frames with the reply). Each row: exit code, exact output, exact errors.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::SimProcess;

namespace {

using Run = kt26::testing::CtlRun;

// A loaded machine may run the module a while after kt26ctl has ended.
constexpr int kHeardTimeoutMs = 5000;

Run Ctl(const QStringList& args) {
    return kt26::testing::RunCtl(args);
}

// tests/e2e/fakemodule.py on a pseudo-terminal of its own.
class FakeModule {
public:
    bool start(const QString& mode) {
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(KT26_FAKEMODULE_PATH), mode});
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 5000) {
            process_.waitForReadyRead(100);
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        const QString ready = QStringLiteral("fakemodule ready: ");
        if (!line.startsWith(ready)) {
            qWarning("fakemodule said: %s", qPrintable(line));
            return false;
        }
        device_ = line.mid(ready.size());
        return true;
    }
    ~FakeModule() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString device() const { return device_; }
    int requests() {
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return static_cast<int>(err_.count(QStringLiteral("rx ")));
    }

private:
    QProcess process_;
    QString device_;
    QString err_;
};

} // namespace

class CtlFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }

    void faults_data() {
        QTest::addColumn<QString>("peer"); // "sim" or "fake"
        QTest::addColumn<QStringList>("peerOptions");
        QTest::addColumn<QStringList>("args"); // after -p PORT
        QTest::addColumn<int>("runs");         // the same command, one after another
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("requests"); // the module took this many per run; -1: any

        bool autoSendRunsSet = false;
        const QStringList temp{"get", "temperature"};
        const QString kBoth = QStringLiteral("01 03 02 00 FD 79 C5 01 03 02 01 02 38 15");
        const QStringList noRetry{"--retries", "0", "get", "temperature"};
        const QString ok = QStringLiteral("temperature  25.3 °C\n");
        // The timeout at 9600 bit/s is 307 ms after the request has left. A value read is
        // proven by a second request that gets the same answer (client/engine.cpp): two
        // requests where one brings the value.
        QTest::newRow("delay 250, under the timeout")
            << "sim" << QStringList{"--fault", "delay", "--delay-ms", "250"} << noRetry << 1 << 0
            << ok << "" << 2;
        QTest::newRow("delay 360, over the timeout, no retry")
            << "sim" << QStringList{"--fault", "delay", "--delay-ms", "360"} << noRetry << 1 << 3
            << "temperature  no reply\n"
            << "kt26ctl: temperature: no reply from station 1 on DEVICE (1 try)\n"
            << 1;
        QTest::newRow("delay 700, past the retry too")
            << "sim" << QStringList{"--fault", "delay", "--delay-ms", "700"} << temp << 1 << 3
            << "temperature  no reply\n"
            << "kt26ctl: temperature: no reply from station 1 on DEVICE (2 tries)\n"
            << 2;
        QTest::newRow("split 60 ms")
            << "sim" << QStringList{"--fault", "split-reply", "--gap-ms", "60"} << temp << 1 << 0
            << ok << "" << 2;
        QTest::newRow("split 250 ms, under the timeout")
            << "sim" << QStringList{"--fault", "split-reply", "--gap-ms", "250"} << noRetry << 1
            << 0 << ok << "" << 2;
        QTest::newRow("split 400 ms, over the timeout")
            << "sim" << QStringList{"--fault", "split-reply", "--gap-ms", "400"} << noRetry << 1
            << 3 << "temperature  reply too short: 01 03 02\n"
            << "kt26ctl: temperature: reply too short: 01 03 02\n"
            << 1;
        for (const auto& [code, name] :
             {std::pair{"1", "01 (illegal function)"}, std::pair{"4", "04 (server device failure)"},
              std::pair{"11", "0B (gateway target device failed to respond)"}}) {
            QTest::addRow("exception %s", code)
                << "sim" << QStringList{"--fault", "exception", "--exception-code", code} << temp
                << 1 << 4 << QStringLiteral("temperature  exception %1\n").arg(name)
                << QStringLiteral("kt26ctl: temperature: exception %1\n").arg(name) << 1;
        }
        QTest::newRow("exception to a set")
            << "sim" << QStringList{"--fault", "exception", "--exception-code", "3"}
            << QStringList{"set", "offset=1.5"} << 1 << 4
            << "offset  1.5  exception 03 (illegal data value)\n"
            << "kt26ctl: offset: exception 03 (illegal data value)\n"
            << 1;
        QTest::newRow("no reply to a set, never written twice")
            << "sim" << QStringList{"--fault", "no-reply"} << QStringList{"set", "offset=1.5"} << 1
            << 3 << "offset  1.5  no reply\n"
            << "kt26ctl: offset: no reply from station 1 on DEVICE (1 try)\n"
            << 1;
        QTest::newRow("bad CRC on a set")
            << "sim" << QStringList{"--fault", "bad-crc"} << QStringList{"set", "offset=1.5"} << 1
            << 3 << "offset  1.5  bad CRC: 01 06 00 04 00 0F 88 F0\n"
            << "kt26ctl: offset: bad CRC: 01 06 00 04 00 0F 88 F0\n"
            << 1;
        QTest::newRow("flood during a set and its read-back")
            << "sim" << QStringList{"--fault", "flood", "--flood-ms", "5"}
            << QStringList{"set", "offset=1.5"} << 1 << 0 << "offset  1.5  read back 1.5\n"
            << "" << 3;
        QTest::newRow("another station answers") << "fake" << QStringList{"other-station"} << temp
                                                 << 1 << 3 << "temperature  reply from station 2\n"
                                                 << "kt26ctl: temperature: reply from station 2\n"
                                                 << 2;
        QTest::newRow("another station, then the right one")
            << "fake" << QStringList{"other-then-right"} << temp << 1 << 0
            << "temperature  25.8 °C\n"
            << "" << 2;
        QTest::newRow("module vanishes mid-reply")
            << "fake" << QStringList{"vanish"} << QStringList{"get", "temperature", "hardware_id"}
            << 1 << 3 << "temperature  port lost\n"
            << "kt26ctl: temperature: port lost\n"
            << 1;
        // Every try gets both: neither value is shown. Three more tries for the crossing, then
        // the retry.
        QTest::newRow("auto-send with every reply")
            << "fake" << QStringList{"autosend-first"} << QStringList{"get", "hardware_id"} << 1
            << 3 << "hardware_id  two different replies: " + kBoth + "\n"
            << "kt26ctl: hardware_id: two different replies: " + kBoth + "\n"
            << 5;
        // kt26sim's auto-send every 100 ms crosses about one read in twenty (it answers 5 ms
        // after a request): never a wrong value, never a failure.
        QTest::newRow("auto-send every 100 ms, crossing reads")
            << "sim" << QStringList{"--autosend", "--interval", "1"}
            << QStringList{"get", "hardware_id", "sensor_type", "baud_rate"}
            << qEnvironmentVariableIntValue("KT26_AUTOSEND_RUNS", &autoSendRunsSet) +
                   (autoSendRunsSet ? 0 : 40)
            << 0 << "hardware_id  0x1234\nsensor_type  PT100\nbaud_rate    9600\n"
            << "" << -1;
        QTest::newRow("echo with another value")
            << "fake" << QStringList{"echo-other"} << QStringList{"set", "offset=0.5"} << 1 << 5
            << "offset  0.5  echo differs from the request: 01 06 00 04 01 05 09 98\n"
            << "kt26ctl: offset: echo differs from the request: 01 06 00 04 01 05 09 98\n"
            << 1;
    }

    void faults() {
        QFETCH(QString, peer);
        QFETCH(QStringList, peerOptions);
        QFETCH(QStringList, args);
        QFETCH(int, runs);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, requests);
        SimProcess sim;
        FakeModule fake;
        QString device;
        if (peer == QStringLiteral("sim")) {
            QVERIFY(sim.start(peerOptions, dir.filePath(QStringLiteral("sim.log"))));
            device = sim.device();
        } else {
            QVERIFY(fake.start(peerOptions.front()));
            device = fake.device();
        }
        for (int i = 0; i < runs; ++i) {
            const Run r = Ctl(QStringList{"-p", device} + args);
            QCOMPARE(r.out, out);
            QCOMPARE(r.err, QString(err).replace(QStringLiteral("DEVICE"), device));
            QCOMPARE(r.exit, exit);
        }
        if (requests >= 0) {
            // A request kt26ctl gave up on may reach the module's log after kt26ctl ends.
            const auto taken = [&] {
                return peer == QStringLiteral("sim") ? sim.heard() : fake.requests();
            };
            QTRY_COMPARE_WITH_TIMEOUT(taken(), requests * runs, kHeardTimeoutMs);
        }
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(CtlFaults)
#include "tst_e2e_ctl_faults.moc"
