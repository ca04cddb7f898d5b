// SPDX-License-Identifier: MIT
#pragma once
// Why an operation on a port failed, as the window's serial library, the client's transports,
// the network ports and the lock report it.

#include <QString>
#include <utility>

namespace kt26 {

// Why the last operation on a port failed, in terms a technician can act on.
struct PortError {
    enum class Kind {
        None,
        NoPermission,       // `group` names the device's group where it is known
        InUse,              // held by another program
        NoSuchDevice,       // no device behind the number, or its link points nowhere
        UnsupportedSetting, // a rate, parity or stop bits that the device refuses
        Lost,               // went away while open (unplugged, module ended, peer closed)
        Other,
        NotSerial,   // something that is no serial device (/dev/null, a plain file)
        Moved,       // the number stands for another device than at the last sweep; `now` names it
        Unreachable, // a network peer that refused or did not answer
    };
    PortError() = default;
    PortError(Kind k, QString dev, QString grp = {}, QString why = {}, QString help = {},
              QString nowDevice = {})
        : kind(k), device(std::move(dev)), group(std::move(grp)), detail(std::move(why)),
          advice(std::move(help)), now(std::move(nowDevice)) {}

    Kind kind = Kind::None;
    QString device;    // the device behind the port number when known, or what was opened:
                       // "/dev/ttyUSB0", "192.168.1.5:502"
    QString group;     // owning group of the device, for NoPermission
    QString detail;    // the system's own words
    QString advice;    // for NoPermission: why, and what grants access (empty when not known)
    QString now;       // for Moved: the device the number stands for now, empty for none
    qint64 holder = 0; // for InUse: PID of the program holding the device's lock, 0 unknown
    bool rs485Refused = false; // for UnsupportedSetting: the driver has no RS-485 mode
};

} // namespace kt26
