// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include "cli/subcommands.h"
#include "commission/linesettings.h"
#include "commission/record.h"
#include "protocol/sensoraliases.h"
#include "protocol/sensortable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <limits>

namespace kt26::cli {

namespace {

// Turns the words typed after kt26ctl into one Options, or into an exit code with a message or
// help text. ParseCommandLine() has QCommandLineParser split the words, answers help and version,
// finds the subcommand and then runs the checks. The checks fill one shared Options and stop at
// the first thing refused, returning the line to print. Their order matters: the format, command
// and line settings are stored first, because the later checks on the ports file and on
// commissioning read them. The help pages join the fixed texts below to lists built from the
// tables of subcommands, catalogue entries and sensor types.
const char* const kValuesHead = R"(Reads and sets a KT26 temperature transmitter module by name.

)";

// The text ends on the heading "Names:" because helpText() appends namesHelp() directly after it.
// Anything added at the end here would come between that heading and its list.
const char* const kValuesTail = R"(
Exit codes:
  0  success
  1  usage: an unknown name, a bad value, a name that cannot be a port, conflicting flags
  2  the port could not be opened or is not there now (not listed, or its device or link
     target gone); the reason and what to do are printed
  3  no reply, or no whole reply with a good CRC from the station asked
  4  the module answered with an exception
  5  a value read back differs from the value written

Examples:
  kt26ctl ports
  kt26ctl -p COM3 get temperature sensor_type
  kt26ctl -p /dev/ttyUSB0 -b 19200 --json get
  kt26ctl -p COM3 set sensor_type=+4~+20MA lower_limit=0 upper_limit=100
  kt26ctl -p COM3 reset --wait 30
  kt26ctl -p COM3 watch temperature --interval 0.5
  kt26ctl -p rfc2217://10.0.0.7:2217 -b 19200 get temperature
  kt26ctl -p /dev/ttyUSB0 --echo auto get          (a two-wire adapter that echoes)
  kt26ctl --ports plant.txt --json get temperature

Names:
)";

const char* const kCommissioningHead =
    R"(Commissioning: find a module, save, compare and apply profiles, keep a record.

)";

// These are the exit numbers of the values page, worded for profiles: 5 also stands for a diff
// that found a difference. The numbers have to agree with ExitCode.
const char* const kCommissioningTail = R"(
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

// Built from the catalogue, so a new entry appears in the help without an edit here. The negative
// width in arg() pads on the right: a name fills 20 columns, and a longer one is not cut but
// pushes its description along.
QString namesHelp() {
    QString out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        QString line = QStringLiteral("  %1").arg(
            QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), -20);
        // Name and description are passed with their length, so neither has to end in a zero byte.
        line += QString::fromUtf8(e.description.data(), qsizetype(e.description.size()));
        // A command has no value to read or set, so it gets its description without the bracket.
        // An entry that is both readable and writable ends in "(read; set: ...)".
        if (e.type != catalogue::Type::Command) {
            QStringList how;
            if (e.readable()) {
                how << QStringLiteral("read");
            }
            if (e.writable) {
                const std::string allowed = catalogue::AllowedText(e);
                how << QStringLiteral("set: ") + QString::fromStdString(allowed);
            }
            line += QStringLiteral(" (") + how.join(QStringLiteral("; ")) + QLatin1Char(')');
        }
        out += line + QLatin1Char('\n');
    }
    out += QStringLiteral("\nsensor_type also takes these, in any case:\n");
    // For each sensor type the whole alias table is scanned, so the aliases are grouped by type
    // however that table is ordered. A type without aliases gets no line.
    for (const SensorType& t : kSensorTypes) {
        QStringList aliases;
        for (const SensorAlias& a : SensorAliases()) {
            if (a.type == t.text) {
                aliases << QString::fromUtf8(a.alias.data(), qsizetype(a.alias.size()));
            }
        }
        if (!aliases.isEmpty()) {
            out += QStringLiteral("  %1").arg(
                       QString::fromUtf8(t.text.data(), qsizetype(t.text.size())), -12) +
                   aliases.join(QStringLiteral(", ")) + QLatin1Char('\n');
        }
    }
    return out;
}

