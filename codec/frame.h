// SPDX-License-Identifier: MIT
#pragma once
// Frame text ("01 03 00 0A 00 01 A4 08") and byte frames, with the Modbus RTU CRC-16.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt26 {

using ByteFrame = std::vector<std::uint8_t>;

// Strips outer spaces, splits at every Delimiter and reads each piece as one hexadecimal byte
// (one or two digits, either case). Any empty or non-hex piece, or one above FF, gives nullopt:
// the caller must never send a guessed byte.
std::optional<ByteFrame> GetByteArrForHexString(std::string_view inHexString,
                                                std::string_view Delimiter = " ");

// Two upper-case digits per byte, single spaces between; empty for an empty frame.
std::string GetHEXString(const ByteFrame& bData);

// CRC over the first Nums bytes (clamped to the frame's size); low byte first on the wire.
void GetCRC(const ByteFrame& Data, std::size_t Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// True when the last two of the first Nums bytes are the CRC of those before them.
bool CheckCRC(const ByteFrame& Data, std::size_t Nums);
inline bool CheckCRC(const ByteFrame& Data) {
    return CheckCRC(Data, Data.size());
}

// Request text plus its CRC, crcL then crcH; nullopt when the text does not parse.
std::optional<ByteFrame> BuildFrame(std::string_view requestText);

} // namespace kt26
