// SPDX-License-Identifier: MIT
#pragma once

#include "sim/simulator.h"

#include <optional>

namespace kt26::sim {

// Rate and stop bits the PC side has set on the pseudo-terminal. Termios requests on the
// master act on the slave's settings, so the master's descriptor reads what the tool chose;
// the exact rate comes back too for rates without a B constant (56000).
std::optional<LineSettings> readPcLine(int ttyFd);

} // namespace kt26::sim
