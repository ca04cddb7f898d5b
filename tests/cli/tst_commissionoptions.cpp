// SPDX-License-Identifier: MIT
// The commissioning commands' command line: which runs are theirs, and bad lines refused
// before any port is opened.

#include "cli/commissionoptions.h"

#include <QtTest>

using namespace kt26::cli;

// Drives the parser that turns a kt26ctl command line into commissioning options or a refusal. Qt
// Test runs each checking slot once for every row its `_data` partner adds. commandWord asks only
// whether a line belongs to this family of commands, while refused and accepted go through
// ParseCommissionLine and look at the two sides of its result: an exit code with a message, or
// filled-in options.
class TestCommissionOptions : public QObject {
    Q_OBJECT

private slots:
    void commandWord_data();
    void commandWord();
    void refused_data();
    void refused();
    void accepted();
};

void TestCommissionOptions::commandWord_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("commission");
    QTest::newRow("find") << QStringList{"kt26ctl", "find"} << true;
    // COM3 and 19200 are the values of -p and -b, so both must be passed over before `profile` is
    // found as the command.
    QTest::newRow("after options")
        << QStringList{"kt26ctl", "-p", "COM3", "-b", "19200", "profile", "apply", "x.json"}
        << true;
    // Here "record" is the port's name, taken by -p, and the command is `get`. Searching the line
    // for a known word would wrongly give true.
    QTest::newRow("a port named like a command")
        << QStringList{"kt26ctl", "-p", "record", "get"} << false;
    QTest::newRow("get") << QStringList{"kt26ctl", "-p", "COM3", "get", "record"} << false;
    QTest::newRow("nothing") << QStringList{"kt26ctl", "--help"} << false;
}

void TestCommissionOptions::commandWord() {
    QFETCH(QStringList, args);
    QFETCH(bool, commission);
    QCOMPARE(IsCommissionCommand(args), commission);
}

// The rows leave out the program name, which refused() puts in front. `said` is only the start of
// the message, so a row such as "--stop 1.5" fixes which option and value are blamed and leaves
// the rest of the wording free.
void TestCommissionOptions::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("apply without a port") << QStringList{"profile", "apply", "a.json"} << "no port";
    // With the verb left out, a.json stands in its place and is quoted back as if it were one.
    QTest::newRow("profile without a verb") << QStringList{"-p", "COM3", "profile", "a.json"}
                                            << "profile a.json: give save, diff or apply";
    QTest::newRow("two files") << QStringList{"-p", "COM3", "profile", "save", "a", "b"}
                               << "profile save: give one file";
    QTest::newRow("apply to station 0")
        << QStringList{"-p", "COM3", "-a", "0", "profile", "apply", "a.json"}
        << "-a 0: an apply needs the module's own station address";
    QTest::newRow("a rate the port cannot use")
        << QStringList{"-b", "56000", "find"} << "-b 56000: not a rate the port can use";
    QTest::newRow("1.5 stop bits") << QStringList{"--stop", "1.5", "find"} << "--stop 1.5";
    // 0-300 runs upwards, so only its range can refuse it; 9-3 in the next row has small numbers
    // and only its order wrong.
    QTest::newRow("addresses out of range")
        << QStringList{"find", "--addresses", "0-300"} << "--addresses 0-300";
    QTest::newRow("addresses backwards")
        << QStringList{"find", "--addresses", "9-3"} << "--addresses 9-3";
    QTest::newRow("verify with find")
        << QStringList{"find", "--verify"} << "--verify goes with profile apply only";
    QTest::newRow("repeat with diff")
        << QStringList{"-p", "COM3", "profile", "diff", "a", "--repeat"}
        << "--repeat goes with profile apply only";
    QTest::newRow("count without repeat")
        << QStringList{"-p", "COM3", "profile", "apply", "a", "--count", "3"}
        << "--count goes with --repeat only";
    QTest::newRow("certificate not a pdf")
        << QStringList{"-p", "COM3", "record", "--certificate", "m.txt"} << "--certificate m.txt";
    QTest::newRow("each port and all")
        << QStringList{"find", "--all", "--each-port"} << "--all and --each-port together";
    // The message names --json first though the line gives --csv first: its wording does not
    // follow the order typed.
    QTest::newRow("csv and json") << QStringList{"find", "--csv", "--json"}
                                  << "--json and --csv together: choose one";
    QTest::newRow("csv with diff") << QStringList{"-p", "COM3", "profile", "diff", "a", "--csv"}
                                   << "--csv goes with find only";
    QTest::newRow("each port with record")
        << QStringList{"-p", "COM3", "record", "--each-port"} << "--each-port goes with find only";
    QTest::newRow("find takes no words")
        << QStringList{"find", "COM3"} << "find takes no arguments";
}

void TestCommissionOptions::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const CommissionParsed p = ParseCommissionLine(QStringList{"kt26ctl"} + args);
    QVERIFY(!p.options);
    QCOMPARE(p.exit, ExitCode::Usage);
    QVERIFY2(p.message.startsWith(said), qPrintable(p.message));
}

void TestCommissionOptions::accepted() {
    const CommissionParsed p = ParseCommissionLine(
        {"kt26ctl", "-p", "COM3", "-b", "19200", "--parity", "even", "-a", "5", "profile", "apply",
         "site.json", "--verify", "--repeat", "--count", "3", "--record", "r.csv"});
    // A failed check leaves the slot here, so the dereferences of `options` below run only when it
    // is filled.
    QVERIFY2(p.options, qPrintable(p.message));
    QCOMPARE(p.options->command, CommissionCommand::ProfileApply);
    // 19200, E and 5 come from the line; the 8 data bits and 1 stop bit were not given and are the
    // defaults.
    QCOMPARE(kt26::commission::SettingsText(p.options->at), QString("19200 8E1, station 5"));
    QVERIFY(p.options->verify && p.options->repeat);
    QCOMPARE(p.options->count, std::optional<int>(3));
    QCOMPARE(p.options->recordPath, QString("r.csv"));
    QCOMPARE(p.options->file, QString("site.json"));
    const CommissionParsed find = ParseCommissionLine({"kt26ctl", "find", "--ports", "COM1,COM3"});
    QVERIFY(find.options);
    QCOMPARE(find.options->ports, (QStringList{"COM1", "COM3"}));
    QVERIFY(!find.options->allPorts);
    QVERIFY(ParseCommissionLine({"kt26ctl", "find"}).options->allPorts);
    // A file of ports, as get and set take it.
    QTemporaryDir dir;
    QFile list(dir.filePath("bench.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Of these four lines the comment and the empty one give no port, and the last loses the
    // spaces around it, which leaves two.
    list.write("# the bench line\nCOM4\n\n  /dev/ttyUSB0  \n");
    // Closing flushes the buffered text to disk; the parser opens the file by name and could
    // otherwise find it empty.
    list.close();
    const CommissionParsed fromFile =
        ParseCommissionLine({"kt26ctl", "find", "--ports", list.fileName()});
    QVERIFY2(fromFile.options, qPrintable(fromFile.message));
    QCOMPARE(fromFile.options->ports, (QStringList{"COM4", "/dev/ttyUSB0"}));
}

QTEST_GUILESS_MAIN(TestCommissionOptions)
#include "tst_commissionoptions.moc"
