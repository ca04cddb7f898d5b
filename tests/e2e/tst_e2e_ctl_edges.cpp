// SPDX-License-Identifier: MIT
// kt26ctl's edges against two kt26sim modules at their own settings: find with the first
// module of every port (--each-port) and as a table (--csv), and a --ports file whose lines
// give each port its own station and line settings.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::SimProcess;

class TestCtlEdges : public QObject {
    Q_OBJECT

private slots:
    void init();
    void find_data();
    void find();
    void portsFileOwnSettings_data();
    void portsFileOwnSettings();

private:
    // Two modules: A at 19200 8N1 station 5, B at 2400 8N2 station 9.
    bool startModules() {
        return a_.start({"--baud", "19200", "--address", "5", "--id", "1"},
                        dir_->filePath("a.log")) &&
               b_.start({"--baud", "2400", "--stop", "2", "--address", "9", "--id", "2"},
                        dir_->filePath("b.log"));
    }
    // "A" and "B" in the arguments and the file stand for the modules' ports.
    QStringList withPorts(QStringList args, const QString& file) {
        if (!file.isEmpty()) {
            QFile f(dir_->filePath("plant.txt"));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                qFatal("cannot write the ports file");
            }
            f.write(ports(file).toUtf8());
        }
        for (QString& a : args) {
            a = a == "FILE" ? dir_->filePath("plant.txt") : ports(a);
        }
        return args;
    }
    QString ports(QString text) const {
        text.replace(QRegularExpression("\\bA\\b"), QStringLiteral("COM%1").arg(a_.port()));
        text.replace(QRegularExpression("\\bB\\b"), QStringLiteral("COM%1").arg(b_.port()));
        return text;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    SimProcess a_;
    SimProcess b_;
};

void TestCtlEdges::init() {
    a_.stop();
    b_.stop();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
    QVERIFY(startModules());
}

void TestCtlEdges::find_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");      // the --ports file, when FILE is among the arguments
    QTest::addColumn<QStringList>("lines"); // sorted; "*" a line of either module
    QTest::newRow("the first module on any port")
        << QStringList{"find", "--ports", "A,B"} << QString() << QStringList{"*"};
    QTest::newRow("the first module of every port")
        << QStringList{"find", "--ports", "A,B", "--each-port"} << QString()
        << QStringList{"A: 19200 8N1, station 5, hardware ID 0x0001",
                       "B: 2400 8N2, station 9, hardware ID 0x0002"};
    QTest::newRow("as a table") << QStringList{"find", "--ports", "A,B", "--each-port", "--csv"}
                                << QString()
                                << QStringList{
                                       "A,19200 8N1,5,0x0001,19200 8N1,5",
                                       "B,2400 8N2,9,0x0002,2400 8N2,9",
                                       "port,line,station,hardware_id,stored_line,stored_station"};
    QTest::newRow("a file, each port's settings tried first")
        << QStringList{"find", "--ports", "FILE", "--each-port", "--csv"}
        << "# the plant\nA -b 19200\nB -b 2400 --stop 2  # the old one\n"
        << QStringList{"A,19200 8N1,5,0x0001,19200 8N1,5", "B,2400 8N2,9,0x0002,2400 8N2,9",
                       "port,line,station,hardware_id,stored_line,stored_station"};
    QTest::newRow("a file, the sweep at each port's settings")
        << QStringList{"find", "--ports", "FILE", "--each-port", "--addresses", "4-10"}
        << "A -b 19200\nB --baud=2400 --stop=2\n"
        << QStringList{"A: 19200 8N1, station 5, hardware ID 0x0001",
                       "B: 2400 8N2, station 9, hardware ID 0x0002"};
}

void TestCtlEdges::find() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    const auto r = kt26::testing::RunCtl(withPorts(args, file));
    QCOMPARE(r.exit, 0);
    QStringList got = r.out.split('\n', Qt::SkipEmptyParts);
    got.sort();
    if (lines == QStringList{"*"}) {
        QCOMPARE(got.size(), 1);
        QVERIFY2(got[0].startsWith(ports("A: ")) || got[0].startsWith(ports("B: ")),
                 qPrintable(got[0]));
        return;
    }
    QCOMPARE(got, QStringList(ports(lines.join('\n')).split('\n')));
}

void TestCtlEdges::portsFileOwnSettings_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QStringList>("stations"); // of A and B; -1 no reply
    QTest::newRow("each line its own") << "A -a 5 -b 19200\nB --address 9 -b 2400 --stop 2\n"
                                       << 0 << QStringList{"5", "9"};
    QTest::newRow("one line its own, the other the command line's")
        << "A -a 5 -b 19200\nB\n"
        << 3 << QStringList{"5", "no_reply"};
}

void TestCtlEdges::portsFileOwnSettings() {
    QFETCH(QString, file);
    QFETCH(int, exit);
    QFETCH(QStringList, stations);
    const auto r = kt26::testing::RunCtl(withPorts(
        {"--ports", "FILE", "--json", "--timeout", "100", "get", "station_address"}, file));
    QCOMPARE(r.exit, exit);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(o["port"].toString(), ports(i == 0 ? "A" : "B"));
        const QJsonObject v = o["result"]["station_address"].toObject();
        QCOMPARE(v["status"].toString() == "ok" ? QString::number(v["value"].toInt())
                                                : v["status"].toString(),
                 stations[i]);
    }
}

QTEST_GUILESS_MAIN(TestCtlEdges)
#include "tst_e2e_ctl_edges.moc"
