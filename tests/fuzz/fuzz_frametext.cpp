// SPDX-License-Identifier: MIT
// Frame text and CRC: any text, any delimiter, any bytes. The first input byte picks the
// delimiter and the byte to damage; the rest is the text, and also a byte frame of its own.
//
// Checked against a small reference written here from the frame text rules and a table-driven
// CRC (a different algorithm from the codec's bit loop), plus the round trips:
// text -> bytes -> text -> bytes, bytes -> text -> bytes, BuildFrame output passes CheckCRC and
// fails it after any single-bit change.

#include "codec/frame.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreference.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using kt26::ByteFrame;
using kt26::fuzz::referenceCrc;

namespace {

constexpr std::array<std::string_view, 7> kDelimiters = {" ", ",", "  ", ", ", "\t", "0", ""};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Outer spaces stripped, split at every delimiter, each piece one or two hex digits.
std::optional<ByteFrame> referenceParse(std::string_view text, std::string_view delimiter) {
    if (delimiter.empty()) {
        return std::nullopt;
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    ByteFrame bytes;
    std::string piece;
    auto takePiece = [&]() {
        if (piece.empty() || piece.size() > 2) {
            return false;
        }
        int value = 0;
        for (const char c : piece) {
            const int d = hexDigit(c);
            if (d < 0) {
                return false;
            }
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        piece.clear();
        return true;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, delimiter.size()) == delimiter) {
            if (!takePiece()) {
                return std::nullopt;
            }
            i += delimiter.size();
        } else {
            piece += text[i++];
        }
    }
    if (!takePiece()) {
        return std::nullopt;
    }
    return bytes;
}

void checkFrameText(const std::string& text, const ByteFrame& bytes) {
    if (bytes.empty()) {
        FUZZ_CHECK(text.empty());
        return;
    }
    FUZZ_CHECK(text.size() == bytes.size() * 3 - 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            FUZZ_CHECK(c == ' ');
        } else {
            FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
        }
    }
    const auto back = kt26::GetByteArrForHexString(text, " ");
    FUZZ_CHECK(back.has_value() && *back == bytes);
}

bool crcMatches(const ByteFrame& frame, std::size_t nums) {
    if (nums < 3 || nums > frame.size()) {
        return false;
    }
    const std::uint16_t crc = referenceCrc(frame.data(), nums - 2);
    return frame[nums - 2] == (crc & 0xFF) && frame[nums - 1] == (crc >> 8);
}

void checkCrcOfBytes(const ByteFrame& bytes, std::size_t pick) {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    kt26::GetCRC(bytes, bytes.size(), lo, hi);
    const std::uint16_t crc = referenceCrc(bytes.data(), bytes.size());
    FUZZ_CHECK(lo == (crc & 0xFF) && hi == (crc >> 8));
    // A count past the end is clamped to the frame.
    std::uint8_t lo2 = 0;
    std::uint8_t hi2 = 0;
    kt26::GetCRC(bytes, bytes.size() + 1 + pick, lo2, hi2);
    FUZZ_CHECK(lo2 == lo && hi2 == hi);

    const std::size_t n = bytes.size();
    for (const std::size_t nums : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                   n - 1, n, n + 1, pick % (n + 3)}) {
        FUZZ_CHECK(kt26::CheckCRC(bytes, nums) == crcMatches(bytes, nums));
    }
}

void checkBuildFrame(std::string_view text, std::uint8_t damage) {
    const auto parsed = kt26::GetByteArrForHexString(text, " ");
    const auto frame = kt26::BuildFrame(text);
    FUZZ_CHECK(frame.has_value() == parsed.has_value());
    if (!frame) {
        return;
    }
    FUZZ_CHECK(frame->size() == parsed->size() + 2);
    FUZZ_CHECK(ByteFrame(frame->begin(), frame->end() - 2) == *parsed);
    FUZZ_CHECK(kt26::CheckCRC(*frame));
    FUZZ_CHECK(crcMatches(*frame, frame->size()));
    // CRC-16 finds every single-bit error.
    ByteFrame damaged = *frame;
    damaged[(damage * 7U) % damaged.size()] ^= static_cast<std::uint8_t>(1U << (damage % 8));
    FUZZ_CHECK(!kt26::CheckCRC(damaged));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view delimiter = kDelimiters[mode % kDelimiters.size()];

    const auto parsed = kt26::GetByteArrForHexString(text, delimiter);
    const auto expected = referenceParse(text, delimiter);
    FUZZ_CHECK(parsed.has_value() == expected.has_value());
    if (parsed) {
        FUZZ_CHECK(*parsed == *expected);
        checkFrameText(kt26::GetHEXString(*parsed), *parsed);
    }

    checkBuildFrame(text, mode);

    const ByteFrame raw(data + 1, data + size);
    checkFrameText(kt26::GetHEXString(raw), raw);
    checkCrcOfBytes(raw, mode);
    return 0;
}
