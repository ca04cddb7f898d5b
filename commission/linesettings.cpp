// SPDX-License-Identifier: MIT
#include "commission/linesettings.h"

#include "protocol/catalogue.h"

#include <algorithm>

namespace kt26::commission {

namespace {

constexpr std::uint16_t kStopCodeOneAndHalf = 1;

} // namespace

bool PcCanUse(qint32 rate) {
    return std::find(kSearchRates.begin(), kSearchRates.end(), rate) != kSearchRates.end();
}

bool SameLine(const SerialSettings& a, const SerialSettings& b) {
    return a.rate == b.rate && a.parity == b.parity && a.stopBits == b.stopBits;
}

bool SameSettings(const ModuleSettings& a, const ModuleSettings& b) {
    return SameLine(a.line, b.line) && a.station == b.station;
}

ModuleSettings FactorySettings() {
    return {};
}

QString LineText(const SerialSettings& line) {
    const char parity = line.parity == SerialSettings::Parity::None
                            ? 'N'
                            : (line.parity == SerialSettings::Parity::Odd ? 'O' : 'E');
    return QStringLiteral("%1 8%2%3").arg(line.rate).arg(QLatin1Char(parity)).arg(line.stopBits);
}

QString SettingsText(const ModuleSettings& settings) {
    return QStringLiteral("%1, station %2").arg(LineText(settings.line)).arg(settings.station);
}

// The port's parity numbers are the module's parity codes.
static_assert(
    static_cast<int>(SerialSettings::Parity::None) == static_cast<int>(ModuleParity::None) &&
    static_cast<int>(SerialSettings::Parity::Odd) == static_cast<int>(ModuleParity::Odd) &&
    static_cast<int>(SerialSettings::Parity::Even) == static_cast<int>(ModuleParity::Even));

std::optional<SerialSettings> LineOfCodes(std::uint16_t rateCode, std::uint16_t parityCode,
                                          std::uint16_t stopCode) {
    const std::uint8_t rate = ListCode(rateCode);
    const std::uint8_t parity = ListCode(parityCode);
    const std::uint8_t stop = ListCode(stopCode);
    if (rate >= kModuleRates.size() || !kModuleRates[rate].pcSide ||
        parity >= kParityNames.size() || stop >= kStopBitNames.size()) {
        return std::nullopt;
    }
    SerialSettings line;
    line.rate = kModuleRates[rate].rate;
    line.parity = static_cast<SerialSettings::Parity>(parity);
    line.stopBits = stop >= kStopCodeOneAndHalf ? 2 : 1;
    return line;
}

QString HardwareIdText(std::uint16_t id) {
    return QString::fromStdString(catalogue::HardwareIdText(id));
}

std::int64_t WireUs(const SerialSettings& line, std::size_t bytes) {
    // Rounded up, so a wait built from it is never short.
    const std::int64_t bits = std::int64_t{line.bitsPerCharacter()} * std::int64_t(bytes);
    return (bits * 1'000'000 + line.rate - 1) / line.rate;
}

} // namespace kt26::commission
