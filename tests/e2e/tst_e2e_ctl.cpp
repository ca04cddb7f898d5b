// SPDX-License-Identifier: MIT
// kt26ctl as a user runs it, against kt26sim on a pseudo-terminal: values read and written
// (cross-checked with mbpoll, an independent Modbus master), bad input that sends nothing,
// a port that will not open, kt26sim's named faults with their exit codes, restart and reset
// with the keys from the settings, watch, listen and the frame trace.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using kt26::testing::SimProcess;

namespace {

using Run = kt26::testing::CtlRun;

Run ctl(const QStringList& args) {
    return kt26::testing::RunCtl(args);
}

// mbpoll reads one holding register (PDU address) at 9600 8N1; the 16-bit value it shows.
std::optional<int> mbpollRead(const QString& pty, int reg) {
    QProcess p;
    // -0 makes register references count from 0, so reg goes out as the PDU address itself, and -1
    // polls once, which lets the process end by itself. The station is fixed at 1, so this helper
    // suits a simulator started without --address.
    p.start(QStringLiteral("mbpoll"),
            {"-m", "rtu", "-b", "9600", "-P", "none", "-a", "1", "-0", "-1", "-o", "0.5", "-t", "4",
             "-r", QString::number(reg), pty});
    // A program that cannot be started and one still running after 10 s both end here. The caller
    // gets no value, which differs from each number it expects, so its comparison fails.
    if (!p.waitForFinished(10000)) {
        return std::nullopt;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The register number in brackets picks the line: for register 80, "[80]:" followed by white
    // space and 125 gives 125. The minus sign is optional, since a word may be shown as a signed
    // number.
    const auto m = QRegularExpression(QStringLiteral("\\[%1\\]:\\s+(-?\\d+)").arg(reg)).match(out);
    if (!m.hasMatch()) {
        qWarning("mbpoll said: %s", qPrintable(out));
        return std::nullopt;
    }
    // The mask folds a signed reading onto its 16-bit word: -5 becomes 0xFFFB, the same as 65531,
    // so expected values can be written as register words.
    return m.captured(1).toInt() & 0xFFFF;
}

// Text that is not a JSON object gives an empty object, not an error, so a wrong output shows up
// at the first comparison with a member.
QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Each test starts its own simulator, runs kt26ctl to its end as a separate process, then compares
// exit code, standard output and standard error. The exit codes held here are 0 for done, 1 for a
// bad command or setting, 2 for a port that cannot be opened, 3 for no usable reply and 4 for a
// refusal by the module. Qt Test calls a slot ending in _data first and then runs the slot of the
// same name once per row.
class TestCtlE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void getAll();
    void setIsVerifiedAndSeenByMbpoll();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void badModuleKeySendsNothing();
    void portThatWillNotOpen();
    void portNotThere_data();
    void portNotThere();
    void faults_data();
    void faults();
    void restartAndResetWithStoredKeys();
    void resetWaitGivesUp();
    void watchLines();
    void watchCsvAndSummary();
    void listenDecodesAutoSend();
    void traceShowsFrames();
    void portsListsTheModule();

private:
    // The result comes back to the caller, which wraps it in QVERIFY so that a failed start ends
    // the test there instead of failing later on an empty device name.
    bool startSim(SimProcess& sim, const QStringList& options) {
        return sim.start(options, dir_.filePath(QStringLiteral("sim.log")));
    }
    // Replaces the whole settings file, so keys from an earlier call do not linger. The path has
    // to match the folder that init() puts in XDG_CONFIG_HOME. The file is closed when f goes out
    // of scope, before the caller runs kt26ctl.
    void writeSettings(const QString& text) {
        QDir().mkpath(dir_.filePath(QStringLiteral("kt26tool")));
        QFile f(dir_.filePath(QStringLiteral("kt26tool/kt26tool.conf")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Lives as long as the test object, so what one test or row leaves here is still there for the
    // next unless it is removed.
    QTemporaryDir dir_;
};

// Runs before each test function and each data row. Child processes that inherit the environment
// take their settings from dir_, not from the user's own folder. Removing the file brings back the
// default keys; without that, the bad key from badModuleKeySendsNothing() would reach later tests.
void TestCtlE2e::init() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    QFile::remove(dir_.filePath(QStringLiteral("kt26tool/kt26tool.conf")));
}

void TestCtlE2e::getAll() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--sensor", "+4~+20MA", "--input", "12.5"}));
    const Run r = ctl({"-p", QStringLiteral("COM%1").arg(sim.port()), "--json", "get"});
    QCOMPARE(r.exit, 0);
    const QJsonObject o = json(r.out);
    // get without names reports 17 values, so adding a readable value or dropping one has to
    // change this count.
    QCOMPARE(o.size(), 17);
    QCOMPARE(o["temperature"]["value"].toDouble(), 25.3);
    QCOMPARE(o["temperature"]["unit"].toString(), QStringLiteral("°C"));
    QCOMPARE(o["module_temperature"]["text"].toString(), "30");
    QCOMPARE(o["station_address"]["value"].toInt(), 1);
    QCOMPARE(o["baud_rate"]["text"].toString(), "9600");
    // The JSON keeps the kind of each value: a rate is a number with its text beside it, while
    // parity and sensor type are names. The hardware ID below is a number too, 4660 for 0x1234.
    QCOMPARE(o["baud_rate"]["value"].toInt(), 9600);
    QCOMPARE(o["stop_bits"]["value"].toDouble(), 1.0);
    QCOMPARE(o["parity"]["value"].toString(), "NONE");
    QCOMPARE(o["sensor_type"]["value"].toString(), "+4~+20MA");
    QCOMPARE(o["auto_send_protocol"]["value"].toString(), QStringLiteral("协议1"));
    QCOMPARE(o["sensor_type"]["text"].toString(), "+4~+20MA");
    QCOMPARE(o["hardware_id"]["value"].toInt(), 4660);
    QCOMPARE(o["auto_send_interval"]["value"].toInt(), 10);
    // 12.5 mA on 4-20 mA: CH1 reads (12.5 - 4) x 1250.
    QCOMPARE(o["ch1_ad"]["raw"].toInt(), 10625);
    // The scaled text agrees with the raw word: 10625 / 1250 + 4 = 12.5, shown with three
    // decimals.
    QCOMPARE(o["ch1_ad"]["scaled"].toString(), "12.500mA");
    QCOMPARE(o["ad_protocol2"]["scaled"].toString(), "12.500mA");
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));

