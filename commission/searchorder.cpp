// SPDX-License-Identifier: MIT
#include "commission/searchorder.h"

#include "client/engine.h"

#include <algorithm>
#include <array>

namespace kt26::commission {

namespace {

using P = Parity;

// Rates by how often modules are found at them.
constexpr std::array<qint32, 10> kCommonRates{9600, 19200, 115200, 38400, 57600,
                                              4800, 2400,  1200,   600,   300};
// Ties the hand-ordered list to kSearchRates: a rate added to or dropped from just one of them
// stops the build instead of silently missing from the search.
static_assert(std::is_permutation(kCommonRates.begin(), kCommonRates.end(), kSearchRates.begin(),
                                  kSearchRates.end()));

struct Frame {
    P parity;
    int stopBits;
};
constexpr std::array<Frame, 6> kFrames{
    {{P::None, 1}, {P::Even, 1}, {P::Odd, 1}, {P::None, 2}, {P::Even, 2}, {P::Odd, 2}}};

constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kReplyBytes = 7; // one register
constexpr std::int64_t kSilenceTenthsOfCharacter = 35;

} // namespace

std::vector<LineSettings> LineSearchOrder(const LineSettings& factory) {
    std::vector<LineSettings> out;
    const auto add = [&out](const LineSettings& s) {
        // Drops rates the PC cannot open and settings already listed. The first occurrence keeps
        // its place, so a factory setting equal to the default adds nothing, and the loops below
        // may repeat both freely.
        if (PcCanUse(s.rate) &&
            std::none_of(out.begin(), out.end(), [&s](const auto& o) { return SameLine(o, s); })) {
            out.push_back(s);
        }
    };
    add(LineSettings{});
    add(factory);
    // The frame is the outer loop, so all rates pass at one frame before the next frame starts.
    for (const Frame& f : kFrames) {
        for (const qint32 rate : kCommonRates) {
            add(LineSettings{rate, f.parity, f.stopBits});
        }
    }
    return out;
}

std::vector<ModuleSettings> LineTries(const std::vector<LineSettings>& lines) {
    std::vector<ModuleSettings> out;
    out.reserve(lines.size());
    for (const LineSettings& l : lines) {
        out.push_back({l, 0});
    }
    return out;
}

std::vector<ModuleSettings> AddressTries(const LineSettings& line, int first, int last) {
    std::vector<ModuleSettings> out;
    // Limits the sweep to stations 1 to 247: a request for 0 to 300 gives 247 tries, and first
    // above last gives none.
    for (int s = std::max(first, 1); s <= std::min(last, 247); ++s) {
        out.push_back({line, static_cast<std::uint8_t>(s)});
    }
    return out;
}

std::int64_t MissCostUs(const LineSettings& line, std::int64_t allowanceUs) {
    const std::int64_t silence =
        (WireUs(line, 1) * kSilenceTenthsOfCharacter + 9) / 10; // 3.5 characters
    return WireUs(line, kRequestBytes) + WireUs(line, kReplyBytes) + allowanceUs + silence;
}

std::int64_t WorstCaseUs(const std::vector<LineSettings>& lines, std::int64_t allowanceUs) {
    constexpr int kDetailReads = 4;
    std::int64_t us = 0;
    for (const LineSettings& s : lines) {
        us += MissCostUs(s, allowanceUs);
    }
    // Must come before lines.back(), which is undefined on an empty vector.
    if (lines.empty()) {
        return 0;
    }
    // The hit and each read after it are asked a second time to prove their answers, which
    // may wait up to an auto-send step for their moment (client/engine.h).
    const std::int64_t again =
        MissCostUs(lines.back(), allowanceUs) + client::Engine::kAutoSendStepUs;
    // The loop has already counted the hit once, at the price of a miss. With n lines of equal
    // cost M and a step S this comes to (n + 9) * M + 5 * S.
    return us + again + kDetailReads * (MissCostUs(lines.back(), allowanceUs) + again);
}

} // namespace kt26::commission
