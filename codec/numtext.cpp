// SPDX-License-Identifier: MIT
#include "codec/numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kt26 {

namespace {

constexpr std::int64_t kReadLimit = 1'000'000'000'000'000; // 10^15

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Rounds the decimal digit string `digits` (no point) after position `keep`, halves away
// from zero; returns the kept digits, which may have grown by one ("999" keep 2 -> "100").
std::string roundDigitsAway(std::string digits, std::size_t keep) {
    if (keep >= digits.size()) {
        return digits;
    }
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    return digits;
}

// The significant digits of a magnitude and the power of ten of the first one: 0.0625 with
// precision 3 gives "6250" and -2, standing for 6.250 x 10^-2.
struct Significant {
    std::string digits;
    int exponent = 0;
};

Significant significantDigits(double magnitude, int precision) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::scientific, precision);
    const std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const auto ePos = sci.find('e');
    Significant s;
    for (const char c : sci.substr(0, ePos)) {
        if (isDigit(c)) {
            s.digits += c;
        }
    }
    const auto expText = sci.substr(ePos + 1);
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0),
                    expText.data() + expText.size(), s.exponent);
    return s;
}

} // namespace

std::optional<std::int64_t> ReadRounded(std::string_view text, int decimalShift) {
    std::string_view s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::string intDigits;
    std::string fracDigits;
    bool seenPoint = false;
    for (const char c : s) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (isDigit(c)) {
            (seenPoint ? fracDigits : intDigits) += c;
        } else {
            return std::nullopt;
        }
    }
    if (intDigits.empty() && fracDigits.empty()) {
        return std::nullopt;
    }
    // Move the point right by decimalShift.
    for (int i = 0; i < decimalShift; ++i) {
        if (fracDigits.empty()) {
            intDigits += '0';
        } else {
            intDigits += fracDigits.front();
            fracDigits.erase(fracDigits.begin());
        }
    }
    const auto firstSignificant = intDigits.find_first_not_of('0');
    intDigits = firstSignificant == std::string::npos ? "" : intDigits.substr(firstSignificant);
    if (intDigits.size() > 15) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (const char c : intDigits) {
        magnitude = magnitude * 10 + (c - '0');
    }
    // Halves to even: look at the first dropped digit and whether anything follows it.
    if (!fracDigits.empty()) {
        const char first = fracDigits.front();
        const bool restNonZero = fracDigits.find_first_not_of('0', 1) != std::string::npos;
        if (first > '5' || (first == '5' && (restNonZero || (magnitude % 2) == 1))) {
            ++magnitude;
        }
    }
    if (magnitude >= kReadLimit) {
        return std::nullopt;
    }
    return negative ? -magnitude : magnitude;
}

std::string HexByte(std::int64_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto low = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFFU);
    return {kDigits[low >> 4], kDigits[low & 0x0F]};
}

std::string Split16(std::int32_t v) {
    return HexByte(v / 256) + ' ' + HexByte(v % 256);
}

std::string Signed16(std::int16_t w) {
    const auto bits = static_cast<std::uint16_t>(w);
    return HexByte(bits >> 8) + ' ' + HexByte(bits & 0xFF);
}

std::string FormatSingle(float v) {
    if (v == 0.0F || !std::isfinite(v)) {
        return std::isfinite(v) ? "0" : (std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf"));
    }
    // Seven significant digits, then written out positionally and trimmed.
    const bool negative = v < 0;
    const auto [digits, exponent] = significantDigits(std::fabs(static_cast<double>(v)), 6);
    // digits d0 d1..d6 stand for d0.d1..d6 x 10^exponent.
    std::string intPart;
    std::string fracPart;
    const int pointAt = exponent + 1;
    if (pointAt <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        intPart = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(pointAt));
        fracPart = digits.substr(static_cast<std::size_t>(pointAt));
    }
    while (!fracPart.empty() && fracPart.back() == '0') {
        fracPart.pop_back();
    }
    std::string text = negative ? "-" : "";
    text += intPart;
    if (!fracPart.empty()) {
        text += '.' + fracPart;
    }
    return text;
}

std::string FormatFixed(double v, int decimals) {
    decimals = std::max(decimals, 0);
    if (!std::isfinite(v)) {
        return std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    }
    // Fifteen significant digits first, as a double holds no more, so that 1.0005 computed
    // as 1.000499999... still rounds up at the third decimal.
    auto [digits, exponent] = significantDigits(std::fabs(v), 14);
    // Make `digits` stand for an integer number of units of 10^-decimals... first pad so the
    // point sits at exponent + 1 with enough digits on both sides.
    int pointAt = exponent + 1;
    if (pointAt <= 0) {
        digits.insert(0, static_cast<std::size_t>(-pointAt + 1), '0');
        pointAt = 1;
    }
    const std::size_t needed = static_cast<std::size_t>(pointAt + decimals);
    if (digits.size() < needed) {
        digits.append(needed - digits.size(), '0');
    }
    std::string kept = roundDigitsAway(digits, needed);
    if (kept.size() > needed) {
        ++pointAt; // a carry out of the top digit
    }
    std::string intPart = kept.substr(0, static_cast<std::size_t>(pointAt));
    const std::string fracPart = kept.substr(static_cast<std::size_t>(pointAt));
    const auto firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    std::string text = (v < 0 && !isZero) ? "-" : "";
    text += intPart;
    if (decimals > 0) {
        text += '.' + fracPart;
    }
    return text;
}

} // namespace kt26