    const Run table =
        ctl({"-p", QStringLiteral("COM%1").arg(sim.port()), "get", "temperature", "sensor_type"});
    QCOMPARE(table.exit, 0);
    // Values line up two spaces after the longest name; both names have 11 letters here, so each
    // gets exactly two.
    QCOMPARE(table.out, QStringLiteral("temperature  25.3 °C\nsensor_type  +4~+20MA\n"));
    const Run csv = ctl({"-p", sim.device(), "--csv", "get", "offset"});
    // An offset has no scaled reading, so its last column is empty and the line ends in a comma.
    QCOMPARE(csv.out, QStringLiteral("name,value,unit,raw,status,scaled\noffset,0,°C,0,ok,\n"));
}

void TestCtlE2e::setIsVerifiedAndSeenByMbpoll() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    // The sensor type is given in lower case on purpose for the check below: the name is matched
    // without regard to case and read back in its usual spelling.
    const Run r =
        ctl({"-p", sim.device(), "--json", "set", "offset=-0.5", "sensor_type=+4~+20ma",
             "lower_limit=12.5", "upper_limit=200", "auto_send_interval=25", "parity=even"});
    QCOMPARE(r.exit, 0);
    const QJsonObject o = json(r.out);
    QCOMPARE(o["offset"]["read_back"].toString(), "-0.5");
    QCOMPARE(o["sensor_type"]["read_back"].toString(), "+4~+20MA");
    QCOMPARE(o["lower_limit"]["status"].toString(), "ok");
    // Read by another master: the registers hold what was asked.
    const std::pair<int, int> expected[] = {{0x0004, 0xFFFB}, {0x0007, 0x42}, {0x0050, 125},
                                            {0x003C, 2000},   {0x000B, 25},   {0x0009, 2}};
    // Values with a decimal are stored in tenths: -0.5 is -5, or 0xFFFB in two's complement, 12.5
    // is 125 and 200 is 2000. The interval is stored as 25 and even parity as 2. mbpoll still
    // talks without parity here, so the test counts on the simulator answering at its former line
    // settings after parity has been written.
    for (const auto& [reg, value] : expected) {
        QCOMPARE(mbpollRead(sim.device(), reg), std::optional<int>(value));
    }
}

