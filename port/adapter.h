// SPDX-License-Identifier: MIT
#pragma once
// What a two-wire RS-485 adapter on a serial port needs beyond the line settings: its echo of
// each request taken off what comes back, and the driver's RS-485 mode for its direction line.
// A network port's server drives its own line, so neither means anything there.

#include "codec/echofilter.h"

namespace kt26 {

struct AdapterSettings {
    EchoMode echo = EchoMode::Off; // codec/echofilter.h
    bool rs485 = false;            // RTS high while sending, low after (port/rs485.h)

    bool plain() const { return echo == EchoMode::Off && !rs485; }
};

} // namespace kt26
