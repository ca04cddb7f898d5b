// SPDX-License-Identifier: MIT
// kt26ctl's words that the end-to-end run cannot reach: the advice for a port that will not
// open (a test running as root is never refused), and the command line's refusals.

#include "cli/options.h"
#include "cli/portadvice.h"
#include "port/rs485.h"
#include "protocol/catalogue.h"

#include <QtTest>

using namespace kt26;
using namespace kt26::cli;
using Kind = PortError::Kind;

// Qt Test runs the private slots as tests, and a slot named like another with _data appended fills
// the table that the other reads with QFETCH, one run per row. The tests share no members: each
// one builds its own PortError, argument list or temporary file, so they do not depend on the
// order they run in.
class TestCli : public QObject {
    Q_OBJECT

private slots:
    void openFailureLine_data();
    void openFailureLine();
    void movedPortLine_data();
    void movedPortLine();
    void parsesWhatItIsGiven();
    void sensorTypesAsWritten_data();
    void sensorTypesAsWritten();
    void portsFileLines_data();
    void portsFileLines();
};

// The kind travels as int, which QFETCH can read back without the enum being registered as a
// metatype; openFailureLine casts it back. The port name COM3 and the rate 57600 in the expected
// lines come from that method, not from the columns.
void TestCli::openFailureLine_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("line");
    QTest::newRow("no permission, group known")
        << int(Kind::NoPermission) << "/dev/ttyUSB0"
        << "dialout"
        << "Permission denied"
        << "cannot open COM3 (/dev/ttyUSB0): no permission for /dev/ttyUSB0; the device belongs "
           "to group dialout: run sudo usermod -aG dialout $USER, then log in again "
           "(Permission denied)";
    // The word "advice" in this tag is read by openFailureLine, which then fills the error's
    // advice field. The expected line shows that given advice replaces the English permission
    // text, although the group is known here. Renaming the row would drop the advice and fail the
    // comparison.
    QTest::newRow("no permission, the window's advice")
        << int(Kind::NoPermission) << "/dev/ttyS0"
        << "root"
        << ""
        << "cannot open COM3 (/dev/ttyS0): 没有访问 /dev/ttyS0 的权限: 只有 root 能打开它";
    // With no group to name, the line keeps a literal <group> in the command and tells the user
    // how to look it up.
    QTest::newRow("no permission, group unknown")
        << int(Kind::NoPermission) << "/dev/ttyS4"
        << ""
        << ""
        << "cannot open COM3 (/dev/ttyS4): no permission for /dev/ttyS4; see its group with ls "
           "-l /dev/ttyS4, run sudo usermod -aG <group> $USER, then log in again";
    // A non-empty detail is added in parentheses after the advice, so the system's own words stay
    // visible beside the plain ones.
    QTest::newRow("in use") << int(Kind::InUse) << "/dev/ttyUSB0"
                            << ""
                            << "Device busy"
                            << "cannot open COM3 (/dev/ttyUSB0): /dev/ttyUSB0 is in use by "
                               "another program; close that program first (Device busy)";
    QTest::newRow("not serial") << int(Kind::NotSerial) << "/dev/null"
                                << ""
                                << "Unknown error"
                                << "cannot open COM3 (/dev/null): /dev/null is not a serial "
                                   "device (Unknown error)";
    QTest::newRow("gone") << int(Kind::NoSuchDevice) << "/dev/ttyUSB1"
                          << ""
                          << ""
                          << "cannot open COM3 (/dev/ttyUSB1): there is no device /dev/ttyUSB1; "
                             "check the cable or plug the adapter in again";
    // The 57600 here is the rate passed to OpenFailureLine; the error itself carries no rate.
    QTest::newRow("setting") << int(Kind::UnsupportedSetting) << "/dev/ttyUSB0"
                             << ""
                             << ""
                             << "cannot open COM3 (/dev/ttyUSB0): /dev/ttyUSB0 does not take the "
                                "rate 57600, the stop bits or the parity; choose other settings";
    // Same kind as the row above but a different explanation: what separates them is rs485Refused,
    // which openFailureLine sets because this tag contains "RS-485".
    QTest::newRow("RS-485 refused")
        << int(Kind::UnsupportedSetting) << "/dev/pts/4"
        << ""
        << "TIOCSRS485: Inappropriate ioctl for device"
        << "cannot open COM3 (/dev/pts/4): the driver of /dev/pts/4 offers no RS-485 mode, so "
           "--rs485 cannot switch the adapter's direction line; it needs a driver with the "
           "kernel's RS-485 mode (TIOCSRS485), or an adapter that switches its direction itself "
           "(then leave out --rs485) (TIOCSRS485: Inappropriate ioctl for device)";
    // For Other the detail is the reason itself, so it follows the colon directly and is not
    // repeated in parentheses.
    QTest::newRow("other, the system's words")
        << int(Kind::Other) << "/dev/ttyUSB0"
        << ""
        << "Inappropriate ioctl for device"
        << "cannot open COM3 (/dev/ttyUSB0): Inappropriate ioctl for device";
    // An empty device leaves out the parentheses after COM3, and an empty detail falls back to a
    // fixed sentence, so the line never ends at a bare colon.
    QTest::newRow("no reason") << int(Kind::Other) << ""
                               << ""
                               << ""
                               << "cannot open COM3: the serial library gave no reason; check "
                                  "the device and the cable";
}

