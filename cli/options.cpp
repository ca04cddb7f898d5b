// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include "commission/linesettings.h"
#include "protocol/sensoraliases.h"
#include "protocol/sensortable.h"

#include <QCommandLineParser>
#include <cmath>

namespace kt26::cli {

namespace {

const char* const kDescription = R"(Reads and sets a KT26 temperature transmitter module by name.

Commands:
  ports                      list the ports as COM numbers with their devices
  get [NAME...]              read values (all readable ones when no name is given)
  set NAME=VALUE...          write values; each is checked by its echo and read back
  restart                    restart the module (it takes its stored line settings)
  reset [--wait SECONDS]     reset the line settings to station 1, 9600 8N1; the module
                             takes it only in its first 2 s after power-up, so --wait
                             keeps trying that long while you switch it on
  watch [NAME...] [--interval S] [--count N] [--summary]
                             read the values again and again, a timestamped line each;
                             --summary adds each value's count, min, max, mean and
                             failures by kind at the end (on standard error)
  listen [--count N]         decode the frames the module sends by itself (auto-send)
  find, profile save|diff|apply FILE, record
                             commissioning: find a module, profiles, the record
                             (kt26ctl find --help)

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
  kt26ctl --ports plant.txt --json get temperature

Names:
)";

QString namesHelp() {
    QString out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        QString line = QStringLiteral("  %1").arg(
            QString::fromUtf8(e.name.data(), qsizetype(e.name.size())), -20);
        line += QString::fromUtf8(e.description.data(), qsizetype(e.description.size()));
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

QString readableNames() {
    QStringList names;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.readable()) {
            names << entryName(e);
        }
    }
    return names.join(QStringLiteral(", "));
}

QString settableNames() {
    QStringList names;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.writable && e.type != catalogue::Type::Command) {
            names << entryName(e);
        }
    }
    return names.join(QStringLiteral(", "));
}

Parsed usage(const QString& message) {
    return {std::nullopt, ExitCode::Usage, message};
}

std::optional<Command> commandOf(const QString& word) {
    static const std::array<std::pair<const char*, Command>, 7> kCommands{{
        {"ports", Command::Ports},
        {"get", Command::Get},
        {"set", Command::Set},
        {"restart", Command::Restart},
        {"reset", Command::Reset},
        {"watch", Command::Watch},
        {"listen", Command::Listen},
    }};
    for (const auto& [name, command] : kCommands) {
        if (word == QLatin1String(name)) {
            return command;
        }
    }
    return std::nullopt;
}

// A positive number of seconds, as "0.5" or "30".
std::optional<double> seconds(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? std::optional<double>(v) : std::nullopt;
}

struct Flags {
    QCommandLineOption port{{"p", "port"},
                            "COM number (COM3), device path, or network address: "
                            "tcp://HOST:PORT, rfc2217://HOST:PORT, "
                            "modbus-tcp://HOST:PORT[?unit=N].",
                            "PORT"};
    QCommandLineOption portsFile{"ports",
                                 "get, set, restart: run on every port or address in FILE (one a "
                                 "line, # comments, each maybe with its own -a, -b, --parity, "
                                 "--stop) side by side, one result line per port.",
                                 "FILE"};
    QCommandLineOption baud{{"b", "baud"}, "PC-side rate in bit/s (default 9600).", "RATE"};
    QCommandLineOption parity{"parity", "none, odd or even (default none).", "PARITY"};
    QCommandLineOption stop{"stop", "1 or 2 stop bits (default 1).", "BITS"};
    QCommandLineOption address{
        {"a", "address"}, "Station address 0-247; 0 reaches any one module (default 1).", "N"};
    QCommandLineOption timeout{
        "timeout", "Milliseconds to wait beyond the reply's wire time (default 300).", "MS"};
    QCommandLineOption retries{"retries",
                               "Tries after a failed one (default 1 for reads, 0 for "
                               "writes).",
                               "N"};
    QCommandLineOption json{"json", "One JSON object (one a line for watch and listen)."};
    QCommandLineOption csv{"csv", "Comma-separated values with a header line."};
    QCommandLineOption verbose{{"v", "verbose"},
                               "Print every frame sent and received, in hex with milliseconds, "
                               "on standard error."};
    QCommandLineOption wait{"wait", "reset: keep trying for this many seconds.", "SECONDS"};
    QCommandLineOption interval{"interval", "watch: seconds between readings (default 1).", "S"};
    QCommandLineOption count{"count", "watch, listen: stop after N readings or frames.", "N"};
    QCommandLineOption summary{"summary",
                               "watch: at the end (--count, Ctrl+C, a lost port), each value's "
                               "count, min, max, mean and failures by kind, on standard error."};
};