void TestCtlE2e::badInputSendsNothing_data() {
    QTest::addColumn<QStringList>("args"); // PORT stands for the module's port
    QTest::addColumn<QString>("error");
    // The error column holds the beginning of the message, after the program's name. Long lists of
    // names can therefore be cut short in a row.
    QTest::newRow("unknown name") << QStringList{"-p", "PORT", "get", "tempreature"}
                                  << "tempreature: no such value; readable names are temperature";
    QTest::newRow("write-only name read")
        << QStringList{"-p", "PORT", "get", "auto_send"} << "auto_send: cannot be read";
    // The limits are those of a signed byte counted in tenths, -128 to 127, so 13 would be 130 and
    // is refused.
    QTest::newRow("out of range") << QStringList{"-p", "PORT", "set", "offset=13"}
                                  << "offset: \"13\" is out of range; allowed -12.8 to 12.7";
    QTest::newRow("not its type") << QStringList{"-p", "PORT", "set", "sensor_type=K9"}
                                  << "sensor_type: \"K9\" is not one of PT100, PT1000";
    // offset=1 is valid by itself. The row holds the rule that the whole command is checked before
    // the first write, so that a typing error cannot leave the module half set.
    QTest::newRow("second one bad") << QStringList{"-p", "PORT", "set", "offset=1", "parity=x"}
                                    << "parity: \"x\" is not one of NONE, ODD, EVEN";
    QTest::newRow("read-only set") << QStringList{"-p", "PORT", "set", "temperature=20"}
                                   << "temperature: cannot be set; settable names are";
    QTest::newRow("no value") << QStringList{"-p", "PORT", "set", "offset"}
                              << "set offset: write NAME=VALUE";
    QTest::newRow("both formats") << QStringList{"-p", "PORT", "--json", "--csv", "get"}
                                  << "--json and --csv together: choose one";
    QTest::newRow("wait off reset")
        << QStringList{"-p", "PORT", "get", "--wait", "3"} << "--wait goes with reset only";
    QTest::newRow("bad rate") << QStringList{"-p", "PORT", "-b", "43000", "get"}
                              << "-b 43000: not a rate the port can use";
    QTest::newRow("bad stop") << QStringList{"-p", "PORT", "--stop", "1.5", "get"}
                              << "--stop 1.5: allowed 1, 2";
    QTest::newRow("bad address") << QStringList{"-p", "PORT", "-a", "300", "get"}
                                 << "-a 300: allowed 0 to 247";
    QTest::newRow("COM number out of range")
        << QStringList{"-p", "COM200", "get"} << "COM200: port numbers go from COM1 to COM100";
    QTest::newRow("not a port name")
        << QStringList{"-p", "ttyUSB0", "get"} << "\"ttyUSB0\" is not a port";
    QTest::newRow("no port") << QStringList{"get"} << "no port: give -p COM3";
    QTest::newRow("no command") << QStringList{"-p", "PORT"} << "no command";
    QTest::newRow("unknown command") << QStringList{"-p", "PORT", "read"} << "read: not a command";
    QTest::newRow("restart with words")
        << QStringList{"-p", "PORT", "restart", "now"} << "restart takes no arguments, got \"now\"";
}