// Rebuilds the PortError from the row and compares the whole line, so a changed blank or
// punctuation mark fails as well. Two of its fields have no column and are derived from the row's
// tag instead.
void TestCli::openFailureLine() {
    QFETCH(int, kind);
    QFETCH(QString, device);
    QFETCH(QString, group);
    QFETCH(QString, detail);
    QFETCH(QString, line);
    // The advice row: what the link gives for a device only root may open.
    const QString advice = QString(QTest::currentDataTag()).contains("advice")
                               ? QStringLiteral("没有访问 /dev/ttyS0 的权限: 只有 root 能打开它")
                               : QString();
    // The fields are filled by position, and four neighbouring ones are strings: device, group,
    // detail, advice. Swapping two of them would still compile and only show as a wrong line.
    PortError e{static_cast<Kind>(kind), device, group, detail, advice};
    e.rs485Refused = QString(QTest::currentDataTag()).contains("RS-485");
    // Only the RS-485 row sets the flag, so where the mode is not offered that one row is skipped
    // and the others still run.
    if (e.rs485Refused && !Rs485Offered()) {
        QSKIP("the kernel's RS-485 mode is a Linux driver's; elsewhere it is not offered");
    }
    QCOMPARE(OpenFailureLine(QStringLiteral("COM3"), 57600, e), line);
}

// A number that stands for another device than it did keeps its own reason, with what it is now.
void TestCli::movedPortLine_data() {
    // An empty "now" means the number stands for no device any more, and that alone selects the
    // second wording.
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("line");
    QTest::newRow("another device") << "/dev/ttyS0"
                                    << "cannot open COM3 (/dev/pts/3): the number of /dev/pts/3 "
                                       "stands for another device now (/dev/ttyS0); check which "
                                       "port the module is on (stale)";
    QTest::newRow("nothing now") << ""
                                 << "cannot open COM3 (/dev/pts/3): /dev/pts/3 is gone and its "
                                    "number stands for no device now; check which port the "
                                    "module is on (stale)";
}

void TestCli::movedPortLine() {
    QFETCH(QString, now);
    QFETCH(QString, line);
    // Group and advice stay empty; the sixth field holds the device the number stands for now.
    // With "/dev/ttyS0" there the line names it, and "stale" ends up in the closing parentheses as
    // the detail does for other kinds.
    const PortError e{Kind::Moved, QStringLiteral("/dev/pts/3"), {}, QStringLiteral("stale"), {},
                      now};
    QCOMPARE(OpenFailureLine(QStringLiteral("COM3"), 9600, e), line);
}

