// SPDX-License-Identifier: MIT
#pragma once
// A port as a technician names it: "COM3" through the ports table, as the window numbers
// ports, or a device path.

#include "link/porttable.h"

#include <QString>
#include <map>

namespace kt26::client {

struct PortChoice {
    QString device; // what to open; empty when the name does not lead to a port
    QString label;  // "COM3", or the path itself
    QString error;  // why not: "COM7 does not exist (ports: COM1, COM2)"
};

// The table's system devices are enumerated here, once.
PortChoice ChoosePort(const QString& name, PortTable& table);

// Every numbered port, with the system's devices enumerated afresh.
std::map<int, PortEntry> ListPorts(PortTable& table);

} // namespace kt26::client
