// SPDX-License-Identifier: MIT
#pragma once
// The command line of kt26ctl's commissioning commands: find, profile save|diff|apply,
// record. Every check happens here, before a port is opened.

#include "cli/options.h"
#include "cli/portline.h"
#include "commission/linesettings.h"
#include "commission/profile.h"
#include "commission/valuelabels.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kt26::cli {

enum class CommissionCommand { Find, ProfileSave, ProfileDiff, ProfileApply, Record };

struct CommissionOptions {
    CommissionCommand command = CommissionCommand::Find;
    QString port;                    // -p
    QStringList ports;               // find --ports; "all" becomes every numbered port
    std::vector<PortLine> portLines; // a --ports file's lines, with their own settings
    bool allPorts = false;
    commission::ModuleSettings at;                // -b, --parity, --stop, -a
    bool lineGiven = false;                       // any of -b, --parity, --stop
    bool all = false;                             // find: go on after the first answer
    bool eachPort = false;                        // find: stop each port at its first answer
    bool csv = false;                             // find: a table of the modules found
    std::optional<std::pair<int, int>> addresses; // find --addresses 1-247
    QString file;                                 // the profile
    bool verify = false;
    bool allowCommands = false;
    QString recordPath; // empty: none for save and diff, the default for apply and record
    QString certificate;
    commission::Language language = commission::Language::English; // --lang, else the locale's
    commission::Job job; // --customer, --site, --tag: over the profile's
    bool repeat = false;
    std::optional<int> count; // --repeat: stop after this many modules
    bool json = false;
    bool verbose = false;
};

struct CommissionParsed {
    std::optional<CommissionOptions> options;
    ExitCode exit = ExitCode::Ok;
    QString message;
};

// The first word that is not an option or an option's value: "find", "profile", "record".
bool IsCommissionCommand(const QStringList& arguments);
CommissionParsed ParseCommissionLine(const QStringList& arguments);
// Whether the run needs the GUI module for a PDF certificate.
bool WantsCertificate(const QStringList& arguments);

} // namespace kt26::cli
