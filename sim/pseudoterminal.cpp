// SPDX-License-Identifier: MIT
#include "sim/pseudoterminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kt26::sim {

namespace {
// Opens a raw pseudo-terminal and holds both ends until destruction, with fail turning the current
// errno into an exception, so it has to directly follow the call that failed.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("kt26sim: ") + what + ": " + std::strerror(errno));
}
} // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        fail("cannot open a pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        fail("cannot name the pseudo-terminal");
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        fail("cannot open the pseudo-terminal's slave");
    // cfmakeraw and nothing more: IGNPAR here would make a later open with parity fail.
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    // Lets the serving loop drain the master until it is empty and keeps a full buffer from
    // blocking a write.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

void PseudoTerminal::dropUnread() {
    // What we wrote to the master waits in the slave's input queue, hence an input flush on the
    // slave.
    tcflush(slave_, TCIFLUSH);
}

} // namespace kt26::sim
