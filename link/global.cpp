/*
 * Translates between bit rates and the serial library's rate codes through one table shared by the
 * whole program. Both lookups fill the table themselves on first use, so callers need no set-up
 * call, and both answer -1 for what the table lacks.
 */
#include "link/global.h"

#include <array>
#include <charconv>
#include <string_view>

namespace kt26 {

namespace {

struct RateEntry {
    std::string_view text;
    std::int32_t rate = 0;
    std::int16_t code = -1;
};

// The rates as the serial library names them; the code is the position.
constexpr std::array<std::string_view, kRateCount> kRateTexts = {
    "50",   "75",   "110",  "134",   "150",   "300",   "600",    "1200",   "1800",   "2400",
    "4800", "7200", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600",
};

std::array<RateEntry, kRateCount> rateTable;
bool codeTablesReady = false;

} // namespace

void InitCodeTables() {
    if (codeTablesReady) {
        return;
    }
    for (int i = 0; i < kRateCount; ++i) {
        RateEntry& e = rateTable[i];
        e.text = kRateTexts[i];
        // Numbers are parsed from the texts, so rate and text cannot disagree: position 12 holds
        // "9600", giving rate 9600 and code 12.
        std::from_chars(e.text.data(), e.text.data() + e.text.size(), e.rate);
        e.code = static_cast<std::int16_t>(i);
    }
    codeTablesReady = true;
}

std::int16_t BaudCodeOf(std::int32_t Baudrate) {
    InitCodeTables();
    for (const RateEntry& e : rateTable) {
        if (e.rate == Baudrate) {
            return e.code;
        }
    }
    return -1;
}

std::int32_t BaudrateOf(std::int16_t code) {
    InitCodeTables();
    // Checked before indexing, so the -1 from BaudCodeOf comes back as -1.
    if (code < 0 || code >= kRateCount) {
        return -1;
    }
    return rateTable[code].rate;
}

} // namespace kt26
