// SPDX-License-Identifier: MIT
#pragma once
// Why a serial device did not open, in terms a technician can act on: the window's link and
// the client's serial transport both ask here.

#include "port/porterror.h"

#include <QString>

class QSerialPort;

namespace kt26 {

// `serial` has just failed to open `device` (the device behind the port number or path).
// A permission error is told apart from "in use" by the device's mode, and names the
// device's group.
PortError DescribeOpenFailure(const QSerialPort& serial, const QString& device);

} // namespace kt26
