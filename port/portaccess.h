// SPDX-License-Identifier: MIT
#pragma once
// Why this user may not open a serial device, and what would let them: plain functions, so the
// window and the command line give the same advice.

#include <QString>
#include <optional>

namespace kt26 {

struct AccessProblem {
    enum class Remedy {
        JoinGroup,       // a group may read and write it: join that group
        LogInAgain,      // already in that group, but this login began before joining
        AskAdministrator // no group grants it: only root (or its owner) may open it
    };
    Remedy remedy = Remedy::AskAdministrator;
    QString device; // "/dev/ttyS0"
    QString group;  // the device's group ("dialout")
    QString owner;  // the device's owner ("root")
    QString mode;   // "crw-------"
};

// nullopt when the device may be opened for reading and writing, or is not there.
std::optional<AccessProblem> CheckAccess(const QString& device);

// One sentence of reason and remedy, in the program's language (Chinese unless a translation is
// installed): the group and the usermod command, or for a
// device only root may open, a udev rule or the administrator.
QString AccessAdvice(const AccessProblem& problem);

} // namespace kt26
