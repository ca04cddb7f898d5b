// SPDX-License-Identifier: MIT
#include "cli/commissionoptions.h"

#include "commission/record.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kt26::cli {

namespace {

using commission::SerialSettings;

// Turns the command line of find, profile and record into CommissionOptions, or into a message
// with an exit code. IsCommissionCommand() and WantsCertificate() look at the raw arguments
// without a parser; ParseCommissionLine() does the full parse. It settles the command word first,
// because checkBelongs() judges the flags by it, then runs checkLine() and, for find, checkFind(),
// and last fills in the remaining options. The checks return a message or nothing, and the first
// message ends the parse through refuse(). The text below is the description part of the help.
const char* const kDescription =
    R"(Commissioning: find a module, save, compare and apply profiles, keep a record.

Commands:
  find [--ports COM1,COM3|FILE|all] [--all | --each-port] [--addresses 1-247]
       [--json | --csv]
                  search the ports side by side over every rate, parity and stop
                  bits (9600 8N1 first); prints port, settings, station, hardware ID
  profile save FILE
                  read every setting of the module into a JSON profile
  profile diff FILE
                  compare the module with a profile, value by value
  profile apply FILE [--verify] [--repeat [--count N]]
                  write what differs (line settings and station address last),
                  restart, follow the module to its new settings, read every value
                  back, and add a line to the record
  record          read the module and add a line to the record

Exit codes:
  0  success (apply: verified; diff: no difference)
  1  usage, a bad profile, a record or certificate that cannot be written;
     nothing was sent to the module
  2  the port could not be opened or is not there now
  3  no module found, or the module no longer answers
  4  the module answered with an exception
  5  not verified (a value did not read back as the profile gives; diff: a
     difference)

Examples:
  kt26ctl find --ports all
  kt26ctl find --each-port --csv > modules.csv
  kt26ctl -p COM3 -b 19200 --parity even -a 5 profile save site.json
  kt26ctl -p COM3 profile diff site.json
  kt26ctl -p COM3 profile apply site.json --verify --certificate m1.pdf
  kt26ctl -p COM3 profile apply site.json --verify --repeat
)";

// Options that take a value, for finding the command word.
const QStringList kValued{
    "-p",        "--port",  "-b",          "--baud",   "--parity",      "--stop",  "-a",
    "--address", "--ports", "--addresses", "--record", "--certificate", "--count", "--timeout",
    "--retries", "--wait",  "--interval",  "--lang",   "--customer",    "--site",  "--tag"};

// No options together with ExitCode::Usage means a refused line; help also returns no options, but
// with ExitCode::Ok.
CommissionParsed refuse(const QString& m) {
    return {std::nullopt, ExitCode::Usage, m};
}

// Collects the line flags in a PortLine of their own and applies them only after all have been
// accepted, so a refused flag leaves o.at untouched. Each pair holds the parser's name of the
// option and the name shown in the message.
std::optional<QString> checkLine(const QCommandLineParser& p, CommissionOptions& o) {
    PortLine given;
    for (const auto& [flag, name] : {std::pair{"baud", "-b"}, std::pair{"parity", "--parity"},
                                     std::pair{"stop", "--stop"}, std::pair{"address", "-a"}}) {
        if (p.isSet(flag)) {
            if (auto e = TakeLineFlag(QLatin1String(name), p.value(flag), given)) {
                return e;
            }
        }
    }
    given.applyTo(o.at.line, o.at.station);
    // Kept apart from the settings themselves, since a given "-b 9600" leaves the same rate as the
    // default does.
    o.lineGiven = given.lineGiven();
    return std::nullopt;
}

