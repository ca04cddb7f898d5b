// SPDX-License-Identifier: MIT
#pragma once
// Monitor lines that tell a technician why a port did not open or went away, in words they
// can act on.

#include "link/ccomm.h"
#include "link/seriallibrary.h"

#include <QString>
#include <cstdint>

namespace kt26 {

// "COM3" for port 3.
QString PortName(int port);
// The number in an entry "COM12", or 0 when the entry holds none.
int PortNumberOf(const QString& entry);

// status is cComm::OpenComm's: the library failed (error says why), or a rate not in the table.
QString OpenFailureText(int port, std::int32_t rate, OpenStatus status, const PortError& error);
QString PortLostText(int port, const PortError& error);
// A port that the sweep found but could not open, for the monitor at Load.
QString PortRefusedText(int port, const PortError& error);

// "/dev/ttyUSB0 (USB-Serial Controller)" for a port list entry's tooltip.
QString PortTooltip(const PortDescription& description);

} // namespace kt26
