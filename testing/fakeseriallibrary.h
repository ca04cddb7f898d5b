// SPDX-License-Identifier: MIT
#pragma once
// A serial library in virtual time for tests: ports that open or not, bytes that arrive at
// scripted moments, written frames recorded, a responder that plays the module.

#include "link/seriallibrary.h"
#include "testing/virtualclock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kt26 {

class FakeSerialLibrary final : public SerialLibrary {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit FakeSerialLibrary(testing::VirtualClock& clock);

    // A port that opens (or fails to open with `openError`).
    void addPort(int port, PortDescription description = {});
    void setOpenError(int port, PortError::Kind kind);
    // The port is no more, as an adapter unplugged while closed: nothing behind its number.
    void removePort(int port);
    // Bytes that become readable `delayMs` from now.
    void arrive(int port, const Bytes& bytes, std::int64_t delayMs = 0);
    // Every successful write is passed here (port, bytes, rate in bit/s, line-mode word);
    // a test module answers with arrive().
    std::function<void(int port, const Bytes& written, int baud, int mode)> onWrite;
    // Writes fail (the whole frame is not written) from now on.
    void setWriteFails(int port, bool fails);
    // The device goes away: reads and writes fail and lastError is Lost.
    void loseDevice(int port);

    std::vector<Bytes> written(int port) const;
    bool isOpen(int port) const;
    int openCount(int port) const;
    int baud(int port) const;
    int mode(int port) const;
    std::uint32_t writeTimeout(int port) const;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int state) override;
    int sio_RTS(int port, int state) override;
    int sio_getbaud(int port) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t& ms) override;
    int sio_SetWriteTimeouts(int port, std::uint32_t ms) override;
    PortError lastError(int port) const override;
    PortDescription describe(int port) const override;

private:
    struct Arrival {
        std::int64_t at;
        Bytes bytes;
    };
    struct Port {
        PortDescription description;
        PortError::Kind openError = PortError::Kind::None;
        bool open = false;
        bool lost = false;
        bool writeFails = false;
        int opens = 0;
        int baud = 9600;
        int mode = 3;
        std::uint32_t writeTimeout = 0;
        std::vector<Arrival> pending;
        std::vector<Bytes> written;
        PortError error;
    };

    // An open port whose device is still there.
    Port* usable(int port);

    testing::VirtualClock& clock_;
    std::map<int, Port> ports_;
};

} // namespace kt26
