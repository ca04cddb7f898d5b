// SPDX-License-Identifier: MIT
#include "client/portchoice.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

namespace kt26::client {

namespace {

void enumerate(PortTable& table) {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        devices.append(info.systemLocation());
    }
    table.setSystemDevices(devices);
}

QString known(const std::map<int, PortEntry>& entries) {
    QStringList names;
    for (const auto& [number, entry] : entries) {
        if (!entry.dangling) {
            names.append(QStringLiteral("COM%1").arg(number));
        }
    }
    return names.isEmpty() ? QStringLiteral("no ports found")
                           : QStringLiteral("ports: ") + names.join(QStringLiteral(", "));
}

} // namespace

std::map<int, PortEntry> ListPorts(PortTable& table) {
    enumerate(table);
    return table.entries();
}

PortChoice ChoosePort(const QString& name, PortTable& table) {
    static const QRegularExpression com(QStringLiteral("^com([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = com.match(name); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        const QString label = QStringLiteral("COM%1").arg(number);
        if (number < PortTable::kFirstPort || number > PortTable::kLastPort) {
            return {{},
                    label,
                    QStringLiteral("%1: port numbers go from COM%2 to COM%3")
                        .arg(label)
                        .arg(PortTable::kFirstPort)
                        .arg(PortTable::kLastPort)};
        }
        enumerate(table);
        const auto entry = table.entry(number);
        if (!entry) {
            return {{},
                    label,
                    QStringLiteral("%1 does not exist (%2)").arg(label, known(table.entries()))};
        }
        if (entry->dangling) {
            return {{},
                    label,
                    QStringLiteral("%1 points at %2, which is gone (%3)")
                        .arg(label, entry->device, known(table.entries()))};
        }
        return {entry->path, label, {}};
    }
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("./"))) {
        if (!QFileInfo::exists(name)) {
            return {{}, name, QStringLiteral("%1 does not exist").arg(name)};
        }
        return {name, name, {}};
    }
    return {{},
            name,
            QStringLiteral("\"%1\" is not a port: give COM1 to COM100 or a device path such as "
                           "/dev/ttyUSB0")
                .arg(name)};
}

} // namespace kt26::client
