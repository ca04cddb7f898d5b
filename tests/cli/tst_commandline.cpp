// SPDX-License-Identifier: MIT
// kt26ctl's one command line: which command runs, bad lines refused before any port is opened,
// and the same words for the same mistake whatever the command.

#include "cli/options.h"
#include "cli/subcommands.h"

#include <QtTest>

using namespace kt26::cli;

// Each slot here hands an argument list to ParseCommandLine and looks at the Parsed it returns:
// options when the line is good, otherwise an exit code and a message. Nothing is run and no port
// is opened, so the port names need not exist.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void commandWord_data();
    void commandWord();
    void refused_data();
    void refused();
    void sameMistakeSameWords_data();
    void sameMistakeSameWords();
    void accepted();
};

// These rows hold the full list including the program name, unlike the tables of refusals below,
// whose tests put it in front themselves.
void TestCommandLine::commandWord_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command"); // empty: none runs
    QTest::newRow("find") << QStringList{"kt26ctl", "find"} << "find";
    // The values COM3 and 19200 belong to their options and are passed over, and a command of two
    // words is reported as one name.
    QTest::newRow("after options")
        << QStringList{"kt26ctl", "-p", "COM3", "-b", "19200", "profile", "apply", "x.json"}
        << "profile apply";
    // "record" is the value of -p here, so it must not be taken for the command although a command
    // has that name.
    QTest::newRow("a port named like a command")
        << QStringList{"kt26ctl", "-p", "record", "get"} << "get";
    QTest::newRow("get") << QStringList{"kt26ctl", "-p", "COM3", "get", "offset"} << "get";
    // Options may also follow the command, both shared ones such as -p and its own such as --lang.
    QTest::newRow("options after the command")
        << QStringList{"kt26ctl", "record", "-p", "COM3", "--lang", "zh"} << "record";
    // A help request yields no options, which the test turns into the empty name.
    QTest::newRow("nothing") << QStringList{"kt26ctl", "--help"} << "";
}

void TestCommandLine::commandWord() {
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    const Parsed p = ParseCommandLine(args);
    // The name is looked up only when options exist; the empty string otherwise matches the rows
    // where nothing runs.
    QCOMPARE(p.options ? SubcommandOf(p.options->command).name : QString(), command);
}

// One-off mistakes, mostly tied to a single command. Each "said" is the beginning of the expected
// message, so rows can leave out a long tail.
void TestCommandLine::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("apply without a port") << QStringList{"profile", "apply", "a.json"} << "no port";
    // The word standing where the verb should be is quoted back, here the file name.
    QTest::newRow("profile without a verb") << QStringList{"-p", "COM3", "profile", "a.json"}
                                            << "profile a.json: give save, diff or apply";
    QTest::newRow("two files") << QStringList{"-p", "COM3", "profile", "save", "a", "b"}
                               << "profile save: give one file";
    // The address is inside the general range of 0 to 247 and other commands take it; the refusal
    // comes from apply itself.
    QTest::newRow("apply to station 0")
        << QStringList{"-p", "COM3", "-a", "0", "profile", "apply", "a.json"}
        << "-a 0: an apply needs the module's own station address";
    QTest::newRow("a rate the port cannot use")
        << QStringList{"-b", "56000", "find"} << "-b 56000: not a rate the port can use";
    QTest::newRow("1.5 stop bits") << QStringList{"--stop", "1.5", "find"} << "--stop 1.5";
    // Too large an end and a reversed range are both refused with the text as typed; 9-3 is not
    // silently turned into 3-9.
    QTest::newRow("addresses out of range")
        << QStringList{"find", "--addresses", "0-300"} << "--addresses 0-300";
    QTest::newRow("addresses backwards")
        << QStringList{"find", "--addresses", "9-3"} << "--addresses 9-3";
    // The option itself is known, so the message names the command it belongs to instead of
    // calling it unknown.
    QTest::newRow("verify with find")
        << QStringList{"find", "--verify"} << "--verify goes with profile apply only";
    QTest::newRow("repeat with diff")
        << QStringList{"-p", "COM3", "profile", "diff", "a", "--repeat"}
        << "--repeat goes with profile apply only";
    // Apply does accept --count, but only beside --repeat, so this message differs from the one a
    // command without any --count gives.
    QTest::newRow("count without repeat")
        << QStringList{"-p", "COM3", "profile", "apply", "a", "--count", "3"}
        << "--count goes with --repeat only";
    QTest::newRow("certificate not a pdf")
        << QStringList{"-p", "COM3", "record", "--certificate", "m.txt"} << "--certificate m.txt";
    QTest::newRow("each port and all")
        << QStringList{"find", "--all", "--each-port"} << "--all and --each-port together";
    QTest::newRow("csv and json") << QStringList{"find", "--csv", "--json"}
                                  << "--json and --csv together: choose one";
    // One tool: the commands that write a table name themselves.
    QTest::newRow("csv with diff")
        << QStringList{"-p", "COM3", "profile", "diff", "a", "--csv"}
        << "--csv goes with ports, get, set, restart, reset, watch, listen and find only";
    QTest::newRow("each port with record")
        << QStringList{"-p", "COM3", "record", "--each-port"} << "--each-port goes with find only";
    QTest::newRow("find takes no words")
        << QStringList{"find", "COM3"} << "find takes no arguments";
    // The file is not created by the test, yet the expected words are about the format: the clash
    // must be reported ahead of any trouble reading the file. The same holds for the next row.
    QTest::newRow("csv with --ports")
        << QStringList{"--ports", "plant.txt", "--csv", "get"}
        << "--ports prints one line per port: use the table or --json";
    QTest::newRow("a port and --ports")
        << QStringList{"-p", "COM3", "--ports", "plant.txt", "get"} << "-p and --ports together";
}