// Parses one line that sets nearly everything, then a bare one to pin the defaults, then a refused
// value, and last the help text.
void TestCli::parsesWhatItIsGiven() {
    // Options come before the command and the assignments after it, as a user would type them.
    // Station 0 is accepted for set, whereas tst_commandline.cpp expects profile apply to refuse
    // it, and AUTO shows that the echo mode is read without regard to case.
    const Parsed p =
        ParseCommandLine({"kt26ctl",  "-p",         "COM2",         "-b",        "115200",
                          "--parity", "even",       "--stop",       "2",         "-a",
                          "0",        "--timeout",  "50",           "--retries", "3",
                          "--csv",    "-v",         "--echo",       "AUTO",      "--rs485",
                          "set",      "offset=1.2", "sensor_type=k"});
    // Must come before the dereference below: on failure it leaves the test and prints the
    // parser's message, so an empty optional is never read.
    QVERIFY2(p.options.has_value(), qPrintable(p.message));
    const Options& o = *p.options;
    QCOMPARE(int(o.command), int(Command::Set));
    QCOMPARE(o.port, QStringLiteral("COM2"));
    QCOMPARE(o.line.rate, 115200);
    QCOMPARE(int(o.line.parity), int(Parity::Even));
    QCOMPARE(o.line.stopBits, 2);
    QCOMPARE(int(o.adapter.echo), int(EchoMode::Auto));
    QVERIFY(o.adapter.rs485);
    QCOMPARE(int(o.station), 0);
    QCOMPARE(o.allowanceMs, 50);
    // Compared as an optional, so a retry count that was not taken from the line fails the
    // comparison instead of being dereferenced empty.
    QCOMPARE(o.retries, std::optional<int>(3));
    QCOMPARE(int(o.format), int(Format::Csv));
    QVERIFY(o.verbose);
    // Assignments keep the order typed. offset=1.2 is stored as the whole number 1.2 x 10 = 12,
    // and the sensor type k as its code 0x10, so both share one integer value field.
    QCOMPARE(o.assignments.size(), std::size_t{2});
    QCOMPARE(int(o.assignments[0].value), 12); // tenths
    QCOMPARE(int(o.assignments[1].value), 0x10);

    const Parsed all = ParseCommandLine({"kt26ctl", "-p", "/dev/ttyUSB0", "get"});
    QVERIFY(all.options.has_value());
    // A get that names nothing does not leave the list empty: the parser fills in 17 names.
    // Changing that default set means changing this count.
    QCOMPARE(all.options->names.size(), std::size_t{17});
    // From here on the values are defaults, since the line gave only a port: 9600, echo off, no
    // RS-485 and, further down, station 1.
    QCOMPARE(all.options->line.rate, 9600);
    QCOMPARE(int(all.options->adapter.echo), int(EchoMode::Off));
    QVERIFY(!all.options->adapter.rs485);
    // Only on, off and auto are words for the echo mode; yes is not taken as on. The message
    // quotes the option and the value as typed.
    const Parsed echo = ParseCommandLine({"kt26ctl", "-p", "COM1", "--echo", "yes", "get"});
    QCOMPARE(int(echo.exit), int(ExitCode::Usage));
    QCOMPARE(echo.message, QStringLiteral("--echo yes: allowed on, off, auto"));
    QCOMPARE(int(all.options->station), 1);

    const Parsed help = ParseCommandLine({"kt26ctl", "--help"});
    // Help takes the same path as a refusal, with its text in message, but exits with 0.
    QCOMPARE(int(help.exit), 0);
    // The runs of blanks are part of the match, so changing the help's column widths breaks these
    // checks.
    QVERIFY(help.message.contains(QStringLiteral("5  a value read back differs")));
    // The limits are those of the stored tenths: -128 / 10 = -12.8 and 127 / 10 = 12.7.
    QVERIFY(help.message.contains(QStringLiteral("offset              temperature offset (read; "
                                                 "set: -12.8 to 12.7)")));
}

// What a technician types for sensor_type, and what the module is sent; -1: refused.
void TestCli::sensorTypesAsWritten_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("code");
    // This and the next few spellings differ in the plus signs, in tilde or hyphen and in letter
    // case, yet all give 0x42.
    QTest::newRow("the list's own") << "+4~+20MA" << 0x42;
    QTest::newRow("4-20mA") << "4-20mA" << 0x42;
    QTest::newRow("4-20MA") << "4-20MA" << 0x42;
    QTest::newRow("4~20ma") << "4~20ma" << 0x42;
    QTest::newRow("0-20mA") << "0-20mA" << 0x40;
    QTest::newRow("0-10V") << "0-10V" << 0x2D;
    QTest::newRow("0-10v") << "0-10v" << 0x2D;
    QTest::newRow("0-5V") << "0-5V" << 0x2A;
    QTest::newRow("1-5V") << "1-5V" << 0x2C;
    QTest::newRow("0-100mV") << "0-100mV" << 0x22;
    QTest::newRow("0-15mV") << "0-15mV" << 0x20;
    QTest::newRow("pt100") << "pt100" << 0x00;
    QTest::newRow("Pt-1000") << "Pt-1000" << 0x01;
    QTest::newRow("k") << "k" << 0x10;
    QTest::newRow("TC-J") << "TC-J" << 0x11;
    QTest::newRow("type t") << "type t" << 0x14;
    QTest::newRow("E-type") << "E-type" << 0x15;
    // The blanks are inside the argument itself, as a quoted word would pass them.
    QTest::newRow("blanks around") << " 4-20mA " << 0x42;
    // The unit counts: 4-20 exists in milliamperes, so the same figures in volts are refused, not
    // matched to the nearest type.
    QTest::newRow("volts for milliamperes") << "4-20V" << -1;
    // PT10 is the beginning of PT100, so this row shows that a mere prefix is not enough.
    QTest::newRow("no such RTD") << "PT10" << -1;
    QTest::newRow("no such thermocouple") << "TC-X" << -1;
}

