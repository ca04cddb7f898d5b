// SPDX-License-Identifier: MIT
// kt26ctl behind an adapter that echoes (kt26sim --fault echo): with --echo on and auto every
// read and write of the catalogue, find, restart and reset say what they say on a line
// without echo; a write whose echo came but whose module stayed silent fails; --rs485 on a
// pseudo-terminal is refused in words.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::CtlRun;
using kt26::testing::RunCtl;
using kt26::testing::SimProcess;

namespace {

// Every value of the catalogue that can be set, each to another value than the module's
// default (auto_send has no read, so it stays off).
const QStringList kEverySetting{"set",
                                "station_address=1",
                                "baud_rate=9600",
                                "stop_bits=1",
                                "parity=NONE",
                                "sensor_type=+4~+20MA",
                                "offset=0.5",
                                "upper_limit=100",
                                "lower_limit=-10",
                                "auto_send_interval=20",
                                "auto_send_protocol=协议2",
                                "auto_send=off"};

struct Outcome {
    int exit = -1;
    QString out;
    QString err;
};

} // namespace

class EchoE2e : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int sims = 0;

    // A fresh module (just powered up) with `faults`, and the commands run against it in
    // order; the outcome of each.
    QList<Outcome> runOn(const QStringList& faults, const QStringList& lineArgs,
                         const QList<QStringList>& commands, QString* log = nullptr) {
        SimProcess sim;
        if (!sim.start(faults, dir.filePath(QStringLiteral("sim%1.log").arg(++sims)))) {
            return {};
        }
        const QString port = QStringLiteral("COM%1").arg(sim.port());
        QList<Outcome> out;
        for (const QStringList& command : commands) {
            const CtlRun r = RunCtl(QStringList{"-p", port} + lineArgs + command);
            // The module's port name differs from one module to the next.
            out.append({r.exit, QString(r.out).replace(port, "PORT"),
                        QString(r.err).replace(port, "PORT")});
        }
        if (log) {
            *log = sim.log();
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    }

    void sameAsWithoutEcho_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<QStringList>>("commands");
        for (const char* mode : {"on", "auto"}) {
            QTest::addRow("%s: get every value", mode)
                << mode << QList<QStringList>{{"get"}, {"--json", "get"}};
            QTest::addRow("%s: set every value, then get", mode)
                << mode << QList<QStringList>{kEverySetting, {"get"}};
            QTest::addRow("%s: restart, then reset", mode)
                << mode << QList<QStringList>{{"restart"}, {"reset", "--wait", "1.5"}};
            QTest::addRow("%s: watch", mode) << mode
                                             << QList<QStringList>{{"--csv", "watch", "temperature",
                                                                    "ch1_ad32", "--count", "2"}};
            QTest::addRow("%s: find", mode) << mode << QList<QStringList>{{"find"}};
        }
    }

    // The same commands against a module on a plain line and one behind an echoing adapter.
    void sameAsWithoutEcho() {
        QFETCH(QString, mode);
        QFETCH(QList<QStringList>, commands);
        const QList<Outcome> plain = runOn({}, {}, commands);
        QString log;
        const QList<Outcome> echoed = runOn({"--fault", "echo"}, {"--echo", mode}, commands, &log);
        QCOMPARE(echoed.size(), commands.size());
        QCOMPARE(plain.size(), commands.size());
        // The adapter did echo: the module's log shows its copies.
        QVERIFY2(log.contains(" echo 01 "), qPrintable(log));
        for (qsizetype i = 0; i < commands.size(); ++i) {
            const QString what = commands[i].join(' ');
            QVERIFY2(plain[i].exit == 0, qPrintable(what + ": " + plain[i].err));
            QVERIFY2(echoed[i].exit == 0, qPrintable(what + ": " + echoed[i].err));
            // watch lines carry the time of each reading
            if (commands[i].contains("watch")) {
                QCOMPARE(echoed[i].out.count('\n'), plain[i].out.count('\n'));
                QVERIFY2(!echoed[i].out.contains("fail") && !echoed[i].out.contains("no reply"),
                         qPrintable(echoed[i].out));
                continue;
            }
            QCOMPARE(echoed[i].out, plain[i].out);
        }
    }

    // Without suppression the echo is taken for the reply, as before: the reason to have it.
    void echoWithoutSuppressionFails() {
        const QList<Outcome> r = runOn({"--fault", "echo"}, {}, {{"get", "hardware_id"}});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].exit, 3);
        QVERIFY2(r[0].out.contains("reply does not match the request"), qPrintable(r[0].out));
    }

    // The echo came, the module's own reply did not: a write must fail, never pass on its echo.
    // Under auto the read before the write finds the echo by its copy alone. On a silent line
    // with no echo at all, auto cannot tell, and says so.
    void writeWithoutItsReplyFails_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("lineArgs");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("said");
        const QStringList echoOnly{"--fault", "echo", "--fault", "no-reply"};
        const QStringList set{"set", "offset=0.5"};
        QTest::newRow("on: set") << echoOnly << QStringList{"--echo", "on"} << set
                                 << "offset: no reply";
        QTest::newRow("on: restart") << echoOnly << QStringList{"--echo", "on"}
                                     << QStringList{"restart"} << "restart: no reply";
        QTest::newRow("auto: set")
            << echoOnly << QStringList{"--echo", "auto"} << set << "offset: no reply";
        QTest::newRow("auto: restart") << echoOnly << QStringList{"--echo", "auto"}
                                       << QStringList{"restart"} << "restart: no reply";
        QTest::newRow("auto, silent line without echo")
            << QStringList{"--fault", "no-reply"} << QStringList{"--echo", "auto"} << set
            << "--echo auto: the read before the first write had no answer";
    }

    void writeWithoutItsReplyFails() {
        QFETCH(QStringList, faults);
        QFETCH(QStringList, lineArgs);
        QFETCH(QStringList, command);
        QFETCH(QString, said);
        QString log;
        const QList<Outcome> r = runOn(faults, lineArgs, {command}, &log);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].exit, 3);
        QVERIFY2(r[0].err.contains(said), qPrintable(r[0].err));
        QVERIFY2(!r[0].out.contains("done") && !r[0].out.contains("read back"),
                 qPrintable(r[0].out));
        // The module heard the write: only its answer was missing.
        QVERIFY2(log.contains(" rx 01 06 ") || !faults.contains("echo"), qPrintable(log));
        QCOMPARE(log.contains(" echo 01 "), faults.contains("echo"));
    }

    // Auto on a line without echo: the write first reads, finds no echo, and takes the reply.
    void autoOnAPlainLine() {
        const QList<Outcome> r =
            runOn({}, {"--echo", "auto"}, {{"set", "offset=0.5"}, {"restart"}});
        QCOMPARE(r.size(), 2);
        QVERIFY2(r[0].exit == 0, qPrintable(r[0].err));
        QCOMPARE(r[0].out, QString("offset  0.5  read back 0.5\n"));
        QVERIFY2(r[1].exit == 0, qPrintable(r[1].err));
    }

    // A pseudo-terminal has no RS-485 mode: the port is not used, and the words say why.
    void rs485RefusedOnAPseudoTerminal() {
        const QList<Outcome> r = runOn({}, {"--rs485"}, {{"get", "temperature"}});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].exit, 2);
        QVERIFY2(r[0].err.contains("offers no RS-485 mode"), qPrintable(r[0].err));
        QVERIFY2(r[0].err.contains("TIOCSRS485: Inappropriate ioctl for device"),
                 qPrintable(r[0].err));
        QCOMPARE(r[0].out, QString());
    }
};

QTEST_GUILESS_MAIN(EchoE2e)
#include "tst_e2e_echo.moc"