// A refusal has three parts that must agree: no options, the usage exit code and the expected
// opening words. On a mismatch the actual message is printed.
void TestCommandLine::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const Parsed p = ParseCommandLine(QStringList{"kt26ctl"} + args);
    QVERIFY(!p.options);
    QCOMPARE(p.exit, ExitCode::Usage);
    QVERIFY2(p.message.startsWith(said), qPrintable(p.message));
}

// Each mistake against every command it can be made with; %1 in the words stands for the
// command's name. Rows are mistake/command.
void TestCommandLine::sameMistakeSameWords_data() {
    // The table is the product of the mistakes and the commands, less the pairs that only and
    // except rule out. "wait", for example, leaves out reset and so gives 11 rows from the 12
    // commands.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    // The words that make each command right, after a port.
    const std::vector<std::pair<QString, QStringList>> commands{
        {"ports", {"ports"}},
        {"get", {"get", "temperature"}},
        {"set", {"set", "offset=1"}},
        {"restart", {"restart"}},
        {"reset", {"reset"}},
        {"watch", {"watch"}},
        {"listen", {"listen"}},
        {"find", {"find"}},
        {"profile save", {"profile", "save", "a.json"}},
        {"profile diff", {"profile", "diff", "a.json"}},
        {"profile apply", {"profile", "apply", "a.json"}},
        {"record", {"record"}},
    };
    // Stays empty on purpose and serves both filters: as only it means no restriction, as except
    // it means nobody is left out.
    const QStringList all;
    // Filled by position in the table below, so the order of the fields matters: only comes before
    // except, and both are string lists that could be swapped unnoticed.
    struct Mistake {
        const char* name;
        QStringList words;  // beside the command's
        bool portGiven;     // -p COM3 before them
        QStringList only;   // the commands it is made with; empty: every one
        QStringList except; // or every one but these
        QString said;
    };
    // These two lists split the 12 commands into 7 and 5 without overlap. The --timeout rows use
    // one half for a bad value and the other for an option that does not belong there.
    const QStringList values{"ports", "get", "set", "restart", "reset", "watch", "listen"};
    const QStringList commissioning{"find", "profile save", "profile diff", "profile apply",
                                    "record"};
    // A port is given wherever its absence would be a mistake of its own. It is left out for
    // --ports, because -p beside it is refused for another reason. Long spellings are reported
    // under the short name: --baud=43000 comes back as "-b 43000" and --address 300 as "-a 300".
    const std::vector<Mistake> mistakes{
        {"1.5 stop bits",
         {"--stop", "1.5"},
         true,
         all,
         all,
         "--stop 1.5: allowed 1, 2 (the PC side has no 1.5; a module at 1.5 answers 2)"},
        {"a rate the port cannot use",
         {"-b", "56000"},
         true,
         all,
         all,
         "-b 56000: not a rate the port can use; allowed 300, 600, 1200, 2400, 4800, 9600, "
         "19200, 38400, 57600, 115200"},
        {"a rate by its long name",
         {"--baud=43000"},
         true,
         all,
         all,
         "-b 43000: not a rate the port can use; allowed 300, 600, 1200, 2400, 4800, 9600, "
         "19200, 38400, 57600, 115200"},
        {"parity", {"--parity", "mark"}, true, all, all, "--parity mark: allowed none, odd, even"},
        {"station", {"--address", "300"}, true, all, all, "-a 300: allowed 0 to 247"},
        {"two formats",
         {"--json", "--csv"},
         true,
         all,
         all,
         "--json and --csv together: choose one"},
        {"unknown option",
         {"--bogus"},
         true,
         all,
         all,
         "Unknown option 'bogus'. (kt26ctl --help lists the options)"},
        {"port without its value",
         {"-p"},
         false,
         all,
         all,
         "Missing value after '-p'. (kt26ctl --help lists the options)"},
        {"no port",
         {},
         false,
         all,
         {"ports", "find"},
         "no port: give -p COM3 or -p /dev/ttyUSB0 (kt26ctl ports lists them; kt26ctl find "
         "tells where the module is)"},
        {"words after a command that takes none",
         {"now"},
         true,
         {"ports", "restart", "reset", "listen", "find", "record"},
         all,
         "%1 takes no arguments, got \"now\""},
        {"wait", {"--wait", "3"}, true, all, {"reset"}, "--wait goes with reset only"},
        {"verify",
         {"--verify"},
         true,
         all,
         {"profile apply"},
         "--verify goes with profile apply only"},
        {"summary", {"--summary"}, true, all, {"watch"}, "--summary goes with watch only"},
        {"ports where no list is run",
         {"--ports", "plant.txt"},
         false,
         all,
         {"get", "set", "restart", "find"},
         "--ports goes with get, set, restart and find only"},
        {"timeout out of range",
         {"--timeout", "0"},
         true,
         values,
         all,
         "--timeout 0: allowed 1 to 60000 ms"},
        {"timeout where no value is read",
         {"--timeout", "50"},
         true,
         commissioning,
         all,
         "--timeout goes with ports, get, set, restart, reset, watch and listen only"},
        {"count of nothing",
         {"--count", "0"},
         true,
         {"watch", "listen"},
         all,
         "--count 0: allowed a whole number from 1"},
        {"count where nothing repeats",
         {"--count", "2"},
         true,
         all,
         {"watch", "listen", "profile apply"},
         "--count goes with watch, listen and profile apply only"},
        {"certificate's language",
         {"--lang", "fr"},
         true,
         {"profile apply", "record"},
         all,
         "--lang fr: give zh or en"},
        {"language without a certificate",
         {"--lang", "zh"},
         true,
         all,
         {"profile apply", "record"},
         "--lang goes with profile apply and record only"},
    };
    for (const Mistake& m : mistakes) {
        for (const auto& [name, words] : commands) {
            // A non-empty only must contain the command, and except removes it in either case. The
            // empty check has to come first, since an empty list contains no name and would skip
            // each command.
            if ((!m.only.isEmpty() && !m.only.contains(name)) || m.except.contains(name)) {
                continue;
            }
            QStringList args = m.portGiven ? QStringList{"-p", "COM3"} : QStringList{};
            args += words;
            // The mistake goes last on the line. The row with a bare -p relies on this: with
            // anything after it, that word would be taken as the port and no value would be
            // missing.
            args += m.words;
            // The tag joins mistake and command, such as "parity/get", so a failure names the
            // exact pair. The command's name also replaces %1, giving for example: ports takes no
            // arguments, got "now".
            QTest::addRow("%s/%s", m.name, qPrintable(name)) << args << QString(m.said).arg(name);
        }
    }
}

