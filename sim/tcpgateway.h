// SPDX-License-Identifier: MIT
#pragma once

#include "sim/modbusreplies.h"
#include "sim/simulator.h"

#include <cstdint>
#include <vector>

struct _modbus;
struct pollfd;

namespace kt26::sim {

// A Modbus TCP to RTU gateway in front of the module, on libmodbus's TCP server bound to
// 127.0.0.1: each request's unit id and PDU go to the module as an RTU frame on the gateway's
// own line (whose settings always match the module's), and the module's answer goes back
// without its CRC. No answer, or one with a bad CRC, is exception 0x0B (gateway target device
// failed to respond), as a gateway gives.
class TcpGateway {
public:
    // Throws when the port cannot be listened on.
    TcpGateway(int port, LogSink log);
    ~TcpGateway();
    TcpGateway(const TcpGateway&) = delete;
    TcpGateway& operator=(const TcpGateway&) = delete;

    // The descriptors to wait on: the listener and each client.
    void addPollFds(std::vector<pollfd>& fds) const;
    // Accepts and answers what the wait found ready; `fds` as filled by addPollFds, after it.
    void service(const pollfd* fds, std::size_t count, Simulator& sim, std::int64_t nowMs);

private:
    void accept(std::int64_t nowMs);
    // False when the client has gone.
    bool answer(int client, Simulator& sim, std::int64_t nowMs);
    void reply(const std::uint8_t* query, int length, const Bytes& rtuAnswer);

    _modbus* ctx_ = nullptr;
    int listener_ = -1;
    std::vector<int> clients_;
    ModbusReplies rtu_; // the CRC of the gateway's own line
    LogSink log_;
};

} // namespace kt26::sim