QString entryName(const catalogue::Entry& e) {
    return QString::fromUtf8(e.name.data(), qsizetype(e.name.size()));
}

// The filter is the test checkNames() applies, so the message of a refused name offers only names
// that would be accepted. Change the two together.
QString readableNames() {
    QStringList names;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.readable()) {
            names << entryName(e);
        }
    }
    return names.join(QStringLiteral(", "));
}

// The same condition as in checkAssignments(), so that the names offered after a refusal are ones
// it takes. Commands are left out even where they are marked writable.
QString settableNames() {
    QStringList names;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.writable && e.type != catalogue::Type::Command) {
            names << entryName(e);
        }
    }
    return names.join(QStringLiteral(", "));
}

// Leaves the options empty, which is how main() knows to print the message and exit instead of
// running a command.
Parsed usage(const QString& message) {
    return {std::nullopt, ExitCode::Usage, message};
}

// A positive number of seconds, as "0.5" or "30".
std::optional<double> seconds(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? std::optional<double>(v) : std::nullopt;
}

// Both limits are included. toInt() fails on "1.5", on letters and on a number too large for int,
// so these give an empty result just as a number outside the limits does, and the caller needs one
// message for all of them.
std::optional<int> whole(const QString& text, int least, int most) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= least && n <= most ? std::optional<int>(n) : std::nullopt;
}

