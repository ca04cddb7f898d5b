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

namespace {

// Follows the keys down through nested objects. A missing key or a value that is not an object
// gives an undefined value, and the remaining steps stay undefined, so a wrong path ends in a
// failed comparison and not in a crash.
QJsonValue field(const QJsonObject& o, std::initializer_list<const char*> path) {
    QJsonValue v = o;
    for (const char* key : path) {
        v = v.toObject().value(QLatin1String(key));
    }
    return v;
}

} // namespace

// The two simulators are members, running at the same time and started afresh by init() for each
// row. Tests write the letters A and B for their ports, in arguments, ports files and expected
// output alike, and ports() turns them into the COM names of the current run.
class TestCtlEdges : public QObject {
    Q_OBJECT

private slots:
    void init();
    void find_data();
    void find();
    void portsFileOwnSettings_data();
    void portsFileOwnSettings();
    void commissioningJson();

private:
    // Two modules: A at 19200 8N1 station 5, B at 2400 8N2 station 9.
    bool startModules() {
        // The modules differ in rate, stop bits, station and ID, so a result shows which one
        // answered. If A does not start, B is not tried and the caller sees false.
        return a_.start({"--baud", "19200", "--address", "5", "--id", "1"},
                        dir_->filePath("a.log")) &&
               b_.start({"--baud", "2400", "--stop", "2", "--address", "9", "--id", "2"},
                        dir_->filePath("b.log"));
    }
    // "A" and "B" in the arguments and the file stand for the modules' ports.
    QStringList withPorts(QStringList args, const QString& file) {
        if (!file.isEmpty()) {
            QFile f(dir_->filePath("plant.txt"));
            // The helper returns a list, so it cannot use QVERIFY; qFatal ends the whole program
            // instead. The file is closed at the end of the block, before kt26ctl reads it.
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
        // The word boundaries pick out a letter standing alone: "A,B" and "A: " change, while FILE
        // and --baud do not.
        text.replace(QRegularExpression("\\bA\\b"), QStringLiteral("COM%1").arg(a_.port()));
        text.replace(QRegularExpression("\\bB\\b"), QStringLiteral("COM%1").arg(b_.port()));
        return text;
    }

    // A pointer, so that init() can put a new folder in place of the old one, which is deleted at
    // that moment. Declared before the simulators, it is destroyed after them.
    std::unique_ptr<QTemporaryDir> dir_;
    SimProcess a_;
    SimProcess b_;
};

void TestCtlEdges::init() {
    // Order matters: the modules stop before the folder with their logs is replaced, and they
    // start again after XDG_CONFIG_HOME names the new one, so that they and kt26ctl share the same
    // settings folder.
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
    // Without --each-port the search ends at the first module found. Either one may win, so the
    // row accepts a line from A or from B.
    QTest::newRow("the first module on any port")
        << QStringList{"find", "--ports", "A,B"} << QString() << QStringList{"*"};
    QTest::newRow("the first module of every port")
        << QStringList{"find", "--ports", "A,B", "--each-port"} << QString()
        << QStringList{"A: 19200 8N1, station 5, hardware ID 0x0001",
                       "B: 2400 8N2, station 9, hardware ID 0x0002"};
    // The header is expected last because the lines are compared sorted, and its small p comes
    // after the capital C of the COM names.
    QTest::newRow("as a table") << QStringList{"find", "--ports", "A,B", "--each-port", "--csv"}
                                << QString()
                                << QStringList{
                                       "A,19200 8N1,5,0x0001,19200 8N1,5",
                                       "B,2400 8N2,9,0x0002,2400 8N2,9",
                                       "port,line,station,hardware_id,stored_line,stored_station"};
    // Covers a comment on its own line and one after the settings. The file gives no station, so
    // find has to discover 5 and 9 itself.
    QTest::newRow("a file, each port's settings tried first")
        << QStringList{"find", "--ports", "FILE", "--each-port", "--csv"}
        << "# the plant\nA -b 19200\nB -b 2400 --stop 2  # the old one\n"
        << QStringList{"A,19200 8N1,5,0x0001,19200 8N1,5", "B,2400 8N2,9,0x0002,2400 8N2,9",
                       "port,line,station,hardware_id,stored_line,stored_station"};
    // The range 4-10 holds both stations, 5 and 9. The second line writes its options with an
    // equals sign, which must mean the same as a space.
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
    // Sorting makes the comparison independent of which port reports first.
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
    // B's line has no settings and the command line gives neither rate nor station, so the module
    // at 2400 and station 9 does not answer. One failed port makes the exit code 3, although A was
    // read.
    QTest::newRow("one line its own, the other the command line's")
        << "A -a 5 -b 19200\nB\n"
        << 3 << QStringList{"5", "no_reply"};
}

void TestCtlEdges::portsFileOwnSettings() {
    QFETCH(QString, file);
    QFETCH(int, exit);
    QFETCH(QStringList, stations);
    // The short timeout keeps the row without a reply quick.
    const auto r = kt26::testing::RunCtl(withPorts(
        {"--ports", "FILE", "--json", "--timeout", "100", "get", "station_address"}, file));
    QCOMPARE(r.exit, exit);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        // Results come in the order of the file, A first, one JSON line per port.
        QCOMPARE(o["port"].toString(), ports(i == 0 ? "A" : "B"));
        const QJsonObject v = o["result"]["station_address"].toObject();
        // Folds both outcomes into one string to compare: the station number when the status is
        // ok, otherwise the status itself, as in "no_reply".
        QCOMPARE(v["status"].toString() == "ok" ? QString::number(v["value"].toInt())
                                                : v["status"].toString(),
                 stations[i]);
    }
}

