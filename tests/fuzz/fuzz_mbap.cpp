// SPDX-License-Identifier: MIT
// Modbus TCP framing: RTU frames to MBAP requests and gateway responses back to RTU frames,
// and the cutting of a byte stream into ADUs, fed split anywhere.
//
// Input byte 0: bits 0-1 pick the check, bit 2 appends a correct CRC to an RTU frame, bit 3
// gives a unit id. Then what that check reads: a transaction id, the unit id, piece sizes and
// the RTU frame; or piece sizes and any stream; or ADUs, each an id, unit, size and piece.
// Checked: a request is made exactly from a frame of 4 to 256 bytes whose CRC holds (by a
// table CRC written here), with the given transaction id, protocol 0, a length field of unit
// plus PDU, and the frame's PDU; read back by the stream it is one ADU of that id, unit and
// PDU, and turned into RTU again it is the frame it came from. Any bytes, split anywhere, give
// the ADUs and error a reference walk over the headers gives, whatever the split: every ADU's
// length field is its unit and PDU, a header with another protocol or a length outside 2 to
// 254 breaks the stream for good, and nothing is made of the bytes after it. Encoded ADUs in
// a row come out in order, transaction ids as sent.

#include "codec/mbap.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreader.h"
#include "tests/fuzz/fuzzreference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using kt26::ByteFrame;
namespace mbap = kt26::mbap;
using kt26::fuzz::Reader;