// Stricter than refused(): the whole message must be equal, so a command that words the same
// mistake differently fails its row. When a line is wrongly accepted, the arguments are printed,
// as there may be no message to show.
void TestCommandLine::sameMistakeSameWords() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const Parsed p = ParseCommandLine(QStringList{"kt26ctl"} + args);
    QVERIFY2(!p.options, qPrintable(args.join(' ')));
    QCOMPARE(p.exit, ExitCode::Usage);
    QCOMPARE(p.message, said);
}

// The good counterpart to the refusals: a full apply line, the forms in which find takes its
// ports, and the help pages checked against the option tables.
void TestCommandLine::accepted() {
    const Parsed p = ParseCommandLine({"kt26ctl", "-p", "COM3", "-b", "19200", "--parity", "even",
                                       "-a", "5", "profile", "apply", "site.json", "--verify",
                                       "--repeat", "--count", "3", "--record", "r.csv"});
    QVERIFY2(p.options, qPrintable(p.message));
    QCOMPARE(p.options->command, Command::ProfileApply);
    // Checks the parsed line settings through their printed form: E is the even parity from the
    // line, and the 1 after it is the default, since no --stop was given.
    QCOMPARE(kt26::commission::SettingsText(p.options->at()), QString("19200 8E1, station 5"));
    // True because the line sets a rate and parity; the find below gives neither and must leave it
    // false, so defaults can be told from settings the user chose.
    QVERIFY(p.options->lineGiven);
    QVERIFY(p.options->verify && p.options->repeat);
    // Allowed here because --repeat stands beside it; without that switch the same count is
    // refused.
    QCOMPARE(p.options->count, std::optional<int>(3));
    QCOMPARE(p.options->recordPath, QString("r.csv"));
    QCOMPARE(p.options->file, QString("site.json"));
    // For find, --ports takes a comma-separated list, kept in the order typed. Naming ports clears
    // allPorts, while a bare find sets it.
    const Parsed find = ParseCommandLine({"kt26ctl", "find", "--ports", "COM1,COM3"});
    QVERIFY(find.options);
    QCOMPARE(find.options->ports, (QStringList{"COM1", "COM3"}));
    QVERIFY(!find.options->allPorts);
    QVERIFY(!find.options->lineGiven);
    QVERIFY(ParseCommandLine({"kt26ctl", "find"}).options->allPorts);
    // A file of ports, as get and set take it.
    QTemporaryDir dir;
    // The same option also takes a file name. The result must be the two port names, not the path,
    // with the comment, the empty line and the surrounding blanks gone.
    QFile list(dir.filePath("bench.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("# the bench line\nCOM4\n\n  /dev/ttyUSB0  \n");
    // The parser opens the file by name, so the buffered text has to be on disk first.
    list.close();
    const Parsed fromFile = ParseCommandLine({"kt26ctl", "find", "--ports", list.fileName()});
    QVERIFY2(fromFile.options, qPrintable(fromFile.message));
    QCOMPARE(fromFile.options->ports, (QStringList{"COM4", "/dev/ttyUSB0"}));
    // Each --help page lists every option of its commands and the shared ones.
    const QString values = ParseCommandLine({"kt26ctl", "--help"}).message;
    const QString commissioning = ParseCommandLine({"kt26ctl", "profile", "--help"}).message;
    QVERIFY(values.startsWith(QStringLiteral("Usage: ")));
    QVERIFY(commissioning.contains(QStringLiteral("\nCommissioning: find a module")));
    QVERIFY(values.contains(QStringLiteral("\n  get [NAME...]              read values")));
    QVERIFY(commissioning.contains(QStringLiteral("\n  record          read the module")));
    // The last of a flag's names is looked up behind two hyphens, so the table has to keep the
    // long spelling at the end. A shared flag missing from either page fails here.
    for (const LineFlag& f : LineFlags()) {
        QVERIFY(values.contains(QStringLiteral("--") + f.names.back()));
        QVERIFY(commissioning.contains(QStringLiteral("--") + f.names.back()));
    }
    // Goes through the whole subcommand table and looks for each option on the plain --help page.
    // An option added to the table without a mention there fails, and the message names it.
    for (const Subcommand& s : Subcommands()) {
        for (const QString& option : s.options) {
            QVERIFY2(values.contains(QStringLiteral("--") + option), qPrintable(option));
        }
    }
}

// The parser needs no window system, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
