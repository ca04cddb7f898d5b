// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl's command line, one for every command: what to do, on which port and line, and how
// to print it. Every check happens here, before a port is opened, so bad input sends nothing.

#include "cli/portline.h"
#include "client/serialtransport.h"
#include "commission/linesettings.h"
#include "commission/profile.h"
#include "commission/valuelabels.h"
#include "protocol/catalogue.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kt26::cli {

enum class ExitCode {
    Ok = 0,
    Usage = 1,
    PortNotOpened = 2,
    NoReply = 3,
    Exception = 4,
    VerifyMismatch = 5,
    Interrupted = 130, // SIGINT or SIGTERM; 128 + 2, as shells report an interrupt
};

// Of two exit codes the one that tells more is wrong: a mismatch over an exception over no
// reply over a port that did not open over a usage error.
ExitCode Worse(ExitCode a, ExitCode b);

enum class Command {
    Ports,
    Get,
    Set,
    Restart,
    Reset,
    Watch,
    Listen,
    // commissioning
    Find,
    ProfileSave,
    ProfileDiff,
    ProfileApply,
    Record,
};
enum class Format { Table, Json, Csv };

struct Assignment {
    const catalogue::Entry* entry;
    std::uint16_t value;
    QString text; // as typed
};

struct Options {
    Command command = Command::Get;
    QString port;
    QStringList ports;               // --ports FILE: the ports and addresses it lists, one a line
    std::vector<PortLine> portLines; // the same, with the settings each line gives
    LineSettings line;
    AdapterSettings adapter; // --echo, --rs485
    std::uint8_t station = 1;
    bool lineGiven = false; // any of -b, --parity, --stop
    Format format = Format::Table;
    bool verbose = false;
    std::int64_t allowanceMs = 300;
    std::optional<int> retries;
    std::vector<const catalogue::Entry*> names; // get, watch
    std::vector<Assignment> assignments;        // set
    double waitSeconds = 0;                     // reset
    double intervalSeconds = 1;                 // watch
    std::optional<int> count; // watch, listen: stop after this many; apply --repeat: modules
    bool summary = false;     // watch: the statistics at the end

    // find
    bool allPorts = false;                        // --ports all, or none given
    bool all = false;                             // go on after the first answer
    bool eachPort = false;                        // stop each port at its first answer
    std::optional<std::pair<int, int>> addresses; // --addresses 1-247
    // profile, record
    QString file; // the profile
    bool verify = false;
    bool allowCommands = false;
    QString recordPath; // empty: none for save and diff, the default for apply and record
    QString certificate;
    commission::Language language = commission::Language::English; // --lang, else the locale's
    commission::Job job; // --customer, --site, --tag: over the profile's
    bool repeat = false;

    commission::ModuleSettings at() const { return {line, station}; }
    bool json() const { return format == Format::Json; }
    bool csv() const { return format == Format::Csv; }
};

struct Parsed {
    std::optional<Options> options;
    ExitCode exit = ExitCode::Ok; // Usage with `message`, or Ok after --help and --version
    QString message;              // the one line for standard error, or the help text
};

Parsed ParseCommandLine(const QStringList& arguments);
// Whether the run writes a PDF certificate, and so needs the GUI module: asked of the words
// before the application that parses them is made.
bool WantsCertificate(int argc, char** argv);
// The run on the port at `index` of --ports: its own settings over the command line's.
Options ForPort(const Options& all, qsizetype index);

} // namespace kt26::cli
