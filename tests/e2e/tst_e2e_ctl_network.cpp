// SPDX-License-Identifier: MIT
// kt26ctl over the network: -p with each kind of address, and --ports over several modules
// at once, against kt26sim behind ser2net and behind its Modbus TCP gateway.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/networkpeers.h"
#include "tests/e2e/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace kt26::testing;

namespace {

// A module that answers each request this late, so that runs one after another would take
// at least three times as long as runs side by side.
constexpr int kDelayMs = 600;
// Waits for those late answers, so no retry is sent whose answer could pass for the next.
const QString kSlowTimeout = QStringLiteral("1500");

using Run = CtlRun;

Run Ctl(const QStringList& args) {
    CtlOptions options;
    options.timeoutMs = 20000;
    return RunCtl(args, options);
}

} // namespace

class CtlNetwork : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        gatewayPort = FreeLoopbackPort();
        const QString delay = QString::number(kDelayMs);
        QVERIFY(rawModule.start(
            {"--com", "1", "--temp", "21.1", "--fault", "delay", "--delay-ms", delay},
            config.filePath("raw.log")));
        QVERIFY(rfcModule.start({"--com", "2", "--temp", "22.2", "--baud", "19200", "--fault",
                                 "delay", "--delay-ms", delay},
                                config.filePath("rfc.log")));
        QVERIFY(gatewayModule.start(
            {"--com", "3", "--temp", "23.3", "--modbus-tcp", QString::number(gatewayPort)},
            config.filePath("gateway.log")));
        QVERIFY(raw.start(Ser2netProcess::Mode::Raw, rawModule.device(), config.path()));
        QVERIFY(rfc.start(Ser2netProcess::Mode::Rfc2217, rfcModule.device(), config.path()));
        QVERIFY(WaitForListener(gatewayPort, SimProcess::kReadyTimeoutMs));
        rawAddress = QStringLiteral("tcp://127.0.0.1:%1").arg(raw.port());
        rfcAddress = QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc.port());
        gatewayAddress = QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gatewayPort);
        refusedAddress = QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort());
    }

    void oneAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("temperature");
        QTest::newRow("tcp") << rawAddress << "9600"
                             << "21.1";
        QTest::newRow("rfc2217") << rfcAddress << "19200"
                                 << "22.2";
        QTest::newRow("modbus-tcp") << gatewayAddress << "9600"
                                    << "23.3";
        QTest::newRow("modbus-tcp?unit=1") << gatewayAddress + QStringLiteral("?unit=1") << "9600"
                                           << "23.3";
    }
    void oneAddress() {
        QFETCH(QString, address);
        QFETCH(QString, rate);
        QFETCH(QString, temperature);
        const Run r = Ctl({"-p", address, "-b", rate, "--timeout", kSlowTimeout, "get",
                           "temperature", "hardware_id"});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QCOMPARE(r.out,
                 QStringLiteral("temperature  %1 °C\nhardware_id  0x1234\n").arg(temperature));
    }

    void addressMistakes_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused")
            << refusedAddress << 2
            << QStringLiteral("kt26ctl: cannot open %1: connection refused").arg(refusedAddress);
        QTest::newRow("unknown scheme")
            << "udp://127.0.0.1:1" << 1 << "kt26ctl: udp://127.0.0.1:1: unknown scheme \"udp\"";
        QTest::newRow("rfc2217 at a raw server") << QString(rawAddress).replace(0, 3, "rfc2217")
                                                 << 2 << "no answer to the COM-PORT-OPTION";
    }
    void addressMistakes() {
        QFETCH(QString, address);
        QFETCH(int, exit);
        QFETCH(QString, message);
        const Run r = Ctl({"-p", address, "get", "temperature"});
        QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("%1: %2").arg(r.exit).arg(r.err)));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // Four ports, one refused: a line each in the file's order, the refused one with its
    // cause, the worst exit code; and the slow modules answered side by side.
    void portsSideBySide() {
        QFile list(config.filePath("plant.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral("# the plant\n%1\n\n%2\n%3\n%4\n")
                       .arg(rawAddress, rfcAddress, refusedAddress, gatewayAddress)
                       .toUtf8());
        list.close();
        QElapsedTimer took;
        took.start();
        // 19200 reaches the RFC 2217 module; the raw server's line is at 9600 whatever is asked.
        // The default 300 ms timed out before the 600 ms answers and left them to the retry,
        // which a loaded machine missed now and then (exit 3).
        const Run r = Ctl({"--ports", list.fileName(), "-b", "19200", "--timeout", kSlowTimeout,
                           "--json", "get", "temperature"});
        const qint64 ms = took.elapsed();
        QCOMPARE(r.exit, 2);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        const QString expected[][2] = {{rawAddress, "21.1"},
                                       {rfcAddress, "22.2"},
                                       {refusedAddress, ""},
                                       {gatewayAddress, "23.3"}};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
            QCOMPARE(o.value("port").toString(), expected[i][0]);
            if (expected[i][1].isEmpty()) {
                QCOMPARE(o.value("exit").toInt(), 2);
                QVERIFY2(o.value("error").toString().contains("connection refused"),
                         qPrintable(lines[i]));
            } else {
                QCOMPARE(o.value("exit").toInt(), 0);
                QCOMPARE(o.value("result")["temperature"]["text"].toString(), expected[i][1]);
            }
            QVERIFY(lines[i].startsWith(QStringLiteral("{\"port\":")));
        }
        // Two modules answer 600 ms late, each asked twice for the proof of its value: one
        // after the other would take 2.4 s and more.
        QVERIFY2(ms < 4 * kDelayMs, qPrintable(QString::number(ms)));
    }

    void portsTable() {
        QFile list(config.filePath("two.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral("%1\n%2\n").arg(gatewayAddress, refusedAddress).toUtf8());
        list.close();
        const Run r = Ctl({"--ports", list.fileName(), "get", "temperature", "hardware_id"});
        QCOMPARE(r.exit, 2);
        const int width = static_cast<int>(std::max(gatewayAddress.size(), refusedAddress.size()));
        QCOMPARE(r.out, gatewayAddress.leftJustified(width) +
                            QStringLiteral("  temperature 23.3 °C; hardware_id 0x1234\n") +
                            refusedAddress.leftJustified(width) +
                            QStringLiteral("  error: cannot open %1: connection refused: nothing "
                                           "listens on port %2\n")
                                .arg(refusedAddress, refusedAddress.section(u':', -1)));
    }

private:
    QTemporaryDir config;
    SimProcess rawModule;
    SimProcess rfcModule;
    SimProcess gatewayModule;
    Ser2netProcess raw;
    Ser2netProcess rfc;
    quint16 gatewayPort = 0;
    QString rawAddress;
    QString rfcAddress;
    QString gatewayAddress;
    QString refusedAddress;
};

QTEST_GUILESS_MAIN(CtlNetwork)
#include "tst_e2e_ctl_network.moc"
