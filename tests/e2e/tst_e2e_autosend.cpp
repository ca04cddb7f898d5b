// SPDX-License-Identifier: MIT
// kt26ctl against kt26sim sending by itself while it answers badly or not at all, and against
// a module answering later than the timeout, run after run: a run that ends with exit 0 shows
// only the module's own values. Each row counts the runs that ended with a wrong value at
// exit 0 and wants none. KT26_AUTOSEND_E2E_RUNS=200 runs the table of docs/robustness.md.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/siteprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::SimProcess;

namespace {

// The module's values at kt26sim's defaults, as a record line gives them from its line
// settings on: auto-send every INTERVAL tenths of a second.
const QString kRecordValues = QStringLiteral(
    "9600 8N1,1,0x1234,25.3,30,1,9600,1.0,NONE,PT100,0,100,0,INTERVAL,协议1,10253,10253,10253,"
    "10253");

QString lastLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(u'\n');
    return lines.size() > 1 ? lines.back() : QString();
}

} // namespace

class AutoSendE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        QFile f(dir.filePath(QStringLiteral("site.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kt26::testing::kSiteProfile); // differs from the module in five values
        bool set = false;
        const int runs = qEnvironmentVariableIntValue("KT26_AUTOSEND_E2E_RUNS", &set);
        runs_ = set && runs > 0 ? runs : 0;
    }

    void neverAWrongValueAtExit0_data() {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("command"); // get, record, diff, or alternate
        QTest::addColumn<int>("runs");        // in the suite; KT26_AUTOSEND_E2E_RUNS for all

        const QStringList every100{"--autosend", "--interval", "1"};
        const std::pair<const char*, QStringList> faults[] = {
            {"no reply", {"--fault", "no-reply"}},
            {"delay 100 ms", {"--fault", "delay", "--delay-ms", "100"}},
            {"exception", {"--fault", "exception"}},
            {"bad CRC", {"--fault", "bad-crc"}},
            {"split 200 ms", {"--fault", "split-reply", "--gap-ms", "200"}},
        };
        for (const auto& [name, options] : faults) {
            QTest::addRow("%s, auto-send 100 ms, get", name) << every100 + options << "get" << 8;
            QTest::addRow("%s, auto-send 100 ms, record", name)
                << every100 + options << "record" << 1;
            QTest::addRow("%s, auto-send 100 ms, profile diff", name)
                << every100 + options << "diff" << 2;
        }
        // At the module's default interval of 1 s the frame meets fewer reads.
        for (const auto& [name, options] : faults) {
            QTest::addRow("%s, auto-send 1 s, get", name)
                << QStringList{"--autosend"} + options << "get" << 3;
        }
        // Later than the timeout: each run waits out the answer it still owes, so the next
        // never takes it for its own (nor a value within one run the answer to the one before).
        // At 400 ms the retry gets the answer; past both tries there is none.
        for (const char* delay : {"400", "650", "900"}) {
            QTest::addRow("delay %s ms, runs one after another", delay)
                << QStringList{"--fault", "delay", "--delay-ms", delay} << "alternate" << 4;
        }
    }

    void neverAWrongValueAtExit0() {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, command);
        QFETCH(int, runs);
        if (runs_ > 0) {
            runs = runs_;
        }
        SimProcess sim;
        QVERIFY(sim.start(simOptions, dir.filePath(QStringLiteral("sim.log"))));
        const QString interval =
            simOptions.contains(QStringLiteral("--interval"))
                ? simOptions[simOptions.indexOf(QStringLiteral("--interval")) + 1]
                : QStringLiteral("10");
        const QString record = dir.filePath(QStringLiteral("record.csv"));
        int ok = 0;
        int wrong = 0;
        for (int i = 0; i < runs; ++i) {
            QStringList args{"-p", sim.device()};
            QString expected;
            if (command == QStringLiteral("get")) {
                args << "get"
                     << "hardware_id";
                expected = QStringLiteral("hardware_id  0x1234\n");
            } else if (command == QStringLiteral("alternate")) {
                const bool id = i % 2 == 0;
                args << "get" << (id ? "hardware_id" : "upper_limit");
                expected = id ? QStringLiteral("hardware_id  0x1234\n")
                              : QStringLiteral("upper_limit  100\n");
            } else if (command == QStringLiteral("record")) {
                QFile::remove(record);
                args << "record"
                     << "--record" << record;
            } else {
                args << "profile"
                     << "diff" << dir.filePath(QStringLiteral("site.json"));
            }
            const kt26::testing::CtlRun r = kt26::testing::RunCtl(args);
            QVERIFY2(r.exit >= 0, qPrintable(r.err));
            if (r.exit != 0) {
                continue;
            }
            ++ok;
            bool right = false;
            if (command == QStringLiteral("record")) {
                const QStringList fields = lastLine(record).split(u',');
                right = fields.size() > 4 &&
                        fields.mid(3, fields.size() - 4).join(u',') ==
                            QString(kRecordValues).replace(QStringLiteral("INTERVAL"), interval);
            } else if (command == QStringLiteral("diff")) {
                right = false; // the module has none of the profile's five values
            } else {
                right = r.out == expected;
            }
            if (!right) {
                ++wrong;
                qWarning(
                    "run %d, exit 0: %s%s", i, qPrintable(r.out),
                    qPrintable(command == QStringLiteral("record") ? lastLine(record) : QString()));
            }
        }
        qInfo("%d runs: %d at exit 0, %d of them wrong", runs, ok, wrong);
        QCOMPARE(wrong, 0);
        if (simOptions.contains(QStringLiteral("400"))) {
            QCOMPARE(ok, runs); // a slow module is read, only later
        }
    }

private:
    QTemporaryDir dir;
    int runs_ = 0;
};

QTEST_GUILESS_MAIN(AutoSendE2e)
#include "tst_e2e_autosend.moc"