void TestCtlE2e::badInputSendsNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    // The anchors replace an argument only when it is PORT as a whole. Rows that name a port of
    // their own, or none, pass through unchanged.
    args.replaceInStrings(QRegularExpression("^PORT$"), QStringLiteral("COM%1").arg(sim.port()));
    const Run r = ctl(args);
    QCOMPARE(r.exit, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("kt26ctl: ") + error), qPrintable(r.err));
    // One line break means one message: neither a second error nor a usage text may follow.
    QCOMPARE(r.err.count('\n'), 1);
    // The simulator is a separate process, so a request sent by mistake gets 50 ms to be counted
    // before the count is compared with 0.
    QTest::qWait(50);
    QCOMPARE(sim.heard(), 0);
}

void TestCtlE2e::badModuleKeySendsNothing() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    // Five hex digits, one more than the setting allows.
    writeSettings(QStringLiteral("[Module]\nRestartKey=0x12345\n"));
    const Run r = ctl({"-p", sim.device(), "restart"});
    QCOMPARE(r.exit, 1);
    // The message has to name the setting, quote the value found and give the accepted forms, so
    // that the user can mend the file from the message alone.
    QVERIFY2(r.err.contains(QStringLiteral("Module/RestartKey")) &&
                 r.err.contains(QStringLiteral("\"0x12345\"")) &&
                 r.err.contains(QStringLiteral("decimal 0 to 65535, or 0x and 1 to 4 hex digits")),
             qPrintable(r.err));
    QTest::qWait(50);
    QCOMPARE(sim.heard(), 0);
    // A read needs no key, so a bad one does not stop it.
    QCOMPARE(ctl({"-p", sim.device(), "get", "temperature"}).exit, 0);
}

// A file that is not a terminal: the system refuses it as a serial port.
void TestCtlE2e::portThatWillNotOpen() {
    // The file exists, so the check for a missing port passes and the failure comes from opening
    // it. portNotThere() covers the other case; both exit with 2.
    const QString path = dir_.filePath(QStringLiteral("not-a-port"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const Run r = ctl({"-p", path, "get", "temperature"});
    QCOMPARE(r.exit, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("kt26ctl: cannot open ") + path), qPrintable(r.err));
}

// A port that is not there now exits as one that does not open, so that a script can tell
// "plug it in and try again" from "fix the command".
void TestCtlE2e::portNotThere_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    // COM97 is a dangling link that portNotThere() makes. The message gives the link's target,
    // which tells the user which device to plug in. COM99 has no link at all.
    const QString gone = QStringLiteral("COM97 points at /dev/ttyUSB9-kt26-gone, which is gone");
    QTest::newRow("not listed") << QStringList{"-p", "COM99", "get"} << "COM99 does not exist";
    QTest::newRow("link target gone") << QStringList{"-p", "COM97", "get"} << gone;
    QTest::newRow("no such path") << QStringList{"-p", "/dev/nonexistent-kt26", "get"}
                                  << "/dev/nonexistent-kt26 does not exist";
    // This row and those below run other commands against the same missing ports, as the exit code
    // and message must not depend on the command.
    QTest::newRow("restart, not listed")
        << QStringList{"-p", "COM99", "--json", "restart"} << "COM99 does not exist";
    QTest::newRow("record, link target gone") << QStringList{"-p", "COM97", "record"} << gone;
    QTest::newRow("profile save, not listed")
        << QStringList{"-p", "COM99", "profile", "save", "x.json"} << "COM99 does not exist";
    QTest::newRow("find, link target gone") << QStringList{"find", "--ports", "COM97"} << gone;
}

void TestCtlE2e::portNotThere() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const QString folder = dir_.filePath(QStringLiteral("kt26tool/ports"));
    QVERIFY(QDir().mkpath(folder));
    // QFile::link() fails when the name is taken, and each row runs this code in the same dir_.
    // The result is not checked because the first row has nothing to remove.
    QFile::remove(folder + QStringLiteral("/com97"));
    QVERIFY(
        QFile::link(QStringLiteral("/dev/ttyUSB9-kt26-gone"), folder + QStringLiteral("/com97")));
    // Puts the profile under dir_ instead of the working directory, where the last check of this
    // function looks for it.
    args.replaceInStrings(QRegularExpression("^x.json$"), dir_.filePath(QStringLiteral("x.json")));
    const Run r = ctl(args);
    QCOMPARE(r.exit, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("kt26ctl: ") + error), qPrintable(r.err));
    // profile save must find the port before it creates its file, so a failed save leaves no empty
    // profile behind.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.json"))));
}

