// SPDX-License-Identifier: MIT
#pragma once
// The serial library with a two-wire adapter's needs under it, port by port: its echo taken
// off what is read (codec/echofilter.h), and the driver's RS-485 mode switched on at each
// open. The link above it frames replies as ever; it never sees the echo.

#include "codec/echofilter.h"
#include "link/seriallibrary.h"
#include "port/adapter.h"

#include <deque>
#include <functional>
#include <map>
#include <set>

namespace kt26 {

class EchoLine final : public SerialLibrary {
public:
    // `inner` outlives this object.
    explicit EchoLine(SerialLibrary& inner) : inner_(inner) {}

    // Where each open finds the port's settings: the window's store. Without it they are
    // what setEcho and setRs485 last gave.
    using Lookup = std::function<AdapterSettings(int port)>;
    void setLookup(Lookup lookup) { lookup_ = std::move(lookup); }
    // From now on: an open port starts finding afresh under Auto.
    void setEcho(int port, EchoMode mode);
    EchoMode echo(int port) const;
    // Whether the open port's line echoes, as far as is known (EchoFilter::echoes).
    std::optional<bool> echoes(int port) const;
    // At the port's next open; an open that cannot have it fails with rs485Refused.
    void setRs485(int port, bool on);
    bool rs485(int port) const;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int mode) override {
        return inner_.sio_ioctl(port, baudCode, mode);
    }
    int sio_flowctrl(int port, int mode) override { return inner_.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int state) override { return inner_.sio_DTR(port, state); }
    int sio_RTS(int port, int state) override { return inner_.sio_RTS(port, state); }
    int sio_getbaud(int port) override { return inner_.sio_getbaud(port); }
    int sio_read(int port, std::uint8_t* buf, int len) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t& ms) override {
        return inner_.sio_GetWriteTimeouts(port, ms);
    }
    int sio_SetWriteTimeouts(int port, std::uint32_t ms) override {
        return inner_.sio_SetWriteTimeouts(port, ms);
    }
    PortError lastError(int port) const override;
    PortDescription describe(int port) const override { return inner_.describe(port); }
    void rescanPorts() override;
    void endSweep() override;
    Rs485Outcome enableRs485(int port) override { return inner_.enableRs485(port); }

private:
    struct Line {
        EchoMode mode = EchoMode::Off;
        EchoFilter filter;
        bool rs485 = false;
        std::optional<PortError> refusal;  // the last open's RS-485 refusal
        std::deque<std::uint8_t> readable; // passed by the filter, not yet read
    };

    SerialLibrary& inner_;
    Lookup lookup_;
    std::map<int, Line> lines_;
    std::set<int> open_;
    bool sweeping_ = false;
};

} // namespace kt26