// From the box to the record with --json: each command one object, its values of their kind.
void TestCtlEdges::commissioningJson() {
    const QString profile = dir_->filePath("site.json");
    {
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The profile gives its values as text and in a looser spelling: 4-20mA is the +4~+20MA
        // that the diff below reports. The block closes the file before kt26ctl reads it.
        f.write(R"({"format": "kt26tool profile", "format_version": 1, "tool_version": "1.0.0",
                    "values": {"sensor_type": "4-20mA", "offset": "-0.3", "parity": "even"}})");
    }
    const QString record = dir_->filePath("record.csv");
    const QStringList at{"-p", ports("A"), "-b", "19200", "-a", "5", "--json"};
    // Output of more or less than one line becomes an empty object, so a stray line fails the
    // checks that follow.
    const auto object = [](const QString& out) {
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        return lines.size() == 1 ? QJsonDocument::fromJson(lines[0].toUtf8()).object()
                                 : QJsonObject();
    };

    auto r = kt26::testing::RunCtl(at + QStringList{"profile", "diff", profile});
    // Exit code 5 says that the module was read and differs from the profile; sensor type, offset
    // and parity make up the 3.
    QCOMPARE(r.exit, 5);
    QJsonObject o = object(r.out);
    QCOMPARE(o["differing"].toInt(), 3);
    QCOMPARE(field(o, {"values", "sensor_type", "module"}).toString(), "PT100");
    QCOMPARE(field(o, {"values", "sensor_type", "profile"}).toString(), "+4~+20MA");
    QCOMPARE(field(o, {"values", "offset", "profile"}).toDouble(), -0.3);

    r = kt26::testing::RunCtl(at + QStringList{"profile", "apply", profile, "--record", record});
    QCOMPARE(r.exit, 0);
    o = object(r.out);
    QVERIFY2(o["verified"].toBool(), qPrintable(r.out + r.err));
    // The module now talks with even parity, 8E1 instead of 8N1, so the arguments in at no longer
    // fit and the commands below use now.
    QCOMPARE(o["line"].toString(), "19200 8E1");
    QCOMPARE(o["station"].toInt(), 5);
    QCOMPARE(o["record"].toString(), record);
    // A list's value is its name as the window shows it.
    QCOMPARE(field(o, {"values", "parity", "value"}), field(o, {"values", "parity", "text"}));
    QCOMPARE(field(o, {"values", "parity", "raw"}).toInt(), 2);
    QCOMPARE(field(o, {"values", "baud_rate", "value"}).toInt(), 19200);

    const QStringList now{"-p", ports("A"), "-b", "19200", "--parity", "even", "-a", "5", "--json"};
    r = kt26::testing::RunCtl(now + QStringList{"record", "--record", record});
    QCOMPARE(r.exit, 0);
    o = object(r.out);
    QCOMPARE(o["hardware_id"].toString(), "0x0001");
    QCOMPARE(field(o, {"values", "sensor_type", "value"}).toString(), "+4~+20MA");
    QCOMPARE(field(o, {"values", "offset", "value"}).toDouble(), -0.3);
    QCOMPARE(field(o, {"values", "stop_bits", "value"}).toDouble(), 1.0);

    r = kt26::testing::RunCtl(now + QStringList{"profile", "save", dir_->filePath("saved.json")});
    QCOMPARE(r.exit, 0);
    QCOMPARE(object(r.out)["file"].toString(), dir_->filePath("saved.json"));

    r = kt26::testing::RunCtl(now + QStringList{"restart"});
    QCOMPARE(r.exit, 0);
    // The whole object is compared, so an extra member fails the test as well as a missing one;
    // the order of members does not matter.
    QCOMPARE(object(r.out), (QJsonObject{{"command", "restart"}, {"status", "ok"}, {"tries", 1}}));
}

QTEST_GUILESS_MAIN(TestCtlEdges)
#include "tst_e2e_ctl_edges.moc"
