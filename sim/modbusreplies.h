// SPDX-License-Identifier: MIT
#pragma once

#include "sim/bytes.h"

#include <array>
#include <cstdint>

struct _modbus;

namespace kt26::sim {

// libmodbus builds every frame the module sends and computes the CRC it checks, so none of
// the tool's framing code is involved. Its context writes into one end of a socket pair and
// we collect the bytes from the other, to shape them (faults) before they reach the line.
class ModbusReplies {
public:
    ModbusReplies();
    ~ModbusReplies();
    ModbusReplies(const ModbusReplies&) = delete;
    ModbusReplies& operator=(const ModbusReplies&) = delete;

    // CRC libmodbus appends to these bytes (address first, no CRC), low byte first.
    std::array<std::uint8_t, 2> crcOf(std::span<const std::uint8_t> body);
    // Reply of a whole 8-byte 03/04 request, the registers starting at its first register.
    Bytes readReply(std::span<const std::uint8_t> request,
                    std::span<const std::uint16_t> registers);
    // Echo of a whole 8-byte 06 request.
    Bytes writeEcho(std::span<const std::uint8_t> request);
    Bytes exception(std::span<const std::uint8_t> request, std::uint8_t code);

private:
    Bytes collect();

    _modbus* ctx_ = nullptr;
    int ends_[2] = {-1, -1};
};

} // namespace kt26::sim
