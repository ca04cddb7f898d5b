// SPDX-License-Identifier: MIT
#pragma once
// Why a serial device did not open, in terms a technician can act on, and whether an open one
// went away: the window's link and the client's serial transport both ask here.

#include "port/porterror.h"

#include <QString>

class QSerialPort;

namespace kt26 {

// `serial` has just failed to open `device` (the device behind the port number or path).
// A permission error is told apart from "in use" by the device's mode, and names the
// device's group.
PortError DescribeOpenFailure(const QSerialPort& serial, const QString& device);

// True only when `device` opens and is no terminal (/dev/null, a plain file): a lock on such
// a name tells nothing about a serial port. Where it cannot be opened, false.
bool IsNoTerminal(const QString& device);

// After a read found nothing where the system had told of bytes (QSerialPort's ReadError or
// ResourceError): whether the device hung up. Bytes taken in between (the reader's own read in
// the same turn of the event loop, another opener's flush) leave the same empty read on a
// device that is still there.
bool DeviceHungUp(const QSerialPort& serial);

} // namespace kt26
