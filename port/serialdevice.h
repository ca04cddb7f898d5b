// SPDX-License-Identifier: MIT
#pragma once
// How every road opens a serial device: the window's serial library and the client's serial
// transport both call OpenSerialDevice, so both take the device's own lock, set the line before
// the open, meet a pseudo-terminal's parity refusal alike and give the same reasons.

#include "port/linemode.h"
#include "port/porterror.h"

#include <QString>

class QSerialPort;

namespace kt26 {

// Opens `serial` for reading and writing on the device `name` resolves to (a comN link, a
// by-id name, the device itself), at `rate`, `mode` and `flow`, with what the line carried
// before the open cleared away. Kind None when it is open; otherwise why not, and `serial` is
// closed.
PortError OpenSerialDevice(QSerialPort& serial, const QString& name, qint32 rate,
                           const LineMode& mode, FlowControl flow = FlowControl::None);

} // namespace kt26
