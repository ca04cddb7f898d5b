// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl's commands as one table: each with its words, its usage, the options that are its
// own and the function that runs it. The shared options (-p, the line's, --json, -v) go with
// every command; an option set for a command that does not list it is refused by name.

#include "cli/options.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kt26::cli {

// Which page of --help tells of the command.
enum class HelpPage { Values, Commissioning };

struct Subcommand {
    Command command;
    QString name;        // "get", "profile apply": the words that choose it
    QString usage;       // "get [NAME...]", for --help and messages
    QString summary;     // what it does, for --help; lines after the first are indented
    QStringList options; // its own options by long name
    HelpPage page;
    // Runs it on the event loop to its end; the exit code.
    int (*run)(const Options& options);
};

const std::vector<Subcommand>& Subcommands();
const Subcommand& SubcommandOf(Command command);
// The command the words start with, and how many words it took; nothing when none is.
const Subcommand* SubcommandAt(const QStringList& words, qsizetype* taken);
// "watch, listen and profile apply": the commands that take the option.
QString CommandsTaking(const QString& option);
// The "Commands:" block of a page of --help.
QString CommandsHelp(HelpPage page);

} // namespace kt26::cli