// Every option of every command, in the order --help lists them; the line's come from
// LineFlags(), after -p and --ports.
std::vector<QCommandLineOption> allOptions() {
    // Where an option has two names the long one stands last. checkBelongs() takes names().back()
    // as the option's name for its lookups and its message, so swapping the pair would break both.
    std::vector<QCommandLineOption> out{
        {{"p", "port"},
         "COM number (COM3), device path, or network address: tcp://HOST:PORT, "
         "rfc2217://HOST:PORT, modbus-tcp://HOST:PORT[?unit=N].",
         "PORT"},
        {"ports",
         "get, set, restart: run on every port or address in FILE (one a line, # comments, each "
         "maybe with its own -a, -b, --parity, --stop, --echo, --rs485) side by side, one result "
         "line per "
         "port. "
         "find: the ports to search side by side: COM1,COM3, such a file, or all (default).",
         "FILE"},
    };
    for (const LineFlag& f : LineFlags()) {
        out.emplace_back(f.names, f.description, f.valueName);
    }
    const std::vector<QCommandLineOption> rest{
        {"timeout", "Milliseconds to wait beyond the reply's wire time (default 300).", "MS"},
        {"retries", "Tries after a failed one (default 1 for reads, 0 for writes).", "N"},
        {"json", "One JSON object (one a line for watch, listen, find and apply --repeat)."},
        {"csv", "Comma-separated values with a header line (find: a table of the modules found)."},
        {{"v", "verbose"},
         "Print every frame sent and received, in hex with milliseconds, on standard error."},
        {"wait", "reset: keep trying for this many seconds.", "SECONDS"},
        {"interval", "watch: seconds between readings (default 1).", "S"},
        {"count",
         "watch, listen: stop after N readings or frames; apply --repeat: after N modules.", "N"},
        {"summary", "watch: at the end (--count, Ctrl+C, a lost port), each value's count, min, "
                    "max, mean and failures by kind, on standard error."},
        {"all", "find: go on after the first answer."},
        {"each-port", "find: the first module of every port (each port stops at its own)."},
        {"addresses", "find: sweep these station addresses, e.g. 1-247.", "RANGE"},
        {"verify", "apply: read each value back right after writing it."},
        {"allow-commands", "apply: let the profile ask for a reset or a restart."},
        {"record",
         "apply, record: the record file (default " + commission::DefaultRecordPath() + ").",
         "FILE"},
        {"certificate", "apply, record: also write a one-page PDF certificate.", "FILE.pdf"},
        {"lang",
         "apply, record: the certificate's language, zh or en (default: Chinese where LC_ALL, "
         "LC_MESSAGES or LANG starts with zh, else English).",
         "zh|en"},
        {"customer", "save, apply, record: the customer, over the profile's \"job\".", "TEXT"},
        {"site", "save, apply, record: the site, over the profile's \"job\".", "TEXT"},
        {"tag", "save, apply, record: the tag, over the profile's \"job\".", "TEXT"},
        {"repeat", "apply: then wait for the next module on the port, and again."},
    };
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The options every command takes; the others belong to the commands that list them.
bool shared(const QString& name) {
    // Built once, at the first call. The line flags go in by their long names, so a flag added to
    // LineFlags() is at once accepted by every command. "ports" is left out on purpose of the
    // lookup: it belongs to the commands that list it.
    static const QStringList kShared = [] {
        QStringList names{"port", "json", "verbose", "help", "version"};
        for (const LineFlag& f : LineFlags()) {
            names << f.names.back();
        }
        return names;
    }();
    return kShared.contains(name);
}

// Only the description is composed here; the parser adds the usage line and the list of options
// itself. The options and the positional argument must therefore be registered on p before this is
// called. The catalogue's names go on the values page only.
QString helpText(QCommandLineParser& p, HelpPage page) {
    p.setApplicationDescription(page == HelpPage::Values
                                    ? QString::fromUtf8(kValuesHead) + CommandsHelp(page) +
                                          QString::fromUtf8(kValuesTail) + namesHelp()
                                    : QString::fromUtf8(kCommissioningHead) + CommandsHelp(page) +
                                          QString::fromUtf8(kCommissioningTail));
    return p.helpText();
}

QString commandNames() {
    QStringList names;
    for (const Subcommand& s : Subcommands()) {
        // Only the first word counts, so subcommands that share it, as the profile ones do, are
        // listed once.
        const QString first = s.name.section(QLatin1Char(' '), 0, 0);
        if (!names.contains(first)) {
            names << first;
        }
    }
    return names.join(QStringLiteral(", "));
}

// The shared line options, for every command.
std::optional<QString> checkLine(const QCommandLineParser& p, Options& o) {
    // The flags are gathered in a PortLine, the type that also holds one line of a ports file, so
    // both sources are laid over the settings by the same applyTo(). An error returns before
    // anything in o has changed.
    PortLine given;
    for (const LineFlag& f : LineFlags()) {
        if (p.isSet(f.names.back())) {
            if (auto e = f.take(f.shown(), p.value(f.names.back()), given)) {
                return e;
            }
        }
    }
    given.applyTo(o.line, o.station);
    given.applyTo(o.adapter);
    // Kept apart because o.line cannot tell it: a rate typed with the default's value looks the
    // same there as one not given.
    o.lineGiven = given.lineGiven();
    return std::nullopt;
}

// An option set for a command that does not take it.
std::optional<QString> checkBelongs(const QCommandLineParser& p, const Subcommand& s,
                                    const std::vector<QCommandLineOption>& options) {
    // Goes through the options in the order of allOptions(), not as typed. With two misplaced
    // options the message names the one that is listed first there.
    for (const QCommandLineOption& option : options) {
        const QString name = option.names().back();
        if (p.isSet(name) && !shared(name) && !s.options.contains(name)) {
            return QStringLiteral("--%1 goes with %2 only").arg(name, CommandsTaking(name));
        }
    }
    // For an apply, --count limits the modules handled by --repeat, so without --repeat there is
    // nothing to count. The loop above cannot see this, as both options belong to the command.
    if (s.command == Command::ProfileApply && p.isSet("count") && !p.isSet("repeat")) {
        return QStringLiteral("--count goes with --repeat only");
    }
    return std::nullopt;
}

// The values of the options that are not the line's.
std::optional<QString> checkValues(const QCommandLineParser& p, Options& o) {
    // An option that is not set leaves the default in Options alone. For --retries that default is
    // empty, which is not the same as 0: empty lets reads and writes keep their different
    // defaults.
    if (p.isSet("timeout")) {
        const auto ms = whole(p.value("timeout"), 1, 60000);
        if (!ms) {
            return QStringLiteral("--timeout %1: allowed 1 to 60000 ms").arg(p.value("timeout"));
        }
        o.allowanceMs = *ms;
    }
    if (p.isSet("retries")) {
        // Stored before it is tested: with the option set, an empty result can only mean a refused
        // text. On that path o is dropped by the caller, so the emptied field does no harm.
        o.retries = whole(p.value("retries"), 0, 10);
        if (!o.retries) {
            return QStringLiteral("--retries %1: allowed 0 to 10").arg(p.value("retries"));
        }
    }
    if (p.isSet("wait")) {
        const auto s = seconds(p.value("wait"));
        // seconds() has already refused 0, negative and non-finite values, so only the upper limit
        // is left: 0.5 and 3600 pass, 3601 does not. The test for an empty result has to stand
        // first, as *s needs a value.
        if (!s || *s > 3600) {
            return QStringLiteral("--wait %1: allowed more than 0 up to 3600 seconds")
                .arg(p.value("wait"));
        }
        o.waitSeconds = *s;
    }
    if (p.isSet("interval")) {
        const auto s = seconds(p.value("interval"));
        // Both limits are allowed: 0.05 passes and 0.04 is refused, though seconds() accepts it as
        // positive. The upper limit is one day.
        if (!s || *s < 0.05 || *s > 86400) {
            return QStringLiteral("--interval %1: allowed 0.05 to 86400 seconds")
                .arg(p.value("interval"));
        }
        o.intervalSeconds = *s;
    }
    if (p.isSet("count")) {
        // The upper limit is simply the largest int. A longer number already fails in toInt() and
        // gets the same message.
        o.count = whole(p.value("count"), 1, std::numeric_limits<int>::max());
        if (!o.count) {
            return QStringLiteral("--count %1: allowed a whole number from 1")
                .arg(p.value("count"));
        }
    }
    o.summary = p.isSet("summary");
    return std::nullopt;
}

// Resolves the names for get and watch to catalogue entries, in the order typed. A name given
// twice is kept twice. One unknown or unreadable name refuses the whole command.
std::optional<QString> checkNames(const QStringList& words, Options& o) {
    for (const QString& word : words) {
        const catalogue::Entry* e = catalogue::Find(word.toStdString());
        if (e == nullptr || !e->readable()) {
            return QStringLiteral("%1: %2; readable names are %3")
                .arg(word,
                     e == nullptr ? QStringLiteral("no such value")
                                  : QStringLiteral("cannot be read"),
                     readableNames());
        }
        o.names.push_back(e);
    }
    // No names means all readable ones, in catalogue order. The loop variable must stay a
    // reference: its address is stored, and the address of a copy would dangle once the loop moves
    // on.
    if (o.names.empty()) {
        for (const catalogue::Entry& e : catalogue::Entries()) {
            if (e.readable()) {
                o.names.push_back(&e);
            }
        }
    }
    return std::nullopt;
}

// Turns each NAME=VALUE into an entry with its 16-bit value, keeping the order typed. All words
// are parsed before the command runs, so a mistake in the last one also stops the first from being
// written.
std::optional<QString> checkAssignments(const QStringList& words, Options& o) {
    // Unlike get, where no names means all of them, a set without words has no sensible default
    // and is refused.
    if (words.isEmpty()) {
        return QStringLiteral("set: give NAME=VALUE; settable names are %1").arg(settableNames());
    }
    for (const QString& word : words) {
        const auto at = word.indexOf(QLatin1Char('='));
        // Covers both a missing sign (-1) and a missing name (0, as in "=5"). The first sign
        // splits: in "sensor_type=+4~+20MA" it is at 11, so the name is the 11 characters before
        // it and the value "+4~+20MA" starts at 12.
        if (at <= 0) {
            return QStringLiteral("set %1: write NAME=VALUE, e.g. offset=-0.5").arg(word);
        }
        const QString name = word.left(at);
        const catalogue::Entry* e = catalogue::Find(name.toStdString());
        if (e == nullptr || !e->writable || e->type == catalogue::Type::Command) {
            return QStringLiteral("%1: %2; settable names are %3")
                .arg(name,
                     e == nullptr ? QStringLiteral("no such value")
                                  : QStringLiteral("cannot be set"),
                     settableNames());
        }
        // Compares the entries and not the typed names, so two spellings that Find() takes to the
        // same entry also count as given twice.
        for (const Assignment& a : o.assignments) {
            if (a.entry == e) {
                return QStringLiteral("%1 is given twice").arg(name);
            }
        }
        // May be empty, as in "offset="; whether that is a value is left to ParseValue(), whose
        // own error text is passed on.
        const QString text = word.mid(at + 1);
        const catalogue::Parsed parsed = catalogue::ParseValue(*e, text.toStdString());
        if (!parsed.value) {
            return QString::fromStdString(parsed.error);
        }
        // The typed text is kept beside the parsed value because SetText() shows it for
        // assignments that were not sent.
        o.assignments.push_back({e, *parsed.value, text});
    }
    return std::nullopt;
}
// --ports FILE for get, set and restart: lines of ports and addresses, each maybe with its own
// settings.
std::optional<QString> takePortsFile(const QString& path, bool portGiven, Options& o) {
    if (portGiven) {
        return QStringLiteral("-p and --ports together: give one port, or a file of them");
    }
    // Needs o.format, which ParseCommandLine() sets before it calls this.
    if (o.format == Format::Csv) {
        return QStringLiteral("--ports prints one line per port: use the table or --json");
    }
    PortsFile file = ReadPortsFile(path);
    if (!file.error.isEmpty()) {
        return file.error;
    }
    // ports and portLines stay in step: the same index means the same line of the file, and
    // ForPort() relies on that. The file's list is moved away only after this loop has read it.
    for (const PortLine& line : file.ports) {
        o.ports.append(line.port);
    }
    o.portLines = std::move(file.ports);
    return std::nullopt;
}

// Settles where find searches. --ports is looked at first, then -p, and with neither all ports are
// searched, so find never fails for want of a port.
std::optional<QString> checkFind(const QCommandLineParser& p, Options& o) {
    o.all = p.isSet("all");
    o.eachPort = p.isSet("each-port");
    if (o.all && o.eachPort) {
        return QStringLiteral("--all and --each-port together: --all already goes through every "
                              "port");
    }
    if (p.isSet("ports")) {
        const QString v = p.value("ports");
        // The word is tested before the file system, so "all" means all ports even where a file
        // has that name; such a file can be given as "./all".
        if (v.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            o.allPorts = true;
        } else if (QFileInfo(v).isFile()) {
            // A file of ports, one a line, as get and set take it.
            PortsFile file = ReadPortsFile(v);
            if (!file.error.isEmpty()) {
                return file.error;
            }
            for (const PortLine& line : file.ports) {
                o.ports << line.port;
            }
            o.portLines = std::move(file.ports);
        } else {
            // What is neither "all" nor an existing file is read as a list. Empty parts are
            // dropped: "COM1,,COM3" gives two ports, while "," gives none and is refused.
            // portLines stays empty here, since only a file carries settings per port.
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
        // One number or two joined by a dash. "1-32" gives 1 and 32; "5" has no second group, so
        // last becomes 5 too. "0-5" and "32-1" match the pattern and are refused by the limits
        // below. Digits too long for int turn into 0 in toInt(), which the same limits refuse.
        static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
        const auto m = range.match(p.value("addresses"));
        const int first = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int last = m.hasMatch() && m.hasCaptured(2) ? m.captured(2).toInt() : first;
        if (!m.hasMatch() || first < 1 || last > 247 || first > last) {
            return QStringLiteral("--addresses %1: give a range within 1-247, e.g. 1-32")
                .arg(p.value("addresses"));
        }
        o.addresses = std::pair{first, last};
    }
    return std::nullopt;
}

// What the commands of a profile and the record take beyond the line.
std::optional<QString> checkCommissioning(const QCommandLineParser& p, Options& o) {
    // Runs for every command except find, which has returned by then. Where a command does not
    // take these options, checkBelongs() has already refused them, so the flags read as false and
    // the values as empty.
    o.verify = p.isSet("verify");
    o.allowCommands = p.isSet("allow-commands");
    o.repeat = p.isSet("repeat");
    o.certificate = p.value("certificate");
    if (!o.certificate.isEmpty() &&
        !o.certificate.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        return QStringLiteral("--certificate %1: give a file ending in .pdf").arg(o.certificate);
    }
    // The locale decides first and --lang then replaces it, so the language is set even when no
    // option is given.
    o.language = commission::LanguageOfLocale();
    if (p.isSet("lang")) {
        const auto language = commission::LanguageOfWord(p.value("lang"));
        if (!language) {
            return QStringLiteral("--lang %1: give zh or en").arg(p.value("lang"));
        }
        o.language = *language;
    }
    // Filled by position: customer, site, tag must stay in the order of Job's fields. What is not
    // given stays empty.
    o.job = {p.value("customer"), p.value("site"), p.value("tag")};
    o.recordPath = p.value("record");
    // An empty --record value counts as not given, so apply and record still get a path.
    if (o.recordPath.isEmpty() &&
        (o.command == Command::ProfileApply || o.command == Command::Record)) {
        o.recordPath = commission::DefaultRecordPath();
    }
    // The station is 1 unless checkLine() has applied a given -a, so an apply without -a passes.
    // checkLine() must have run before this.
    if (o.station == 0 && o.command == Command::ProfileApply) {
        // A write to station 0 would reach every module on the line at once.
        return QStringLiteral("-a 0: an apply needs the module's own station address "
                              "(kt26ctl find tells it)");
    }
    return std::nullopt;
}

// The words after the command: names, assignments, a profile, or none.
std::optional<QString> checkWords(const Subcommand& s, const QStringList& words, Options& o) {
    switch (s.command) {
    case Command::Get:
    case Command::Watch:
        return checkNames(words, o);
    case Command::Set:
        return checkAssignments(words, o);
    case Command::ProfileSave:
    case Command::ProfileDiff:
    case Command::ProfileApply:
        // Refuses no file as well as several. Only the name is stored here; the profile is not
        // opened yet.
        if (words.size() != 1) {
            return QStringLiteral("%1: give one file").arg(s.name);
        }
        o.file = words.front();
        return std::nullopt;
    default:
        // A stray word is refused and not ignored, so "kt26ctl restart COM3" stops here instead of
        // running as if the port had been taken from it.
        if (!words.isEmpty()) {
            return QStringLiteral("%1 takes no arguments, got \"%2\"")
                .arg(s.name, words.join(QLatin1Char(' ')));
        }
        return std::nullopt;
    }
}

} // namespace

ExitCode Worse(ExitCode a, ExitCode b) {
    // Ranks are spelled out so that the order does not hang on the exit numbers. On equal rank a
    // is kept, and Ok ranks lowest, so results can be folded one after another starting from Ok.
    // The switch has no default, which lets a compiler warn when a code is added without a rank.
    const auto rank = [](ExitCode c) {
        switch (c) {
        case ExitCode::Ok:
            return 0;
        case ExitCode::Usage:
            return 1;
        case ExitCode::PortNotOpened:
            return 2;
        case ExitCode::NoReply:
            return 3;
        case ExitCode::Exception:
            return 4;
        case ExitCode::VerifyMismatch:
            return 5;
        case ExitCode::Interrupted: // the fan-out's runs are never interrupted one by one
            return 6;
        }
        return 0;
    };
    return rank(b) > rank(a) ? b : a;
}

// Index must lie within all.ports. The lists are cleared in the copy, so the result describes a
// run on one port.
Options ForPort(const Options& all, qsizetype index) {
    Options one = all;
    one.ports.clear();
    one.portLines.clear();
    one.port = all.ports.at(index);
    // portLines is empty when the ports came as a comma list, hence the test. With -b 19200 on the
    // command line and a file line giving only -a 5, the port runs at 19200 with station 5.
    if (index < qsizetype(all.portLines.size())) {
        all.portLines[std::size_t(index)].applyTo(one.line, one.station);
        all.portLines[std::size_t(index)].applyTo(one.adapter);
    }
    return one;
}

bool WantsCertificate(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // The value may follow as the next word or after an equals sign. QCommandLineParser
        // accepts no shortened long options, so these two spellings are enough.
        if (a == "--certificate" || a.startsWith("--certificate=")) {
            return true;
        }
    }
    return false;
}

