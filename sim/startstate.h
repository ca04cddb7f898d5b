// SPDX-License-Identifier: MIT
#pragma once

#include "sim/sensors.h"

#include <cstdint>

namespace kt26::sim {

// Line settings as the module keeps them: codes as in its registers 0x0001, 0x0003, 0x0008
// and 0x0009. The default is what the reset of the communication parameters gives.
struct CommSettings {
    std::uint8_t address = 1;
    std::uint8_t baudCode = 5;   // 9600
    std::uint8_t parityCode = 0; // none
    std::uint8_t stopCode = 0;   // 1 stop bit
    bool operator==(const CommSettings&) const = default;
};

struct ModuleKeys {
    std::uint16_t restart = 0x55AA;
    std::uint16_t reset = 0xA55A;
};

struct StartState {
    CommSettings comm;
    std::uint8_t sensorCode = 0x00; // PT100
    std::int16_t temperature = 253; // tenths of a degree, before the offset
    std::int16_t moduleTemperature = 300;
    bool brokenSensor = false;
    std::uint16_t hardwareId = 0x1234;
    SimInput input;
    std::int16_t offset = 0;
    std::int16_t upperLimit = 1000;
    std::int16_t lowerLimit = 0;
    bool autoSend = false;
    std::uint16_t autoSendInterval = 10; // tenths of a second
    std::uint16_t autoSendProtocol = 0;
    ModuleKeys keys;
};

// The module's rates by code; 0 marks a code it does not know.
unsigned baudOfCode(unsigned code);
int codeOfBaud(unsigned baud); // −1 when the module has no such rate

} // namespace kt26::sim
