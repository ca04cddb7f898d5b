// SPDX-License-Identifier: MIT
#pragma once
// Line settings and station address of a module, as the tool opens a port at them and as the
// module keeps them in its registers.

#include "port/linesettings.h"
#include "protocol/modulelists.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace kt26::commission {

namespace detail {
constexpr std::size_t kSearchRateCount = static_cast<std::size_t>(std::count_if(
    kModuleRates.begin(), kModuleRates.end(), [](const ModuleRate& r) { return r.pcSide; }));
} // namespace detail

// The module's rates that the PC side can use, in the module's order: the list without 43000
// and 56000, at which a port does not open.
inline constexpr std::array<qint32, detail::kSearchRateCount> kSearchRates = [] {
    std::array<qint32, detail::kSearchRateCount> out{};
    std::size_t n = 0;
    for (const ModuleRate& r : kModuleRates) {
        if (r.pcSide) {
            out[n++] = r.rate;
        }
    }
    return out;
}();
bool PcCanUse(qint32 rate);

struct ModuleSettings {
    LineSettings line;
    std::uint8_t station = 1;
};

bool SameLine(const LineSettings& a, const LineSettings& b);
bool SameSettings(const ModuleSettings& a, const ModuleSettings& b);

// What the reset of the communication parameters gives: station 1, 9600 8N1.
ModuleSettings FactorySettings();

using kt26::LineText;
// "9600 8N1, station 1".
QString SettingsText(const ModuleSettings& settings);

// The module's register codes as PC-side settings: rate code 5 is 9600, parity code 2 even,
// stop code 1 (1.5) is opened as 2, which the module answers; each read from its low byte, as
// the window reads lists. Nothing for a code the PC side cannot use (43000 among them).
std::optional<LineSettings> LineOfCodes(std::uint16_t rateCode, std::uint16_t parityCode,
                                        std::uint16_t stopCode);

// "0x1234", the catalogue's form.
QString HardwareIdText(std::uint16_t id);

using kt26::WireUs;

} // namespace kt26::commission
