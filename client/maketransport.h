// SPDX-License-Identifier: MIT
#pragma once
// The one place a transport is made from a chosen port: kt26ctl, the commissioning work and the
// window's tools all call it, so every road opens a name the same way (a network address
// through the network, anything else as a serial device under its own lock).

#include "client/portchoice.h"
#include "client/transport.h"
#include "port/linesettings.h"
#include "toolkit/clock.h"

#include <memory>

namespace kt26::client {

// A transport at `line` on the port `port` leads to, not yet opened. The label names it in
// messages unless it is the device or address itself. A choice that leads to no port gives a
// transport whose open() fails with the choice's reason, so every road reports it as it
// reports any other port that did not open.
// `adapter` goes to a serial port; a network port's server drives its own line. A network
// transport's timeouts run on `clock`, which must outlive it.
std::unique_ptr<Transport> MakeTransport(const PortChoice& port, const LineSettings& line,
                                         Clock& clock, const AdapterSettings& adapter = {});

} // namespace kt26::client
