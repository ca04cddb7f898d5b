// SPDX-License-Identifier: MIT
#pragma once
// Modbus TCP framing for a gateway to an RTU line: an RTU frame (address, PDU, CRC) becomes
// an MBAP request (transaction id, protocol 0, length, unit id, PDU), and the gateway's MBAP
// response becomes an RTU frame again.

#include "codec/frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kt26::mbap {

inline constexpr std::size_t kHeaderSize = 7; // transaction 2, protocol 2, length 2, unit 1
inline constexpr std::uint16_t kProtocolModbus = 0;
// The length field counts the unit id and the PDU; a PDU is at most 253 bytes.
inline constexpr std::uint16_t kMinLength = 2;
inline constexpr std::uint16_t kMaxLength = 254;

struct Adu {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    ByteFrame pdu; // function code and data

    bool operator==(const Adu&) const = default;
};

// The MBAP request for an RTU request frame whose CRC holds; `unit` replaces the frame's
// station address as unit id when given. nullopt for a frame under 4 bytes or with a bad CRC:
// the module would ignore it on its line, so the gateway must not get it with a good one.
std::optional<ByteFrame> RequestFromRtu(const ByteFrame& rtu, std::uint16_t transaction,
                                        std::optional<std::uint8_t> unit = std::nullopt);

// The RTU frame of a gateway's response, from station `address`. MBAP carries no CRC: the
// gateway checked the line's CRC before it answered, so the frame gets a fresh one.
ByteFrame RtuFromResponse(const Adu& response, std::uint8_t address);

// The whole MBAP bytes of an ADU.
ByteFrame Encode(const Adu& adu);

// Cuts a byte stream into ADUs. A header with another protocol or an impossible length means
// the stream is not Modbus TCP (or has lost its place): the stream is broken from then on.
class Stream {
public:
    enum class Error { None, NotModbus, BadLength };

    void feed(std::span<const std::uint8_t> bytes, std::vector<Adu>& out);
    Error error() const { return error_; }

private:
    ByteFrame pending_;
    Error error_ = Error::None;
};

} // namespace kt26::mbap
