// SPDX-License-Identifier: MIT
#pragma once

#include "sim/simulator.h"

#include <cstdint>
#include <optional>
#include <vector>

struct pollfd;

namespace kt26::sim {

// The module behind a serial server's raw TCP port on 127.0.0.1 (--tcp): clients send RTU
// frames as bytes; a frame ends when its client has been silent for kFrameGapMs, and its
// answer goes back on that connection at once, on a line whose settings always match the
// module's (as a serial server set up for it). What the module sends by itself stays on the
// pseudo-terminal.
class RawTcpPort {
public:
    static constexpr std::int64_t kFrameGapMs = 20;

    // Throws when the port cannot be listened on.
    RawTcpPort(int port, LogSink log);
    ~RawTcpPort();
    RawTcpPort(const RawTcpPort&) = delete;
    RawTcpPort& operator=(const RawTcpPort&) = delete;

    // The descriptors to wait on: the listener and each client.
    void addPollFds(std::vector<pollfd>& fds) const;
    // Accepts and reads what the wait found ready; `fds` as filled by addPollFds, after it.
    void service(const pollfd* fds, std::size_t count, std::int64_t nowMs);
    // Answers the frames whose silence has ended by now.
    void advance(Simulator& sim, std::int64_t nowMs);
    // When the next frame's silence ends.
    std::optional<std::int64_t> nextWakeMs() const;

private:
    struct Client {
        int fd = -1;
        Bytes pending;
        std::int64_t lastByteMs = 0;
    };
    // False when the client has gone.
    bool read(Client& c, std::int64_t nowMs);

    int listener_ = -1;
    std::vector<Client> clients_;
    LogSink log_;
};

} // namespace kt26::sim
