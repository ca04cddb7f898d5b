// SPDX-License-Identifier: MIT
#pragma once

#include "sim/faults.h"
#include "sim/startstate.h"

#include <optional>
#include <string>

namespace kt26::sim {

struct Options {
    StartState start;
    FaultSettings faults;
    std::optional<int> com;
    std::optional<int> modbusTcpPort; // a Modbus TCP gateway on 127.0.0.1 in front of the module
    std::optional<int> rawTcpPort;    // a serial server's raw TCP port on 127.0.0.1
    bool help = false;
};

// Reads the command line; on a mistake returns nothing and says why in `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string helpText();

} // namespace kt26::sim
