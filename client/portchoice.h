// SPDX-License-Identifier: MIT
#pragma once
// A port as a technician names it: "COM3" through the ports table, as the window numbers
// ports, a device path, or a network address (tcp://, rfc2217://, modbus-tcp://), given
// directly or held by the ports-folder entry of a number.

#include "port/networkaddress.h"
#include "port/porttable.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace kt26::client {

struct PortChoice {
    QString device; // what to open; empty when the name does not lead to a port
    QString label;  // "COM3", or the path itself
    QString error;  // why not: "COM7 does not exist (ports: COM1, COM2)"
    std::optional<NetworkAddress> address; // a network port; device is then empty
};

// The system's serial devices by path. Enumerating takes some 8 ms (udev), so SystemDevices
// does it once per process and gives the same list after.
using DeviceLister = std::function<QStringList()>;
QStringList SystemDevices();

// A COMn the ports folder pins is answered from the folder; only another number has the
// system's devices listed, into the table.
PortChoice ChoosePort(const QString& name, PortTable& table,
                      const DeviceLister& lister = SystemDevices);

// The port of a device as the window's link resolved it: the device a number stands for, or the
// network address its ports-folder entry holds; `label` is the number's name ("COM7").
PortChoice ChoiceOfDevice(const QString& device, const QString& label);

// Every numbered port.
std::map<int, PortEntry> ListPorts(PortTable& table, const DeviceLister& lister = SystemDevices);

} // namespace kt26::client
