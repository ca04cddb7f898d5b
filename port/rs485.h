// SPDX-License-Identifier: MIT
#pragma once
// The kernel's RS-485 mode of a serial driver: the driver raises RTS, which switches a
// half-duplex adapter's transmitter on, for exactly as long as bytes go out.

#include <QString>

namespace kt26 {

struct Rs485Outcome {
    bool on = false;
    int error = 0;  // errno of the refusal: ENOTTY where the driver has no RS-485 mode
    QString detail; // the system's own words: "TIOCSRS485: Inappropriate ioctl for device"
};

// RTS high while sending and low after, no delays, on the open descriptor `fd` (a file
// descriptor on Linux). Elsewhere nothing is offered, and that is the outcome.
Rs485Outcome EnableRs485(int fd);

// Whether this platform has the request at all.
bool Rs485Offered();

} // namespace kt26