void TestCli::sensorTypesAsWritten() {
    QFETCH(QString, typed);
    QFETCH(int, code);
    // The typed text is joined to the name in one list element, so "type t" with its blank reaches
    // the parser whole, without a shell splitting it.
    const Parsed p = ParseCommandLine({"kt26ctl", "-p", "COM3", "set", "sensor_type=" + typed});
    // Refused rows end here. They must yield no options, the usage exit code and a message that
    // goes on to list the types from PT100, and the return keeps them away from the dereference
    // below.
    if (code < 0) {
        QVERIFY(!p.options);
        QCOMPARE(int(p.exit), int(ExitCode::Usage));
        QVERIFY2(p.message.contains(QStringLiteral("is not one of PT100")), qPrintable(p.message));
        return;
    }
    QVERIFY2(p.options, qPrintable(p.message));
    QCOMPARE(int(p.options->assignments.at(0).value), code);
    // --help names each alias beside the type it stands for.
    const QString help = ParseCommandLine({"kt26ctl", "--help"}).message;
    // The leading blanks and the column gap are matched too. For K the closing newline also pins
    // the alias list's end, so adding an alias there fails this check.
    QVERIFY(help.contains(QStringLiteral("  +4~+20MA    4-20mA, ")));
    QVERIFY(help.contains(QStringLiteral("  K           TC-K, K-type, type K\n")));
}

// A --ports file's lines: each port with the settings it gives ("-" for none: the command
// line's), or the first fault with its line.
void TestCli::portsFileLines_data() {
    // The bytes are written to disk as they stand, so each row controls its own line ends and
    // blanks. Rows with an error leave ports empty, because the test returns before comparing
    // them.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("ports"); // port rate parity stop station [rs485]
    QTest::addColumn<QString>("error");
    // Comment lines, empty lines and blanks around a name produce no port of their own, so four
    // lines give two ports.
    QTest::newRow("ports only") << QByteArray("# bench\nCOM4\n\n  /dev/ttyUSB0  \n")
                                << QStringList{"COM4 - - - -", "/dev/ttyUSB0 - - - -"} << "";
    // In "COM3 19200 2 2 5" the first 2 is the number of Parity::Even and the second the stop
    // bits. Echo has no place in this text, so the third port's --echo on is checked further down,
    // where the last port is resolved.
    QTest::newRow("own settings") << QByteArray("COM3 -a 5 -b 19200 --parity even --stop 2\n"
                                                "tcp://10.0.0.7:4001 --address=7  # the gateway\n"
                                                "COM5 --baud 2400 --echo on\n")
                                  << QStringList{"COM3 19200 2 2 5", "tcp://10.0.0.7:4001 - - - 7",
                                                 "COM5 2400 - - -"}
                                  << "";
    // A switch takes no value: the word after it is the next option.
    QTest::newRow("rs485 on some lines")
        << QByteArray("COM3 --rs485 -a 5\nCOM4 -b 2400\nCOM6 -a 7 --rs485\n")
        << QStringList{"COM3 - - - 5 rs485", "COM4 2400 - - -", "COM6 - - - 7 rs485"} << "";
    QTest::newRow("rs485 with a value") << QByteArray("COM3 --rs485=on\n") << QStringList{}
                                        << "line 1: --rs485=on: --rs485 takes no value";
    QTest::newRow("bad rate") << QByteArray("COM3\nCOM4 -b 56000\n") << QStringList{}
                              << "line 2: -b 56000: not a rate the port can use";
    QTest::newRow("bad station") << QByteArray("COM3 -a 300\n") << QStringList{}
                                 << "line 1: -a 300: allowed 0 to 247";
    // Errors are compared by their beginning, so a row may stop short of the full message.
    QTest::newRow("1.5 stop bits")
        << QByteArray("COM3 --stop 1.5\n") << QStringList{} << "line 1: --stop 1.5: allowed 1, 2";
    QTest::newRow("not a line setting") << QByteArray("COM3 --timeout 50\n") << QStringList{}
                                        << "line 1: --timeout: a port's line takes -a, -b";
    // The value given with = comes back in the message with a blank, the same form the command
    // line's refusal uses.
    QTest::newRow("bad echo") << QByteArray("COM3 --echo=yes\n") << QStringList{}
                              << "line 1: --echo yes: allowed on, off, auto";
    QTest::newRow("no value") << QByteArray("COM3 -a\n") << QStringList{}
                              << "line 1: -a wants a value";
    // The fault belongs to the file as a whole, so there is no line number in it.
    QTest::newRow("empty") << QByteArray("# nothing\n\n") << QStringList{} << "no ports in it";
}

