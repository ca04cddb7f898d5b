// SPDX-License-Identifier: MIT
#pragma once
// A port as a technician names it: "COM3" through the ports table, as the window numbers
// ports, a device path, or a network address (tcp://, rfc2217://, modbus-tcp://), given
// directly or held by the ports-folder entry of a number.

#include "link/networkaddress.h"
#include "link/porttable.h"

#include <QString>
#include <map>
#include <optional>

namespace kt26::client {

struct PortChoice {
    QString device; // what to open; empty when the name does not lead to a port
    QString label;  // "COM3", or the path itself
    QString error;  // why not: "COM7 does not exist (ports: COM1, COM2)"
    std::optional<NetworkAddress> address; // a network port; device is then empty
};

// The table's system devices are enumerated here, once.
PortChoice ChoosePort(const QString& name, PortTable& table);

// Every numbered port, with the system's devices enumerated afresh.
std::map<int, PortEntry> ListPorts(PortTable& table);

} // namespace kt26::client