namespace {

std::uint16_t wordAt(const ByteFrame& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

bool crcGood(const ByteFrame& b) {
    if (b.size() < 3) {
        return false;
    }
    const std::uint16_t crc = kt26::fuzz::referenceCrc(b.data(), b.size() - 2);
    return b[b.size() - 2] == (crc & 0xFF) && b[b.size() - 1] == (crc >> 8);
}

struct Walk {
    std::vector<mbap::Adu> adus;
    mbap::Stream::Error error = mbap::Stream::Error::None;
};

// The ADUs a stream holds, header by header, as the framing defines them.
Walk referenceWalk(const ByteFrame& s) {
    Walk w;
    std::size_t at = 0;
    while (s.size() - at >= 7) {
        if (wordAt(s, at + 2) != 0) {
            w.error = mbap::Stream::Error::NotModbus;
            break;
        }
        const std::size_t length = wordAt(s, at + 4);
        if (length < 2 || length > 254) {
            w.error = mbap::Stream::Error::BadLength;
            break;
        }
        if (s.size() - at < 6 + length) {
            break;
        }
        mbap::Adu a;
        a.transaction = wordAt(s, at);
        a.unit = s[at + 6];
        a.pdu.assign(s.begin() + static_cast<std::ptrdiff_t>(at + 7),
                     s.begin() + static_cast<std::ptrdiff_t>(at + 6 + length));
        w.adus.push_back(a);
        at += 6 + length;
    }
    return w;
}

// Feeds `s` in pieces whose sizes come from `cuts` (one byte each, 0 meaning the rest).
Walk feedSplit(const ByteFrame& s, std::span<const std::uint8_t> cuts) {
    mbap::Stream stream;
    Walk w;
    std::size_t at = 0;
    for (std::size_t i = 0; at < s.size(); ++i) {
        const std::size_t n = i < cuts.size() && cuts[i] != 0
                                  ? std::min<std::size_t>(cuts[i], s.size() - at)
                                  : s.size() - at;
        // Each piece its own allocation.
        const ByteFrame piece(s.begin() + static_cast<std::ptrdiff_t>(at),
                              s.begin() + static_cast<std::ptrdiff_t>(at + n));
        stream.feed(piece, w.adus);
        at += n;
    }
    stream.feed({}, w.adus); // nothing more: nothing changes
    w.error = stream.error();
    return w;
}

void checkSameWalk(const Walk& got, const Walk& want) {
    FUZZ_CHECK(got.error == want.error);
    FUZZ_CHECK(got.adus == want.adus);
}

void rtuToMbap(Reader& in, std::uint8_t mode) {
    const std::uint16_t transaction = in.u16be();
    const std::optional<std::uint8_t> unit =
        (mode & 8) != 0 ? std::optional<std::uint8_t>(in.byte()) : std::nullopt;
    const std::uint8_t cutByte = in.byte();
    ByteFrame rtu = in.rest();
    if ((mode & 4) != 0) {
        const std::uint16_t crc = kt26::fuzz::referenceCrc(rtu.data(), rtu.size());
        rtu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        rtu.push_back(static_cast<std::uint8_t>(crc >> 8));
        rtu.shrink_to_fit();
    }
    const auto request = mbap::RequestFromRtu(rtu, transaction, unit);
    const bool acceptable = rtu.size() >= 4 && rtu.size() <= 256 && crcGood(rtu);
    FUZZ_CHECK(request.has_value() == acceptable);
    if (!request) {
        return;
    }
    const ByteFrame& r = *request;
    const std::size_t pduSize = rtu.size() - 3;
    FUZZ_CHECK(r.size() == 7 + pduSize);
    FUZZ_CHECK(wordAt(r, 0) == transaction && wordAt(r, 2) == 0);
    FUZZ_CHECK(wordAt(r, 4) == pduSize + 1);
    FUZZ_CHECK(r[6] == unit.value_or(rtu[0]));
    FUZZ_CHECK(std::equal(r.begin() + 7, r.end(), rtu.begin() + 1, rtu.end() - 2));

    // The gateway's side reads it back as one ADU, however it is cut.
    const std::uint8_t cuts[] = {static_cast<std::uint8_t>(cutByte & 0x0F),
                                 static_cast<std::uint8_t>(cutByte >> 4), 1, 3};
    const Walk back = feedSplit(r, cuts);
    FUZZ_CHECK(back.error == mbap::Stream::Error::None && back.adus.size() == 1);
    const mbap::Adu& adu = back.adus.front();
    FUZZ_CHECK(adu.transaction == transaction && adu.unit == r[6]);
    FUZZ_CHECK(mbap::Encode(adu) == r);
    // An answer with that PDU is the frame again, with a good CRC.
    FUZZ_CHECK(mbap::RtuFromResponse(adu, rtu[0]) == rtu);
}

void anyStream(Reader& in) {
    const std::size_t cutCount = in.byte() % 16;
    std::vector<std::uint8_t> cuts;
    for (std::size_t i = 0; i < cutCount; ++i) {
        cuts.push_back(in.byte());
    }
    const ByteFrame s = in.rest();
    const Walk want = referenceWalk(s);
    checkSameWalk(feedSplit(s, {}), want);
    checkSameWalk(feedSplit(s, cuts), want);
    const std::uint8_t ones[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    checkSameWalk(feedSplit(s, ones), want);
    for (const mbap::Adu& a : want.adus) {
        FUZZ_CHECK(!a.pdu.empty() && a.pdu.size() <= 253);
        // Back to RTU: address, the PDU, a CRC that holds.
        const ByteFrame rtu = mbap::RtuFromResponse(a, a.unit);
        FUZZ_CHECK(rtu.size() == a.pdu.size() + 3 && rtu[0] == a.unit && crcGood(rtu));
        FUZZ_CHECK(std::equal(a.pdu.begin(), a.pdu.end(), rtu.begin() + 1));
    }
}

// ADUs of any size made here, encoded in a row: those the framing can carry come out in
// order; the first one it cannot carry breaks the stream there.
void encodedRow(Reader& in) {
    std::vector<mbap::Adu> sent;
    ByteFrame s;
    std::vector<std::uint8_t> cuts;
    while (in.left() > 0 && sent.size() < 32) {
        mbap::Adu a;
        a.transaction = in.u16be();
        a.unit = in.byte();
        const std::uint8_t sizeByte = in.byte();
        const std::size_t size = sizeByte == 0xFF ? 254 : sizeByte == 0xFE ? 0 : sizeByte % 24 + 1;
        for (std::size_t i = 0; i < size; ++i) {
            a.pdu.push_back(static_cast<std::uint8_t>(a.transaction + i));
        }
        cuts.push_back(in.byte());
        const ByteFrame e = mbap::Encode(a);
        FUZZ_CHECK(e.size() == 7 + a.pdu.size() && wordAt(e, 4) == a.pdu.size() + 1);
        s.insert(s.end(), e.begin(), e.end());
        sent.push_back(a);
    }
    const Walk got = feedSplit(s, cuts);
    std::size_t carried = 0;
    while (carried < sent.size() && !sent[carried].pdu.empty() && sent[carried].pdu.size() <= 253) {
        ++carried;
    }
    FUZZ_CHECK(got.error == (carried < sent.size() ? mbap::Stream::Error::BadLength
                                                   : mbap::Stream::Error::None));
    FUZZ_CHECK(got.adus.size() == carried);
    FUZZ_CHECK(std::equal(got.adus.begin(), got.adus.end(), sent.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::uint8_t mode = in.byte();
    switch (mode & 3) {
    case 0:
    case 1:
        rtuToMbap(in, mode);
        break;
    case 2:
        anyStream(in);
        break;
    case 3:
        encodedRow(in);
        break;
    }
    return 0;
}
