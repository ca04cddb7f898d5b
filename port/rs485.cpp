// SPDX-License-Identifier: MIT
#include "port/rs485.h"

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace kt26 {

#ifdef __linux__

namespace {

Rs485Outcome Refused(const char* request) {
    const int error = errno;
    return {false, error,
            QStringLiteral("%1: %2").arg(QLatin1String(request),
                                         QString::fromLocal8Bit(std::strerror(error)))};
}

} // namespace

bool Rs485Offered() {
    return true;
}

Rs485Outcome EnableRs485(int fd) {
    serial_rs485 conf{};
    // The driver's current setting first, so fields it keeps (the termination) stay as they
    // are; a driver that cannot say gets the request from nothing, and its answer counts.
    if (::ioctl(fd, TIOCGRS485, &conf) < 0) {
        conf = {};
    }
    conf.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    conf.flags &= ~static_cast<decltype(conf.flags)>(SER_RS485_RTS_AFTER_SEND);
    conf.delay_rts_before_send = 0;
    conf.delay_rts_after_send = 0;
    if (::ioctl(fd, TIOCSRS485, &conf) < 0) {
        return Refused("TIOCSRS485");
    }
    // A driver may take the request and quietly keep the mode off.
    serial_rs485 now{};
    if (::ioctl(fd, TIOCGRS485, &now) < 0 || (now.flags & SER_RS485_ENABLED) == 0) {
        return {false, 0, QStringLiteral("TIOCSRS485: the driver kept RS-485 mode off")};
    }
    return {true, 0, {}};
}

#else

bool Rs485Offered() {
    return false;
}

Rs485Outcome EnableRs485(int) {
    return {false, 0, QStringLiteral("the kernel's RS-485 mode is a Linux serial driver's")};
}

#endif

} // namespace kt26