void TestCtlE2e::faults_data() {
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("output"); // table of get temperature sensor_type
    QTest::addColumn<QString>("error");
    // After a missing reply the command stops, so sensor_type is not in the table. An exception or
    // a bad CRC shows that something answered, and there the next value is still read.
    QTest::newRow("no-reply") << QStringList{"--fault", "no-reply"} << 3
                              << "temperature  no reply\n"
                              << "temperature: no reply from station 1";
    QTest::newRow("exception") << QStringList{"--fault", "exception", "--exception-code", "2"} << 4
                               << "temperature  exception 02 (illegal data address)\n"
                                  "sensor_type  exception 02 (illegal data address)\n"
                               << "temperature: exception 02 (illegal data address)";
    // The good reply to the first read ends in 79 C5. The fault inverts the last byte, C5 to 3A,
    // and the message shows the frame as received. In the second reply 44 becomes BB in the same
    // way.
    QTest::newRow("bad-crc") << QStringList{"--fault", "bad-crc"} << 3
                             << "temperature  bad CRC: 01 03 02 00 FD 79 3A\n"
                                "sensor_type  bad CRC: 01 03 02 00 00 B8 BB\n"
                             << "temperature: bad CRC";
    // The empty output column means that faults() does not compare the table for this row.
    QTest::newRow("garbage") << QStringList{"--fault", "garbage"} << 3 << ""
                             << "bad CRC";
    // 400 ms late, past the 307 ms timeout: the retry takes the late answer, and the late
    // answer to the retry is drained, never taken for the sensor type.
    QTest::newRow("delay") << QStringList{"--fault", "delay"} << 0
                           << "temperature  25.3 °C\nsensor_type  PT100\n"
                           << "";
    // 200 ms between the halves: the window's framing would cut it, the engine waits for
    // the last byte.
    QTest::newRow("split-reply 200") << QStringList{"--fault", "split-reply", "--gap-ms", "200"}
                                     << 0 << "temperature  25.3 °C\nsensor_type  PT100\n"
                                     << "";
    QTest::newRow("flood") << QStringList{"--fault", "flood"} << 0
                           << "temperature  25.3 °C\nsensor_type  PT100\n"
                           << "";
}