std::optional<QString> checkLine(const QCommandLineParser& p, const Flags& f, Options& o) {
    PortLine given;
    for (const auto& [flag, name] : {std::pair{&f.baud, "-b"}, std::pair{&f.parity, "--parity"},
                                     std::pair{&f.stop, "--stop"}, std::pair{&f.address, "-a"}}) {
        if (p.isSet(*flag)) {
            if (auto e = TakeLineFlag(QLatin1String(name), p.value(*flag), given)) {
                return e;
            }
        }
    }
    given.applyTo(o.line, o.station);
    if (p.isSet(f.timeout)) {
        bool ok = false;
        const int ms = p.value(f.timeout).toInt(&ok);
        if (!ok || ms < 1 || ms > 60000) {
            return QStringLiteral("--timeout %1: allowed 1 to 60000 ms").arg(p.value(f.timeout));
        }
        o.allowanceMs = ms;
    }
    if (p.isSet(f.retries)) {
        bool ok = false;
        const int n = p.value(f.retries).toInt(&ok);
        if (!ok || n < 0 || n > 10) {
            return QStringLiteral("--retries %1: allowed 0 to 10").arg(p.value(f.retries));
        }
        o.retries = n;
    }
    return std::nullopt;
}

// Flags that belong to one command only.
std::optional<QString> checkCommandFlags(const QCommandLineParser& p, const Flags& f, Options& o) {
    const auto only = [&](const QCommandLineOption& flag, std::initializer_list<Command> commands,
                          const char* names) -> std::optional<QString> {
        if (p.isSet(flag) &&
            std::find(commands.begin(), commands.end(), o.command) == commands.end()) {
            return QStringLiteral("--%1 goes with %2 only").arg(flag.names().last(), names);
        }
        return std::nullopt;
    };
    if (auto e = only(f.wait, {Command::Reset}, "reset")) {
        return e;
    }
    if (auto e = only(f.interval, {Command::Watch}, "watch")) {
        return e;
    }
    if (auto e = only(f.count, {Command::Watch, Command::Listen}, "watch and listen")) {
        return e;
    }
    if (auto e = only(f.summary, {Command::Watch}, "watch")) {
        return e;
    }
    o.summary = p.isSet(f.summary);
    if (p.isSet(f.wait)) {
        const auto s = seconds(p.value(f.wait));
        if (!s || *s > 3600) {
            return QStringLiteral("--wait %1: allowed more than 0 up to 3600 seconds")
                .arg(p.value(f.wait));
        }
        o.waitSeconds = *s;
    }
    if (p.isSet(f.interval)) {
        const auto s = seconds(p.value(f.interval));
        if (!s || *s < 0.05 || *s > 86400) {
            return QStringLiteral("--interval %1: allowed 0.05 to 86400 seconds")
                .arg(p.value(f.interval));
        }
        o.intervalSeconds = *s;
    }
    if (p.isSet(f.count)) {
        bool ok = false;
        const int n = p.value(f.count).toInt(&ok);
        if (!ok || n < 1) {
            return QStringLiteral("--count %1: allowed a whole number from 1")
                .arg(p.value(f.count));
        }
        o.count = n;
    }
    return std::nullopt;
}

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
    if (o.names.empty()) {
        for (const catalogue::Entry& e : catalogue::Entries()) {
            if (e.readable()) {
                o.names.push_back(&e);
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> checkAssignments(const QStringList& words, Options& o) {
    if (words.isEmpty()) {
        return QStringLiteral("set: give NAME=VALUE; settable names are %1").arg(settableNames());
    }
    for (const QString& word : words) {
        const auto at = word.indexOf(QLatin1Char('='));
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
        for (const Assignment& a : o.assignments) {
            if (a.entry == e) {
                return QStringLiteral("%1 is given twice").arg(name);
            }
        }
        const QString text = word.mid(at + 1);
        const catalogue::Parsed parsed = catalogue::ParseValue(*e, text.toStdString());
        if (!parsed.value) {
            return QString::fromStdString(parsed.error);
        }
        o.assignments.push_back({e, *parsed.value, text});
    }
    return std::nullopt;
}

// Lines of ports and addresses, each maybe with its own settings.
std::optional<QString> readPortsFile(const QString& path, bool portGiven, Options& o) {
    if (portGiven) {
        return QStringLiteral("-p and --ports together: give one port, or a file of them");
    }
    const bool oneShot =
        o.command == Command::Get || o.command == Command::Set || o.command == Command::Restart;
    if (!oneShot) {
        return QStringLiteral("--ports goes with get, set and restart only");
    }
    if (o.format == Format::Csv) {
        return QStringLiteral("--ports prints one line per port: use the table or --json");
    }
    PortsFile file = ReadPortsFile(path);
    if (!file.error.isEmpty()) {
        return file.error;
    }
    for (const PortLine& line : file.ports) {
        o.ports.append(line.port);
    }
    o.portLines = std::move(file.ports);
    return std::nullopt;
}

} // namespace

Options ForPort(const Options& all, qsizetype index) {
    Options one = all;
    one.ports.clear();
    one.portLines.clear();
    one.port = all.ports.at(index);
    if (index < qsizetype(all.portLines.size())) {
        all.portLines[std::size_t(index)].applyTo(one.line, one.station);
    }
    return one;
}

Parsed ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription) + namesHelp());
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const Flags f;
    p.addOptions({f.port, f.portsFile, f.baud, f.parity, f.stop, f.address, f.timeout, f.retries,
                  f.json, f.csv, f.verbose, f.wait, f.interval, f.count, f.summary});
    const QCommandLineOption help = p.addHelpOption();
    // -v is --verbose here, so the version has its long name only.
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Displays version information."));
    p.addOption(version);
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("See the commands above."),
                            QStringLiteral("COMMAND [ARGS...]"));
    if (!p.parse(arguments)) {
        return usage(p.errorText() + QStringLiteral(" (kt26ctl --help lists the options)"));
    }
    if (p.isSet(help)) {
        return {std::nullopt, ExitCode::Ok, p.helpText()};
    }
    if (p.isSet(version)) {
        return {std::nullopt, ExitCode::Ok,
                QStringLiteral("kt26ctl ") + QCoreApplication::applicationVersion() +
                    QLatin1Char('\n')};
    }
    QStringList words = p.positionalArguments();
    if (words.isEmpty()) {
        return usage(QStringLiteral("no command: give one of ports, get, set, restart, reset, "
                                    "watch, listen (kt26ctl --help)"));
    }
    Options o;
    const auto command = commandOf(words.front());
    if (!command) {
        return usage(QStringLiteral("%1: not a command; allowed ports, get, set, restart, reset, "
                                    "watch, listen")
                         .arg(words.front()));
    }
    o.command = *command;
    const QString commandWord = words.takeFirst();
    if (p.isSet(f.json) && p.isSet(f.csv)) {
        return usage(QStringLiteral("--json and --csv together: choose one"));
    }
    o.format = p.isSet(f.json) ? Format::Json : (p.isSet(f.csv) ? Format::Csv : Format::Table);
    o.verbose = p.isSet(f.verbose);
    if (auto e = checkLine(p, f, o)) {
        return usage(*e);
    }
    if (auto e = checkCommandFlags(p, f, o)) {
        return usage(*e);
    }
    o.port = p.value(f.port);
    const bool takesNames = o.command == Command::Get || o.command == Command::Watch;
    if (!takesNames && o.command != Command::Set && !words.isEmpty()) {
        return usage(QStringLiteral("%1 takes no arguments, got \"%2\"")
                         .arg(commandWord, words.join(QLatin1Char(' '))));
    }
    if (takesNames) {
        if (auto e = checkNames(words, o)) {
            return usage(*e);
        }
    }
    if (o.command == Command::Set) {
        if (auto e = checkAssignments(words, o)) {
            return usage(*e);
        }
    }
    if (p.isSet(f.portsFile)) {
        if (auto e = readPortsFile(p.value(f.portsFile), p.isSet(f.port), o)) {
            return usage(*e);
        }
    }
    if (o.command != Command::Ports && o.port.isEmpty() && o.ports.isEmpty()) {
        return usage(QStringLiteral("no port: give -p COM3 or -p /dev/ttyUSB0 (kt26ctl ports "
                                    "lists them)"));
    }
    return {std::move(o), ExitCode::Ok, {}};
}

} // namespace kt26::cli
