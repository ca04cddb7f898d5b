// SPDX-License-Identifier: MIT
// termios2 lives in the kernel's header, which cannot share a file with <termios.h>.
#include "sim/pcline.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kt26::sim {

std::optional<LineSettings> readPcLine(int ttyFd) {
    struct termios2 t {};
    if (ioctl(ttyFd, TCGETS2, &t) != 0)
        return std::nullopt;
    return LineSettings{t.c_ospeed, (t.c_cflag & CSTOPB) != 0};
}

} // namespace kt26::sim