void TestCtlE2e::faults() {
    QFETCH(QStringList, simOptions);
    QFETCH(int, exit);
    QFETCH(QString, output);
    QFETCH(QString, error);
    SimProcess sim;
    QVERIFY(startSim(sim, simOptions));
    const Run r = ctl({"-p", sim.device(), "get", "temperature", "sensor_type"});
    QCOMPARE(r.exit, exit);
    // The two empty columns differ in meaning: an empty output is not checked, while an empty
    // error demands that standard error stays empty.
    if (!output.isEmpty()) {
        QCOMPARE(r.out, output);
    }
    if (error.isEmpty()) {
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    } else {
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
}

// The keys come from the settings, as the window's; restart counts as power-up for the
// module, so a reset right after it is taken.
void TestCtlE2e::restartAndResetWithStoredKeys() {
    SimProcess sim;
    // 0x1234 and 4660 are the same number, so the simulator's options and the settings below each
    // give one key in hex and one in decimal.
    QVERIFY(startSim(sim, {"--restart-key", "0x1234", "--reset-key", "4660", "--address", "7"}));
    const QStringList port{"-p", sim.device(), "-a", "7"};
    QCOMPARE(ctl(port + QStringList{"restart"}).exit, 4); // the default key is refused
    writeSettings(QStringLiteral("[Module]\nRestartKey=0x1234\nResetKey=4660\n"));
    QTest::qWait(2100); // past the reset window of the start
    // The keys are right by now, so this refusal comes from the time alone.
    const Run late = ctl(port + QStringList{"reset"});
    QCOMPARE(late.exit, 4);
    QVERIFY2(late.err.contains(QStringLiteral("first 2 s after power-up")), qPrintable(late.err));
    // Opens the 2 s window again for the reset that follows. Nothing slow may be put between the
    // two commands, or the window closes before the reset arrives.
    const Run restart = ctl(port + QStringList{"restart"});
    QCOMPARE(restart.exit, 0);
    QVERIFY(restart.out.startsWith(QStringLiteral("restart: done")));
    // The reset takes the module from station 7 back to station 1, which is why the last read
    // leaves out -a 7.
    const Run reset = ctl(port + QStringList{"reset", "--wait", "5"});
    QCOMPARE(reset.exit, 0);
    QVERIFY(reset.out.startsWith(QStringLiteral("reset: done")));
    // Now at station 1.
    QCOMPARE(ctl({"-p", sim.device(), "get", "station_address"}).out,
             QStringLiteral("station_address  1\n"));
}

void TestCtlE2e::resetWaitGivesUp() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    // Lets the 2 s reset window pass, so that none of the tries can succeed and --wait has to run
    // out.
    QTest::qWait(2100);
    QElapsedTimer took;
    took.start();
    const Run r = ctl({"-p", sim.device(), "reset", "--wait", "1"});
    QCOMPARE(r.exit, 4);
    // The lower bound shows that the full second was used. At least three requests show that it
    // was spent trying again, not waiting on a single try.
    QVERIFY(took.elapsed() >= 1000);
    QVERIFY2(sim.heard() >= 3, qPrintable(sim.log()));
    // Progress goes to a terminal only: standard error here is a pipe.
    QVERIFY2(!r.err.contains(QStringLiteral("left")), qPrintable(r.err));
}

void TestCtlE2e::watchLines() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    const Run r = ctl({"-p", sim.device(), "--json", "watch", "temperature", "offset", "--interval",
                       "0.2", "--count", "3"});
    QCOMPARE(r.exit, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QList<QDateTime> times;
    for (const QString& line : lines) {
        const QJsonObject o = json(line);
        QCOMPARE(o["values"]["temperature"]["value"].toDouble(), 25.3);
        QCOMPARE(o["values"]["offset"]["value"].toDouble(), 0.0);
        // The times come from the lines themselves, so the gaps below leave out the time that
        // starting and ending the process takes.
        times << QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs);
    }
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = times[i - 1].msecsTo(times[i]);
        // The interval is 200 ms; a gap may be 50 ms shorter or 100 ms longer.
        QVERIFY2(gap >= 150 && gap <= 300, qPrintable(QString::number(gap)));
    }
    const Run table =
        ctl({"-p", sim.device(), "watch", "temperature", "--interval", "0.1", "--count", "2"});
    QVERIFY2(QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT[\\d:.]+  temperature=25.3 "
                                               "°C\\n){2}$"))
                 .match(table.out)
                 .hasMatch(),
             qPrintable(table.out));
}