// Settles which ports to search: --ports comes before -p, and with neither all ports are searched.
// Contradicting flags are refused before any ports file is read.
std::optional<QString> checkFind(const QCommandLineParser& p, CommissionOptions& o) {
    o.all = p.isSet("all");
    o.eachPort = p.isSet("each-port");
    o.csv = p.isSet("csv");
    if (o.csv && p.isSet("json")) {
        return QStringLiteral("--json and --csv together: choose one");
    }
    if (o.all && o.eachPort) {
        return QStringLiteral("--all and --each-port together: --all already goes through every "
                              "port");
    }
    if (p.isSet("ports")) {
        const QString v = p.value("ports");
        // Tested before the file check, so the word "all" in any case means all ports even where a
        // file has that name. An existing file in turn comes before a list of port names.
        if (v.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            o.allPorts = true;
        } else if (QFileInfo(v).isFile()) {
            // A file of ports, one a line, as get and set take it.
            PortsFile file = ReadPortsFile(v);
            if (!file.error.isEmpty()) {
                return file.error;
            }
            for (const PortLine& line : file.ports) {
                // The names go into o.ports, as with a list, while the full lines with each port's
                // own settings are moved into o.portLines; the move has to come after this loop.
                o.ports << line.port;
            }
            o.portLines = std::move(file.ports);
        } else {
            // Empty parts are dropped: "COM1,,COM3" gives two ports, and "," gives none and is
            // refused below.
            o.ports = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (o.ports.isEmpty()) {
                return QStringLiteral("--ports %1: give COM1,COM3 or all").arg(v);
            }
        }
    } else if (!o.port.isEmpty()) {
        o.ports = QStringList{o.port};
    } else {
        o.allPorts = true;
    }
    if (p.isSet("addresses")) {
        static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
        const auto m = range.match(p.value("addresses"));
        const int first = m.hasMatch() ? m.captured(1).toInt() : 0;
        // A single number is a range of one: "5" gives 5 to 5, "1-32" gives 1 to 32. A number too
        // large for int converts to 0, which the test below refuses, as first < 1 or as first >
        // last.
        const int last = m.hasMatch() && m.hasCaptured(2) ? m.captured(2).toInt() : first;
        if (!m.hasMatch() || first < 1 || last > 247 || first > last) {
            return QStringLiteral("--addresses %1: give a range within 1-247, e.g. 1-32")
                .arg(p.value("addresses"));
        }
        o.addresses = std::pair{first, last};
    }
    return std::nullopt;
}

// Flags that belong to some commands only.
std::optional<QString> checkBelongs(const QCommandLineParser& p, const CommissionOptions& o) {
    using C = CommissionCommand;
    // Gives the message when the flag is set and the command is not among those listed, otherwise
    // nothing. For example, record with --csv gives "--csv goes with find only".
    const auto only = [&](const char* flag, std::initializer_list<C> commands,
                          const char* names) -> std::optional<QString> {
        if (p.isSet(flag) &&
            std::find(commands.begin(), commands.end(), o.command) == commands.end()) {
            return QStringLiteral("--%1 goes with %2 only").arg(QLatin1String(flag), names);
        }
        return std::nullopt;
    };
    // The whole list is worked out before the loop starts, and the first message in list order is
    // returned. A new option that suits only some commands needs its row here; one without a row
    // is accepted with every command.
    for (const auto& e :
         {only("ports", {C::Find}, "find"), only("all", {C::Find}, "find"),
          only("addresses", {C::Find}, "find"),
          only("json", {C::Find, C::ProfileSave, C::ProfileDiff, C::ProfileApply, C::Record},
               "find, profile and record"),
          only("csv", {C::Find}, "find"), only("each-port", {C::Find}, "find"),
          only("verify", {C::ProfileApply}, "profile apply"),
          only("repeat", {C::ProfileApply}, "profile apply"),
          only("allow-commands", {C::ProfileApply}, "profile apply"),
          only("record", {C::ProfileApply, C::Record}, "profile apply and record"),
          only("certificate", {C::ProfileApply, C::Record}, "profile apply and record"),
          only("lang", {C::ProfileApply, C::Record}, "profile apply and record"),
          only("customer", {C::ProfileSave, C::ProfileApply, C::Record},
               "profile save, profile apply and record"),
          only("site", {C::ProfileSave, C::ProfileApply, C::Record},
               "profile save, profile apply and record"),
          only("tag", {C::ProfileSave, C::ProfileApply, C::Record},
               "profile save, profile apply and record")}) {
        if (e) {
            return e;
        }
    }
    // Tied to --repeat and not to a command: the list above already keeps --repeat to profile
    // apply, so --count is kept there too.
    if (p.isSet("count") && !p.isSet("repeat")) {
        return QStringLiteral("--count goes with --repeat only");
    }
    return std::nullopt;
}

} // namespace

