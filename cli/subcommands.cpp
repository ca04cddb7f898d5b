// SPDX-License-Identifier: MIT
#include "cli/subcommands.h"

#include "cli/commissionrun.h"
#include "cli/fanout.h"
#include "cli/session.h"

#include <QCoreApplication>
#include <QTimer>

namespace kt26::cli {

namespace {

// get, set, restart and the other commands that read or write the module's values: one
// session, or one per port of a --ports file side by side.
int runValues(const Options& options) {
    // Options reach both branches unchanged; a non-empty ports value alone picks the fan-out, so
    // one without it runs as a single session.
    if (!options.ports.isEmpty()) {
        Fanout fanout(options);
        // The zero timer holds start() back until exec() is running: a run that finished before
        // then would ask a loop that has not begun to quit, and exec() would wait on. With the
        // fanout as context, the call is dropped if the object goes first.
        QTimer::singleShot(0, &fanout, [&fanout] { fanout.start(); });
        return QCoreApplication::exec();
    }
    Session session(options);
    QTimer::singleShot(0, &session, [&session] { session.start(); });
    // The session lives on this stack frame, which is sound because exec() returns only once the
    // loop has ended; the loop's exit code becomes the command's.
    return QCoreApplication::exec();
}

// What every command that reads or writes values takes.
const QStringList kValueOptions{"csv", "timeout", "retries"};

// Puts the shared value options before the command's own: with({"wait"}) gives csv, timeout,
// retries, wait.
QStringList with(QStringList own) {
    return kValueOptions + own;
}

} // namespace

// The row order matters to callers: help prints the commands in it, CommandsTaking names them in
// it, and SubcommandAt returns the first row that matches.
const std::vector<Subcommand>& Subcommands() {
    using C = Command;
    using P = HelpPage;
    // Built on the first call and kept until the program ends, so pointers and references to its
    // rows stay valid. It reads kValueOptions, so no static initialiser in another file may call
    // this function.
    static const std::vector<Subcommand> kTable{
        {C::Ports, "ports", "ports", "list the ports as COM numbers with their devices",
         kValueOptions, P::Values, runValues},
        {C::Get, "get", "get [NAME...]", "read values (all readable ones when no name is given)",
         with({"ports"}), P::Values, runValues},
        {C::Set, "set", "set NAME=VALUE...",
         "write values; each is checked by its echo and read back", with({"ports"}), P::Values,
         runValues},
        {C::Restart, "restart", "restart", "restart the module (it takes its stored line settings)",
         with({"ports"}), P::Values, runValues},
        {C::Reset, "reset", "reset [--wait SECONDS]",
         "reset the line settings to station 1, 9600 8N1; the module\n"
         "takes it only in its first 2 s after power-up, so --wait\n"
         "keeps trying that long while you switch it on",
         with({"wait"}), P::Values, runValues},
        {C::Watch, "watch", "watch [NAME...] [--interval S] [--count N] [--summary]",
         "read the values again and again, a timestamped line each;\n"
         "--summary adds each value's count, min, max, mean and\n"
         "failures by kind at the end (on standard error)",
         with({"interval", "count", "summary"}), P::Values, runValues},
        {C::Listen, "listen", "listen [--count N]",
         "decode the frames the module sends by itself (auto-send)", with({"count"}), P::Values,
         runValues},
        {C::Find,
         "find",
         "find [--ports COM1,COM3|FILE|all] [--all | --each-port] [--addresses 1-247]\n"
         "     [--json | --csv]",
         "search the ports side by side over every rate, parity and stop\n"
         "bits (9600 8N1 first); prints port, settings, station, hardware ID",
         {"csv", "ports", "all", "each-port", "addresses"},
         P::Commissioning,
         RunCommission},
        {C::ProfileSave,
         "profile save",
         "profile save FILE",
         "read every setting of the module into a JSON profile",
         {"customer", "site", "tag"},
         P::Commissioning,
         RunCommission},
        {C::ProfileDiff,
         "profile diff",
         "profile diff FILE",
         "compare the module with a profile, value by value",
         {},
         P::Commissioning,
         RunCommission},
        {C::ProfileApply,
         "profile apply",
         "profile apply FILE [--verify] [--repeat [--count N]]",
         "write what differs (line settings and station address last),\n"
         "restart, follow the module to its new settings, read every value\n"
         "back, and add a line to the record",
         {"verify", "allow-commands", "record", "certificate", "lang", "customer", "site", "tag",
          "repeat", "count"},
         P::Commissioning,
         RunCommission},
        {C::Record,
         "record",
         "record",
         "read the module and add a line to the record",
         {"record", "certificate", "lang", "customer", "site", "tag"},
         P::Commissioning,
         RunCommission},
    };
    return kTable;
}

// Each Command passed in must have a row in the table.
const Subcommand& SubcommandOf(Command command) {
    for (const Subcommand& s : Subcommands()) {
        if (s.command == command) {
            return s;
        }
    }
    // Reaching this is undefined behaviour, not an error return, so a new Command value needs its
    // row before it is looked up.
    Q_UNREACHABLE();
}

// Compares whole words, so "profile apply x.json" matches "profile apply" and sets taken to 2,
// leaving the file name to the caller. Without a match taken is left untouched.
const Subcommand* SubcommandAt(const QStringList& words, qsizetype* taken) {
    for (const Subcommand& s : Subcommands()) {
        const QStringList name = s.name.split(QLatin1Char(' '));
        // mid() gives a shorter list when there are too few words, so "profile" alone equals no
        // two-word name.
        if (words.mid(0, name.size()) == name) {
            *taken = name.size();
            return &s;
        }
    }
    return nullptr;
}

// At least one command must list the option, since takeLast() needs a non-empty list; shared
// options such as --json on a value command are not in the table's lists for it.
QString CommandsTaking(const QString& option) {
    QStringList names;
    for (const Subcommand& s : Subcommands()) {
        if (s.options.contains(option)) {
            names << s.name;
        }
    }
    const QString last = names.takeLast();
    // "interval" gives just "watch"; "ports" gives "get, set, restart and find".
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString CommandsHelp(HelpPage page) {
    // The column where summaries start, counted from the left edge and including the two spaces
    // before the usage.
    const qsizetype kColumn = page == HelpPage::Values ? 29 : 18;
    const QString indent(kColumn, QLatin1Char(' '));
    QString out = QStringLiteral("Commands:\n");
    for (const Subcommand& s : Subcommands()) {
        if (s.page != page) {
            continue;
        }
        const QStringList usage = s.usage.split(QLatin1Char('\n'));
        const QStringList summary = s.summary.split(QLatin1Char('\n'));
        // A summary shares the usage's line only if at least two spaces fit between them: at
        // column 29 a usage of up to 25 characters does, at column 18 one of up to 14.
        const bool beside = usage.size() == 1 && usage.front().size() + 3 < kColumn;
        // A usage of several lines brings its own inner indent: the five spaces in find's second
        // line, after these two, set it under the first option.
        for (const QString& line : usage) {
            out += QStringLiteral("  ") + line;
            if (!beside) {
                out += QLatin1Char('\n');
            }
        }
        for (qsizetype i = 0; i < summary.size(); ++i) {
            if (beside && i == 0) {
                // Cannot go negative, because beside has bounded the usage's length. "get
                // [NAME...]" has 13 characters, so 29 - 2 - 13 = 14 spaces follow it.
                out += QString(kColumn - 2 - usage.front().size(), QLatin1Char(' '));
            } else {
                out += indent;
            }
            out += summary[i] + QLatin1Char('\n');
        }
    }
    // This pointer to the other page is fixed text, not drawn from the table: a new commissioning
    // command has to be added here by hand.
    if (page == HelpPage::Values) {
        out += QStringLiteral("  find, profile save|diff|apply FILE, record\n") + indent +
               QStringLiteral("commissioning: find a module, profiles, the record\n") + indent +
               QStringLiteral("(kt26ctl find --help)\n");
    }
    return out;
}

} // namespace kt26::cli
