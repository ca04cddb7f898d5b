// SPDX-License-Identifier: MIT
#pragma once
// Why a port did not open and what to do about it, in one line, as the window advises.

#include "cli/options.h"
#include "client/transport.h"
#include "port/porttable.h"

#include <QString>

namespace kt26::cli {

// "cannot open COM3 (/dev/ttyUSB0): no permission; the device belongs to group dialout: run
// sudo usermod -aG dialout $USER, then log in again".
QString OpenFailureLine(const QString& label, qint32 rate, const PortError& error);

// The exit code for a port name that did not lead to a port (client::ChoosePort's error):
// one that is not there now (COM55 not listed, a pinned link whose device is gone, a device
// path that does not exist) did not open, which plugging in may mend; a name that cannot be
// a port is a usage error. `table` is the one ChoosePort enumerated.
ExitCode PortChoiceExit(const QString& name, const PortTable& table);

} // namespace kt26::cli
