// SPDX-License-Identifier: MIT
#include "sim/startstate.h"

#include <array>

namespace kt26::sim {

namespace {
// Converts between the module's rate codes and bit rates through one table in which the index is
// the code, so code 5 is 9600 and the order must stay.
constexpr std::array<unsigned, 12> kRates{300,   600,   1200,  2400,  4800,  9600,
                                          19200, 38400, 43000, 56000, 57600, 115200};
}

unsigned baudOfCode(unsigned code) {
    return code < kRates.size() ? kRates[code] : 0;
}

int codeOfBaud(unsigned baud) {
    for (unsigned i = 0; i < kRates.size(); ++i)
        if (kRates[i] == baud)
            return static_cast<int>(i);
    return -1;
}

} // namespace kt26::sim
