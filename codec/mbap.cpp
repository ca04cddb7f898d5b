// SPDX-License-Identifier: MIT
#include "codec/mbap.h"

namespace kt26::mbap {

namespace {

// Turns an RTU frame into MBAP bytes by dropping the CRC and putting a unit id in the header, and
// turns a response back by adding a new CRC. The stream side gathers bytes until a header and the
// length it announces are complete, then cuts off one ADU after another. The first bad header sets
// an error that stays, and later input is ignored, so callers have to look at error() after
// feeding.
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kMinRtuFrame = 4; // address, function, CRC

std::uint16_t WordAt(const ByteFrame& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

void PutWord(ByteFrame& b, std::uint16_t w) {
    b.push_back(static_cast<std::uint8_t>(w >> 8));
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
}

} // namespace

ByteFrame Encode(const Adu& adu) {
    ByteFrame out;
    out.reserve(kHeaderSize + adu.pdu.size());
    PutWord(out, adu.transaction);
    PutWord(out, kProtocolModbus);
    PutWord(out, static_cast<std::uint16_t>(adu.pdu.size() + 1));
    out.push_back(adu.unit);
    out.insert(out.end(), adu.pdu.begin(), adu.pdu.end());
    return out;
}

std::optional<ByteFrame> RequestFromRtu(const ByteFrame& rtu, std::uint16_t transaction,
                                        std::optional<std::uint8_t> unit) {
    // The size test comes first, so the subtraction cannot wrap below zero. Without its CRC a
    // frame has as many bytes as the MBAP length counts, since the address stands where the unit
    // id goes: 256 bytes give 254, the largest length accepted.
    if (rtu.size() < kMinRtuFrame || rtu.size() - kCrcSize > kMaxLength || !CheckCRC(rtu)) {
        return std::nullopt;
    }
    Adu adu;
    adu.transaction = transaction;
    adu.unit = unit.value_or(rtu[0]);
    adu.pdu.assign(rtu.begin() + 1, rtu.end() - kCrcSize);
    return Encode(adu);
}

ByteFrame RtuFromResponse(const Adu& response, std::uint8_t address) {
    ByteFrame rtu;
    rtu.reserve(response.pdu.size() + 1 + kCrcSize);
    rtu.push_back(address);
    rtu.insert(rtu.end(), response.pdu.begin(), response.pdu.end());
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(rtu, rtu.size(), crcL, crcH);
    rtu.push_back(crcL);
    rtu.push_back(crcH);
    return rtu;
}

void Stream::feed(std::span<const std::uint8_t> bytes, std::vector<Adu>& out) {
    if (error_ != Error::None) {
        return;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (pending_.size() - at >= kHeaderSize) {
        const std::uint16_t protocol = WordAt(pending_, at + 2);
        const std::uint16_t length = WordAt(pending_, at + 4);
        if (protocol != kProtocolModbus) {
            error_ = Error::NotModbus;
            break;
        }
        if (length < kMinLength || length > kMaxLength) {
            error_ = Error::BadLength;
            break;
        }
        // The length counts from the unit id, which is already the header's last byte, hence the
        // minus one: length 6 makes 12 bytes in all, 5 of them PDU.
        const std::size_t whole = kHeaderSize - 1 + length;
        if (pending_.size() - at < whole) {
            break;
        }
        Adu adu;
        adu.transaction = WordAt(pending_, at);
        adu.unit = pending_[at + 6];
        adu.pdu.assign(pending_.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize),
                       pending_.begin() + static_cast<std::ptrdiff_t>(at + whole));
        out.push_back(std::move(adu));
        at += whole;
    }
    // ADUs cut before the bad header stay in out; only the unread bytes are dropped.
    if (error_ != Error::None) {
        pending_.clear();
        return;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace kt26::mbap
