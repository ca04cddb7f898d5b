// SPDX-License-Identifier: MIT
#pragma once
// A serial library that passes every call on and counts the bytes the link has read, so a
// test knows how much of a flood reached the tool.

#include "link/seriallibrary.h"

namespace kt26::testing {

// Wraps another serial library by reference and hands each call to it with the arguments and
// result unchanged, so it can stand wherever a SerialLibrary is expected. The one state of its own
// is a running total that sio_read() raises and bytesRead() reports; written bytes are not
// counted.
class CountingLibrary final : public SerialLibrary {
public:
    // The wrapped library is not owned and must outlive this object.
    explicit CountingLibrary(SerialLibrary& inner) : inner_(inner) {}

    // The total covers all ports together and is never set back; for one phase of a test, subtract
    // an earlier reading.
    long long bytesRead() const { return bytesRead_; }

    int sio_open(int port) override { return inner_.sio_open(port); }
    int sio_close(int port) override { return inner_.sio_close(port); }
    int sio_ioctl(int port, int baudCode, int mode) override {
        return inner_.sio_ioctl(port, baudCode, mode);
    }
    int sio_flowctrl(int port, int mode) override { return inner_.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int state) override { return inner_.sio_DTR(port, state); }
    int sio_RTS(int port, int state) override { return inner_.sio_RTS(port, state); }
    int sio_getbaud(int port) override { return inner_.sio_getbaud(port); }
    int sio_read(int port, std::uint8_t* buf, int len) override {
        const int n = inner_.sio_read(port, buf, len);
        // Only a positive result counts, so a zero or negative return cannot lower the total:
        // reads returning 5, 0, -1 and 3 add up to 8.
        bytesRead_ += n > 0 ? n : 0;
        return n;
    }
    int sio_write(int port, const std::uint8_t* buf, int len) override {
        return inner_.sio_write(port, buf, len);
    }
    int sio_GetWriteTimeouts(int port, std::uint32_t& ms) override {
        return inner_.sio_GetWriteTimeouts(port, ms);
    }
    int sio_SetWriteTimeouts(int port, std::uint32_t ms) override {
        return inner_.sio_SetWriteTimeouts(port, ms);
    }
    PortError lastError(int port) const override { return inner_.lastError(port); }
    PortDescription describe(int port) const override { return inner_.describe(port); }
    void rescanPorts() override { inner_.rescanPorts(); }
    void endSweep() override { inner_.endSweep(); }

private:
    SerialLibrary& inner_;
    // Updated without a lock, so read it on the reading thread or once reading has stopped.
    long long bytesRead_ = 0;
};

} // namespace kt26::testing
