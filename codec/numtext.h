// SPDX-License-Identifier: MIT
#pragma once
// Number text of the tool: a point as decimal separator whatever the locale, and the
// byte texts that request frames are built from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt26 {

// The number a technician typed, times 10^decimalShift, rounded to an integer with halves to
// even. Accepts surrounding spaces, one sign, digits and at most one point ("12", " -0.5 ",
// "+3.", ".25"). Refuses empty text, letters, commas, exponents, full-width digits, and
// magnitudes of 10^15 or more. Works on the decimal digits themselves, so "1.25" with shift 1
// is exactly 12.5 and rounds to 12.
std::optional<std::int64_t> ReadRounded(std::string_view text, int decimalShift = 0);

// Low 8 bits of v as two upper-case hex digits (1 -> "01", 300 -> "2C", -1 -> "FF").
std::string HexByte(std::int64_t v);

// v / 256 truncated toward zero and its remainder, each as HexByte, space between:
// 258 -> "01 02", -1 -> "00 FF", -300 -> "FF D4".
std::string Split16(std::int32_t v);

// Two's complement of w, high byte first: -5 -> "FF FB".
std::string Signed16(std::int16_t w);

// At most seven significant digits, no exponent, no trailing zeros: 25.3, -0.5, 25.
std::string FormatSingle(float v);

// Exactly `decimals` digits after the point, at least one before, halves away from zero:
// FormatFixed(0.0625, 3) == "0.063". A result that rounds to zero carries no minus sign.
std::string FormatFixed(double v, int decimals);

} // namespace kt26
