// SPDX-License-Identifier: MIT
#include "cli/portadvice.h"

#include "port/networkaddress.h"
#include "port/rs485.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kt26::cli {

namespace {

using Kind = PortError::Kind;

// Turns a failed open, or a port name that led nowhere, into what the user gets: one line of
// advice and an exit code. OpenFailureLine names the port and reason() picks the advice by the
// error's kind; the bool it sets tells the caller that the error's own detail is already used, so
// it is not printed twice. PortChoiceExit stands apart: it judges the name alone, against the port
// table and the file system.
QString reason(qint32 rate, const PortError& e, bool& detailShown) {
    const QString device = e.device;
    switch (e.kind) {
    case Kind::NoPermission:
        // The window's own words, which know root-only devices and a login older than the
        // group.
        if (!e.advice.isEmpty()) {
            return e.advice;
        }
        if (!e.group.isEmpty()) {
            return QStringLiteral("no permission for %1; the device belongs to group %2: run "
                                  "sudo usermod -aG %2 $USER, then log in again")
                .arg(device, e.group);
        }
        // With neither advice nor a group at hand, the user has to look the group up. %1 puts the
        // device in both places, while <group> and $USER are printed as they stand.
        return QStringLiteral("no permission for %1; see its group with ls -l %1, run sudo "
                              "usermod -aG <group> $USER, then log in again")
            .arg(device);
    case Kind::InUse:
        if (e.holder > 0) {
            return QStringLiteral("%1 is in use by another program (PID %2); close that program "
                                  "first")
                .arg(device)
                .arg(e.holder);
        }
        return QStringLiteral("%1 is in use by another program; close that program first")
            .arg(device);
    case Kind::NoSuchDevice:
    case Kind::Lost:
        return QStringLiteral("there is no device %1; check the cable or plug the adapter in "
                              "again")
            .arg(device);
    case Kind::NotSerial:
        return QStringLiteral("%1 is not a serial device").arg(device);
    case Kind::UnsupportedSetting:
        // The wider cause is asked first: a system without the mode, then this one driver. The
        // second test is true in both cases, so in the other order this text would never show.
        if (e.rs485Refused && !Rs485Offered()) {
            return QStringLiteral("--rs485 is not offered on this system (the kernel's RS-485 "
                                  "mode is a Linux driver's); use an adapter that switches its "
                                  "direction itself and leave out --rs485");
        }
        if (e.rs485Refused) {
            return QStringLiteral("the driver of %1 offers no RS-485 mode, so --rs485 cannot "
                                  "switch the adapter's direction line; it needs a driver with "
                                  "the kernel's RS-485 mode (TIOCSRS485), or an adapter that "
                                  "switches its direction itself (then leave out --rs485)")
                .arg(device);
        }
        return QStringLiteral("%1 does not take the rate %2, the stop bits or the parity; choose "
                              "other settings")
            .arg(device)
            .arg(rate);
    case Kind::Moved:
        if (e.now.isEmpty()) {
            return QStringLiteral("%1 is gone and its number stands for no device now; check "
                                  "which port the module is on")
                .arg(device);
        }
        return QStringLiteral("the number of %1 stands for another device now (%2); check which "
                              "port the module is on")
            .arg(device, e.now);
    case Kind::Unreachable:
    case Kind::Other:
    case Kind::None:
        break;
    }
    // Reached only by the kinds that break out of the switch, as the other cases return on every
    // path. The flag keeps OpenFailureLine from adding the same detail again in brackets.
    detailShown = true;
    return e.detail.isEmpty()
               ? QStringLiteral("the serial library gave no reason; check the device and the "
                                "cable")
               : e.detail;
}

} // namespace

ExitCode PortChoiceExit(const QString& name, const PortTable& table) {
    static const QRegularExpression com(QStringLiteral("^com([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(name); m.hasMatch()) {
        // toInt gives 0 for more digits than an int can hold, so such a name is judged like COM0.
        const int number = m.captured(1).toInt();
        if (number < PortTable::kFirstPort || number > PortTable::kLastPort) {
            return ExitCode::Usage;
        }
        const auto entry = table.entry(number);
        // No entry, or a dangling one, means the port is not there now; a live entry means the
        // name was refused for another reason, hence Usage.
        return !entry || entry->dangling ? ExitCode::PortNotOpened : ExitCode::Usage;
    }
    if (LooksLikeNetworkAddress(name)) {
        return ExitCode::Usage;
    }
    const bool path = name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("./"));
    // QFileInfo::exists follows links, so a link whose target is gone counts as missing. A bare
    // "ttyUSB0" has no leading / or ./ and is Usage whether or not such a device exists.
    return path && !QFileInfo::exists(name) ? ExitCode::PortNotOpened : ExitCode::Usage;
}

QString OpenFailureLine(const QString& label, qint32 rate, const PortError& error) {
    bool detailShown = false;
    const QString where = error.device.isEmpty() || error.device == label
                              ? label
                              : QStringLiteral("%1 (%2)").arg(label, error.device);
    // The reason is joined on after arg() has run, so a % in it is not taken for a placeholder.
    // This call also sets detailShown, so it has to come before the test below.
    QString line = QStringLiteral("cannot open %1: ").arg(where) + reason(rate, error, detailShown);
    if (!detailShown && !error.detail.isEmpty()) {
        line += QStringLiteral(" (%1)").arg(error.detail);
    }
    return line;
}

} // namespace kt26::cli
