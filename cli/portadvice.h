// SPDX-License-Identifier: MIT
#pragma once
// Why a port did not open and what to do about it, in one line, as the window advises.

#include "client/transport.h"

#include <QString>

namespace kt26::cli {

// "cannot open COM3 (/dev/ttyUSB0): no permission; the device belongs to group dialout: run
// sudo usermod -aG dialout $USER, then log in again".
QString OpenFailureLine(const QString& label, qint32 rate, const client::TransportError& error);

} // namespace kt26::cli
