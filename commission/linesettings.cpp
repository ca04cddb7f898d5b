// SPDX-License-Identifier: MIT
#include "commission/linesettings.h"

#include "protocol/catalogue.h"

#include <algorithm>

namespace kt26::commission {

namespace {

// Turns a module's register codes into the settings a port opens with, words settings for display
// and compares them. Nothing here keeps state. Codes that the PC side cannot use come back as
// nullopt, so a caller has to test the result before it opens a port with it.
constexpr std::uint16_t kStopCodeOneAndHalf = 1;

} // namespace

bool PcCanUse(qint32 rate) {
    return std::find(kSearchRates.begin(), kSearchRates.end(), rate) != kSearchRates.end();
}

bool SameLine(const LineSettings& a, const LineSettings& b) {
    return a == b;
}

bool SameSettings(const ModuleSettings& a, const ModuleSettings& b) {
    return SameLine(a.line, b.line) && a.station == b.station;
}

ModuleSettings FactorySettings() {
    return {};
}

QString SettingsText(const ModuleSettings& settings) {
    return QStringLiteral("%1, station %2").arg(LineText(settings.line)).arg(settings.station);
}

// The port's parity numbers are the module's parity codes.
static_assert(static_cast<int>(Parity::None) == static_cast<int>(ModuleParity::None) &&
              static_cast<int>(Parity::Odd) == static_cast<int>(ModuleParity::Odd) &&
              static_cast<int>(Parity::Even) == static_cast<int>(ModuleParity::Even));

std::optional<LineSettings> LineOfCodes(std::uint16_t rateCode, std::uint16_t parityCode,
                                        std::uint16_t stopCode) {
    const std::uint8_t rate = ListCode(rateCode);
    const std::uint8_t parity = ListCode(parityCode);
    const std::uint8_t stop = ListCode(stopCode);
    // The size test on the rate has to stand before the pcSide test, which indexes kModuleRates
    // with it. One bad code refuses all three.
    if (rate >= kModuleRates.size() || !kModuleRates[rate].pcSide ||
        parity >= kParityNames.size() || stop >= kStopBitNames.size()) {
        return std::nullopt;
    }
    LineSettings line;
    line.rate = kModuleRates[rate].rate;
    // The cast holds because of the static_assert above.
    line.parity = static_cast<Parity>(parity);
    // Code 0 gives one stop bit, code 1 or higher gives two.
    line.stopBits = stop >= kStopCodeOneAndHalf ? 2 : 1;
    return line;
}

QString HardwareIdText(std::uint16_t id) {
    return QString::fromStdString(catalogue::HardwareIdText(id));
}

} // namespace kt26::commission
