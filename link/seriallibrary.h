// SPDX-License-Identifier: MIT
#pragma once
// The serial library as the link uses it: every operation takes the port number first and
// returns 0 on success, unless it says otherwise.

#include "port/porterror.h"
#include "port/rs485.h"

#include <QString>
#include <cstdint>

namespace kt26 {

// What a port number stands for, for the port list's tooltips.
struct PortDescription {
    QString device;      // "/dev/ttyUSB0", "/dev/pts/3", "COM3"
    QString description; // "USB-Serial Controller", "kt26sim virtual module", ...
};

class SerialLibrary {
public:
    virtual ~SerialLibrary() = default;

    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baudCode: the rate table's code; mode: parity | data bits | stop bits codes.
    virtual int sio_ioctl(int port, int baudCode, int mode) = 0;
    // mode: 3 hardware flow control, 12 software, 0 none.
    virtual int sio_flowctrl(int port, int mode) = 0;
    // Succeed as no-ops on a device without modem lines (a pseudo-terminal).
    virtual int sio_DTR(int port, int state) = 0;
    virtual int sio_RTS(int port, int state) = 0;
    // The current rate in bit/s, or a negative value on failure.
    virtual int sio_getbaud(int port) = 0;
    // Copies what has arrived, without waiting; the number of bytes, 0 or less when none.
    virtual int sio_read(int port, std::uint8_t* buf, int len) = 0;
    // Writes, waiting at most the write timeout; the number of bytes written, negative on
    // failure.
    virtual int sio_write(int port, const std::uint8_t* buf, int len) = 0;
    virtual int sio_GetWriteTimeouts(int port, std::uint32_t& ms) = 0;
    virtual int sio_SetWriteTimeouts(int port, std::uint32_t ms) = 0;

    // Not part of the sio_ set: the reason of the last failure on `port`, and what the number
    // stands for.
    virtual PortError lastError(int port) const = 0;
    virtual PortDescription describe(int port) const = 0;
    // Looks again for the system's devices and the ports folder before a sweep of the port
    // numbers. From then on each number stands for the device it had at this moment: an open
    // after endSweep first checks that the number still means that device, and fails as
    // Moved when it does not. A library whose numbers never change does nothing.
    virtual void rescanPorts() {}
    virtual void endSweep() {}
    // The driver's RS-485 mode on the open `port`, RTS high while sending (port/rs485.h).
    virtual Rs485Outcome enableRs485(int port) {
        (void)port;
        return {false, 0, QStringLiteral("no RS-485 mode on this port")};
    }
};

} // namespace kt26