// Decides by the first word that is neither an option nor an option's value. In "kt26ctl -p COM3
// find" the -p is in kValued, so COM3 is skipped and find is the word.
bool IsCommissionCommand(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1Char('-'))) {
            if (kValued.contains(a)) {
                // Steps over the value. "--baud=9600" carries its value in the same argument and
                // is not in kValued, so nothing more is skipped. A valued option at the very end
                // just ends the loop.
                ++i;
            }
            continue;
        }
        return a == QLatin1String("find") || a == QLatin1String("profile") ||
               a == QLatin1String("record");
    }
    return false;
}

// Accepts both spellings, "--certificate m1.pdf" and "--certificate=m1.pdf". The file name is not
// checked here but in ParseCommissionLine().
bool WantsCertificate(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--certificate") || a.startsWith(QLatin1String("--certificate="))) {
            return true;
        }
    }
    return false;
}

// Expects a line that IsCommissionCommand() accepts. Options come back only when every check has
// passed; otherwise the result holds an exit code and the text to show.
CommissionParsed ParseCommissionLine(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    // Letters after a single dash are short options, so "-pCOM3" is -p with the value COM3; long
    // names need two dashes.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The defaults named in the help texts are not given to the parser. An option left out reads
    // as an empty value and not set, and the code below leaves the default in CommissionOptions or
    // fills one in.
    p.addOptions({
        {{"p", "port"}, "COM number (COM3) or device path.", "PORT"},
        {{"b", "baud"}, "PC-side rate in bit/s (default 9600).", "RATE"},
        {"parity", "none, odd or even (default none).", "PARITY"},
        {"stop", "1 or 2 stop bits (default 1).", "BITS"},
        {{"a", "address"}, "Station address 0-247 (default 1; 0 reaches any one module).", "N"},
        {"ports",
         "find: ports to search side by side: COM1,COM3, a file of them (a line may give the "
         "port's own -b, --parity, --stop), or all (default).",
         "LIST"},
        {"all", "find: go on after the first answer."},
        {"each-port", "find: the first module of every port (each port stops at its own)."},
        {"csv", "find: a table of the modules found, with a header line."},
        {"addresses", "find: sweep these station addresses, e.g. 1-247.", "RANGE"},
        {"verify", "apply: read each value back right after writing it."},
        {"allow-commands", "apply: let the profile ask for a reset or a restart."},
        {"record",
         "apply, record: the record file (default " + commission::DefaultRecordPath() + ").",
         "FILE"},
        {"certificate", "apply, record: also write a one-page PDF certificate.", "FILE.pdf"},
        {"lang",
         "apply, record: the certificate's language, zh or en (default: Chinese where "
         "LC_ALL, LC_MESSAGES or LANG starts with zh, else English).",
         "zh|en"},
        {"customer", "save, apply, record: the customer, over the profile's \"job\".", "TEXT"},
        {"site", "save, apply, record: the site, over the profile's \"job\".", "TEXT"},
        {"tag", "save, apply, record: the tag, over the profile's \"job\".", "TEXT"},
        {"repeat", "apply: then wait for the next module on the port, and again."},
        {"count", "apply --repeat: stop after N modules.", "N"},
        {"json", "find, profile, record: JSON, one object a line."},
        {{"v", "verbose"}, "Print every frame sent and received on standard error."},
    });
    const QCommandLineOption help = p.addHelpOption();
    p.addPositionalArgument("command", "find, profile save|diff|apply FILE, record",
                            "COMMAND [ARGS...]");
    // parse() reports an error by returning false, where process() would print it and end the
    // program. A bad option is therefore refused even when --help stands beside it.
    if (!p.parse(arguments)) {
        return refuse(p.errorText() + QStringLiteral(" (kt26ctl find --help lists the options)"));
    }
    if (p.isSet(help)) {
        return {std::nullopt, ExitCode::Ok, p.helpText()};
    }
    QStringList words = p.positionalArguments();
    CommissionOptions o;
    // takeFirst() must not be called on an empty list, hence the test. What stays in `words` are
    // the command's own arguments.
    const QString command = words.isEmpty() ? QString() : words.takeFirst();
    using C = CommissionCommand;
    if (command == QLatin1String("profile")) {
        const QString sub = words.isEmpty() ? QString() : words.takeFirst();
        if (sub == QLatin1String("save")) {
            o.command = C::ProfileSave;
        } else if (sub == QLatin1String("diff")) {
            o.command = C::ProfileDiff;
        } else if (sub == QLatin1String("apply")) {
            o.command = C::ProfileApply;
        } else {
            return refuse(
                QStringLiteral("profile %1: give save, diff or apply and a file").arg(sub));
        }
        // Exactly one file: none and two are both refused.
        if (words.size() != 1) {
            return refuse(QStringLiteral("profile %1: give one file").arg(sub));
        }
        o.file = words.takeFirst();
    } else {
        // Any word but profile and find ends up as record, which is right only because the line
        // was accepted by IsCommissionCommand() beforehand.
        o.command = command == QLatin1String("find") ? C::Find : C::Record;
        if (!words.isEmpty()) {
            return refuse(QStringLiteral("%1 takes no arguments, got \"%2\"")
                              .arg(command, words.join(QLatin1Char(' '))));
        }
    }
    // Set before the checks, since checkFind() falls back on it when --ports is not given.
    o.port = p.value("port");
    // Needs o.command, and runs before the values are looked at, so a flag that does not belong is
    // named as such and not for a bad value.
    if (auto e = checkBelongs(p, o)) {
        return refuse(*e);
    }
    if (auto e = checkLine(p, o)) {
        return refuse(*e);
    }
    if (o.command == C::Find) {
        if (auto e = checkFind(p, o)) {
            return refuse(*e);
        }
    } else if (o.port.isEmpty()) {
        // Only find can do without a port, as it can search them all.
        return refuse(QStringLiteral("no port: give -p COM3 (kt26ctl find tells where the module "
                                     "is)"));
    }
    o.verify = p.isSet("verify");
    o.allowCommands = p.isSet("allow-commands");
    o.repeat = p.isSet("repeat");
    o.json = p.isSet("json");
    o.verbose = p.isSet("verbose");
    o.certificate = p.value("certificate");
    // The ending is compared without regard to case, so M1.PDF passes. An empty value counts as no
    // certificate.
    if (!o.certificate.isEmpty() &&
        !o.certificate.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        return refuse(
            QStringLiteral("--certificate %1: give a file ending in .pdf").arg(o.certificate));
    }
    // The locale gives the language first, and --lang replaces it; a word that LanguageOfWord()
    // does not know is refused, not replaced by the locale's choice.
    o.language = commission::LanguageOfLocale();
    if (p.isSet("lang")) {
        const auto language = commission::LanguageOfWord(p.value("lang"));
        if (!language) {
            return refuse(QStringLiteral("--lang %1: give zh or en").arg(p.value("lang")));
        }
        o.language = *language;
    }
    o.job = {p.value("customer"), p.value("site"), p.value("tag")};
    o.recordPath = p.value("record");
    // Only the two commands that keep a record get the default path; for the others it stays
    // empty. An empty --record value also falls back to the default.
    if (o.recordPath.isEmpty() && (o.command == C::ProfileApply || o.command == C::Record)) {
        o.recordPath = commission::DefaultRecordPath();
    }
    if (p.isSet("count")) {
        bool ok = false;
        const int n = p.value("count").toInt(&ok);
        // Refuses "0", "-3", "2x" and a number too large for int, for which toInt() clears ok.
        // Without --count, o.count keeps its initial value.
        if (!ok || n < 1) {
            return refuse(
                QStringLiteral("--count %1: allowed a whole number from 1").arg(p.value("count")));
        }
        o.count = n;
    }
    // Tests the station after checkLine() has applied -a. The other commands, which do not write
    // to the module, may still use station 0.
    if (o.at.station == 0 && o.command == C::ProfileApply) {
        // A write to station 0 would reach every module on the line at once.
        return refuse(QStringLiteral("-a 0: an apply needs the module's own station address "
                                     "(kt26ctl find tells it)"));
    }
    return {std::move(o), ExitCode::Ok, {}};
}

} // namespace kt26::cli
