// SPDX-License-Identifier: MIT
#include "codec/frame.h"

#include <algorithm>
#include <charconv>

namespace kt26 {

namespace {

// Turns request text into a Modbus RTU frame with its CRC, and checks or prints frames as
// hexadecimal. BuildFrame parses the text, runs the CRC over the parsed bytes and appends it;
// CheckCRC recomputes it over all but the last two bytes and compares. Both go through GetCRC, so
// sending and checking agree on byte order. Nothing is kept between calls, and text that does not
// parse comes back as nullopt instead of a partial frame.
constexpr std::uint16_t kCrcSeed = 0xFFFF;
constexpr std::uint16_t kCrcPolynomial = 0xA001; // 0x8005 reflected

// Works from the lowest bit up, hence the right shifts and the reflected polynomial. `count` must
// not exceed the frame's size; GetCRC clamps it. A count of 0 returns the seed.
std::uint16_t crc16(const ByteFrame& data, std::size_t count) {
    std::uint16_t crc = kCrcSeed;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? static_cast<std::uint16_t>((crc >> 1) ^ kCrcPolynomial)
                             : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// Two digits at most keep the value within FF, so the cast loses nothing.
std::optional<std::uint8_t> parseHexByte(std::string_view piece) {
    if (piece.empty() || piece.size() > 2) {
        return std::nullopt;
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 16);
    // Parsing stops at the first character that is not a digit, so "1G" would pass as 1 without
    // the test of `end`.
    if (ec != std::errc{} || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::optional<ByteFrame> GetByteArrForHexString(std::string_view inHexString,
                                                std::string_view Delimiter) {
    const std::string_view text = trimSpaces(inHexString);
    if (Delimiter.empty()) {
        return std::nullopt;
    }
    ByteFrame bytes;
    std::size_t start = 0;
    while (true) {
        const std::size_t next = text.find(Delimiter, start);
        const auto piece = text.substr(start, next == std::string_view::npos ? next : next - start);
        // Two delimiters in a row leave an empty piece, so "01  03" split at single spaces is
        // refused; so is blank text.
        const auto byte = parseHexByte(piece);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(*byte);
        if (next == std::string_view::npos) {
            break;
        }
        start = next + Delimiter.size();
    }
    return bytes;
}

std::string GetHEXString(const ByteFrame& bData) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bData.size() * 3);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kDigits[bData[i] >> 4];
        text += kDigits[bData[i] & 0x0F];
    }
    return text;
}

void GetCRC(const ByteFrame& Data, std::size_t Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    const std::uint16_t crc = crc16(Data, std::min(Nums, Data.size()));
    crcL = static_cast<std::uint8_t>(crc & 0xFF);
    crcH = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCRC(const ByteFrame& Data, std::size_t Nums) {
    // At least one byte must precede the CRC, and the test also keeps Nums - 2 from wrapping below
    // zero.
    if (Nums < 3 || Nums > Data.size()) {
        return false;
    }
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(Data, Nums - 2, crcL, crcH);
    return Data[Nums - 2] == crcL && Data[Nums - 1] == crcH;
}

std::optional<ByteFrame> BuildFrame(std::string_view requestText) {
    auto frame = GetByteArrForHexString(requestText, " ");
    if (!frame) {
        return std::nullopt;
    }
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    // Taken before the appends, so the CRC does not cover itself: "01 03 00 0A 00 01" gets A4,
    // then 08.
    GetCRC(*frame, frame->size(), crcL, crcH);
    frame->push_back(crcL);
    frame->push_back(crcH);
    return frame;
}

} // namespace kt26