// The CSV has one line per value read, with the local time and its offset, the raw word and
// the outcome; --summary ends with each value's figures and its failures by kind. The module
// answers the first round only.
void TestCtlE2e::watchCsvAndSummary() {
    SimProcess sim;
    // The first round: two values, each proven by a second request.
    QVERIFY(startSim(sim, {"--fault", "stop-halfway", "--answers", "4"}));
    const Run r = ctl({"-p", sim.device(), "--csv", "watch", "temperature", "offset", "--interval",
                       "0.2", "--count", "3", "--summary"});
    // Failed readings are reported in their lines and in the summary. They do not change the exit
    // code, even with two of three rounds lost.
    QCOMPARE(r.exit, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // A header and 3 rounds of 2 values: 1 + 3 x 2 = 7.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("time,name,value,unit,raw,outcome"));
    // Milliseconds and a numeric offset such as +02:00 are required; a time ending in Z does not
    // match.
    const QString time =
        QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d");
    // A failed reading keeps its name and unit but leaves value and raw word empty, so the number
    // of columns stays the same. The raw word of 25.3 is 253, in tenths.
    const QStringList expected{"temperature,25.3,°C,253,ok", "offset,0,°C,0,ok",
                               "temperature,,°C,,no reply",  "offset,,°C,,no reply",
                               "temperature,,°C,,no reply",  "offset,,°C,,no reply"};
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^(%1),%2$").arg(time, QRegularExpression::escape(expected[i])))
                     .match(lines[i + 1])
                     .hasMatch(),
                 qPrintable(lines[i + 1]));
    }
    // The offset of the reading's own time, as the system gives it.
    const QDateTime first = QDateTime::fromString(lines[1].section(',', 0, 0), Qt::ISODateWithMs);
    QVERIFY(first.isValid());
    QCOMPARE(first.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    QVERIFY2(r.err.contains(QRegularExpression(QStringLiteral("summary: 3 rounds in [\\d.]+ s\n"))),
             qPrintable(r.err));
    // In the pattern, a space with a plus is a run of spaces, not a sign, so column widths are
    // free. One reading succeeded, so the three figures after the count 1 agree; the two later
    // rounds give "no reply 2".
    QVERIFY2(r.err.contains(QRegularExpression(
                 QStringLiteral("\ntemperature +1 +25\\.3 +25\\.3 +25\\.30 +°C +no reply 2\n"))),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QRegularExpression(
                 QStringLiteral("\noffset +1 +0\\.0 +0\\.0 +0\\.00 +°C +no reply 2\n"))),
             qPrintable(r.err));
}

void TestCtlE2e::listenDecodesAutoSend() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--autosend", "--interval", "2"}));
    const Run r = ctl({"-p", sim.device(), "--json", "listen", "--count", "2"});
    QCOMPARE(r.exit, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines) {
        const QJsonObject o = json(line);
        QCOMPARE(o["name"].toString(), "temperature");
        QCOMPARE(o["value"].toDouble(), 25.3);
        // Station 01, function 03, two data bytes 00 FD, which is 253 or 25.3, then the CRC. These
        // are the bytes of a normal answer to a temperature read; the frame itself does not name a
        // register.
        QCOMPARE(o["frame"].toString(), "01 03 02 00 FD 79 C5");
    }
    // Nothing is sent while listening.
    QCOMPARE(sim.heard(), 0);
}

void TestCtlE2e::traceShowsFrames() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    const Run r = ctl({"-p", sim.device(), "-v", "get", "temperature"});
    QCOMPARE(r.exit, 0);
    // The trace goes to standard error, so standard output still holds nothing but the value and
    // can be piped on.
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // The request twice, the second proving the first's answer.
    QCOMPARE(lines.size(), 4);
    // Lines come in pairs, a request and then its answer. The request asks station 01 with
    // function 03 for one register, 00 01, from address 00 0A.
    for (int i = 0; i < 4; i += 2) {
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\s*\\d+\\.\\d{3} ms  > 01 03 00 0A 00 01 A4 08$"))
                .match(lines[i])
                .hasMatch(),
            qPrintable(lines[i]));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\s*\\d+\\.\\d{3} ms  < 01 03 02 00 FD 79 C5$"))
                .match(lines[i + 1])
                .hasMatch(),
            qPrintable(lines[i + 1]));
    }
}

void TestCtlE2e::portsListsTheModule() {
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    const Run r = ctl({"--json", "ports"});
    QCOMPARE(r.exit, 0);
    bool found = false;
    for (const QJsonValue& v : json(r.out)["ports"].toArray()) {
        if (v["port"].toString() == QStringLiteral("COM%1").arg(sim.port())) {
            // The entry has to lead to the simulator's own device and be marked as pinned; a
            // matching port name alone is not enough.
            found = v["device"].toString() == sim.device() && v["pinned"].toBool();
        }
    }
    QVERIFY2(found, qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestCtlE2e)
#include "tst_e2e_ctl.moc"