// Writes the row to a real file, checks what ReadPortsFile makes of it, then passes the same file
// through the command line and checks how ForPort merges the two sets of settings.
void TestCli::portsFileLines() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, ports);
    QFETCH(QString, error);
    // The directory is deleted when this object goes out of scope, so it has to live until the
    // last parse below has read the file.
    QTemporaryDir dir;
    QFile f(dir.filePath("plant.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    // Closing flushes the buffered bytes; without it the reader could find an empty or partial
    // file.
    f.close();
    const PortsFile read = ReadPortsFile(f.fileName());
    if (!error.isEmpty()) {
        // The message starts with the option and the file name. What follows may be set off by a
        // blank or by a colon, since faults of a line and of the whole file need not be joined
        // alike.
        QVERIFY2(
            read.error.startsWith(QStringLiteral("--ports ") + f.fileName() + ' ' + error) ||
                read.error.startsWith(QStringLiteral("--ports ") + f.fileName() + ": " + error),
            qPrintable(read.error));
        return;
    }
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QStringList got;
    // A generic lambda, because the optionals hold different types; int() brings numbers and the
    // parity enum to one printed form, and an empty optional becomes "-".
    const auto text = [](const auto& v) {
        return v ? QString::number(int(*v)) : QStringLiteral("-");
    };
    for (const PortLine& p : read.ports) {
        got << QStringList{p.port, text(p.rate), text(p.parity), text(p.stopBits), text(p.station)}
                       .join(' ') +
                   (p.rs485 ? QStringLiteral(" rs485") : QString());
    }
    QCOMPARE(got, ports);
    // get takes them port by port, over the command line's.
    const Parsed parsed = ParseCommandLine(
        {"kt26ctl", "-b", "4800", "-a", "2", "--ports", f.fileName(), "get", "temperature"});
    QVERIFY2(parsed.options, qPrintable(parsed.message));
    // A row that gets here has at least one port, so size() - 1 is a valid index. For the COM3,
    // COM4, COM6 row the last port is COM6 with -a 7: it keeps station 7 from the file and takes
    // 4800 from the command line.
    const Options last = ForPort(*parsed.options, parsed.options->ports.size() - 1);
    QCOMPARE(last.port, read.ports.back().port);
    QCOMPARE(last.line.rate, read.ports.back().rate.value_or(4800));
    QCOMPARE(int(last.station), int(read.ports.back().station.value_or(2)));
    // Neither place may have set the echo mode, in which case it is off. In the "own settings" row
    // COM5 brings its own.
    QCOMPARE(int(last.adapter.echo), int(read.ports.back().echo.value_or(EchoMode::Off)));
    QCOMPARE(last.adapter.rs485, read.ports.back().rs485);
    // The result describes a single port, so the list it was taken from must not be carried along.
    QVERIFY(last.ports.isEmpty());
    // --rs485 on the command line holds for every port.
    const Parsed all =
        ParseCommandLine({"kt26ctl", "--rs485", "--ports", f.fileName(), "get", "temperature"});
    QVERIFY2(all.options, qPrintable(all.message));
    // Includes ports whose own line lacks --rs485: a file line can add the switch but its absence
    // does not turn it off.
    for (qsizetype i = 0; i < all.options->ports.size(); ++i) {
        QVERIFY(ForPort(*all.options, i).adapter.rs485);
    }
}

// Makes a main with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