// The first refusal wins, and on every early return the options stay empty. Only the two returns
// at the end of a path, for find and for the other commands, hand out options.
Parsed ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser p;
    // Lets a value stand directly behind its short option: "-pCOM3" is -p with COM3, not a long
    // option named pCOM3.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const std::vector<QCommandLineOption> options = allOptions();
    for (const QCommandLineOption& option : options) {
        p.addOption(option);
    }
    // Help and version are added to the parser but not to the vector above, so checkBelongs() does
    // not look at them.
    const QCommandLineOption help = p.addHelpOption();
    // -v is --verbose here, so the version has its long name only.
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Displays version information."));
    p.addOption(version);
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("See the commands above."),
                            QStringLiteral("COMMAND [ARGS...]"));
    // parse() reports an error and returns, where process() would print and end the program
    // itself, bypassing the exit codes used here.
    if (!p.parse(arguments)) {
        return usage(p.errorText() + QStringLiteral(" (kt26ctl --help lists the options)"));
    }
    QStringList words = p.positionalArguments();
    qsizetype taken = 0;
    const Subcommand* s = SubcommandAt(words, &taken);
    // Comes before the tests of the command, so --help works with no command, with an unknown one
    // and beside a bad value. An option the parser does not know has already been refused above.
    if (p.isSet(help)) {
        // "kt26ctl profile --help" is the page of profile save, diff and apply.
        HelpPage page = HelpPage::Values;
        // Compares only the first word, so "profile" alone finds its page although it is no
        // complete command. Of several matches the last one's page is used; with no match the
        // values page stays.
        for (const Subcommand& one : Subcommands()) {
            if (!words.isEmpty() && one.name.section(QLatin1Char(' '), 0, 0) == words.front()) {
                page = one.page;
            }
        }
        return {std::nullopt, ExitCode::Ok, helpText(p, page)};
    }
    if (p.isSet(version)) {
        return {std::nullopt, ExitCode::Ok,
                QStringLiteral("kt26ctl ") + QCoreApplication::applicationVersion() +
                    QLatin1Char('\n')};
    }
    if (words.isEmpty()) {
        return usage(
            QStringLiteral("no command: give one of %1 (kt26ctl --help)").arg(commandNames()));
    }
    if (s == nullptr) {
        if (words.front() == QLatin1String("profile")) {
            // value(1) gives an empty string when "profile" stands alone, where indexing would go
            // past the end of the list.
            return usage(QStringLiteral("profile %1: give save, diff or apply and a file")
                             .arg(words.value(1)));
        }
        return usage(
            QStringLiteral("%1: not a command; allowed %2").arg(words.front(), commandNames()));
    }
    // Drops the words that make up the command: "profile apply site.json" loses two, and
    // checkWords() then sees only the file.
    words.remove(0, taken);
    Options o;
    o.command = s->command;
    o.port = p.value("port");
    if (p.isSet("json") && p.isSet("csv")) {
        return usage(QStringLiteral("--json and --csv together: choose one"));
    }
    o.format = p.isSet("json") ? Format::Json : (p.isSet("csv") ? Format::Csv : Format::Table);
    o.verbose = p.isSet("verbose");
    // The order decides which message the user gets: an option of another command is reported as
    // misplaced before its value is looked at. The loop stops at the first message, so a later
    // check can build on what the earlier ones stored.
    for (const auto& check : std::initializer_list<std::function<std::optional<QString>()>>{
             [&] { return checkBelongs(p, *s, options); },
             [&] { return checkLine(p, o); },
             [&] { return checkValues(p, o); },
             [&] { return checkWords(*s, words, o); },
         }) {
        if (auto e = check()) {
            return usage(*e);
        }
    }
    // Find leaves here because --ports has a wider meaning for it and a missing port is no
    // mistake.
    if (o.command == Command::Find) {
        if (auto e = checkFind(p, o)) {
            return usage(*e);
        }
        return {std::move(o), ExitCode::Ok, {}};
    }
    if (p.isSet("ports")) {
        if (auto e = takePortsFile(p.value("ports"), p.isSet("port"), o)) {
            return usage(*e);
        }
    }
    if (auto e = checkCommissioning(p, o)) {
        return usage(*e);
    }
    // The list of ports needs no port. For the other commands a port from -p or at least one from
    // the ports file is required, so this has to come after takePortsFile().
    if (o.command != Command::Ports && o.port.isEmpty() && o.ports.isEmpty()) {
        return usage(QStringLiteral("no port: give -p COM3 or -p /dev/ttyUSB0 (kt26ctl ports "
                                    "lists them; kt26ctl find tells where the module is)"));
    }
    return {std::move(o), ExitCode::Ok, {}};
}

} // namespace kt26::cli
