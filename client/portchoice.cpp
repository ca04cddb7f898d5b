// SPDX-License-Identifier: MIT
#include "client/portchoice.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

namespace kt26::client {

namespace {

// Resolves what a user typed into a choice that holds a device path, a network address or the
// reason there is neither. ChoosePort() tries the forms in turn: a COM number, then an address,
// then a path. Numbers are looked up in the caller's table, which is filled from the device lister
// only when the pinned entries do not answer or a refusal has to list the ports. Nothing is opened
// here.
void enumerate(PortTable& table, const DeviceLister& lister) {
    table.setSystemDevices(lister());
}

QString known(const std::map<int, PortEntry>& entries) {
    QStringList names;
    for (const auto& [number, entry] : entries) {
        // A number whose device is gone is left out, so a refusal does not offer it as an
        // alternative.
        if (!entry.dangling) {
            names.append(QStringLiteral("COM%1").arg(number));
        }
    }
    return names.isEmpty() ? QStringLiteral("no ports found")
                           : QStringLiteral("ports: ") + names.join(QStringLiteral(", "));
}

// The address an entry or the command line holds; its own words when it is not one.
PortChoice Network(const QString& text, const QString& label) {
    // A bad address becomes a choice with only an error. The label goes in front when it differs
    // from the text, as in "COM7: " and the parser's message; when both are the same, the message
    // stands alone.
    const auto parsed = ParseNetworkAddress(text);
    if (const auto* bad = std::get_if<AddressError>(&parsed)) {
        return {{},
                label,
                label == text ? bad->message : label + QStringLiteral(": ") + bad->message,
                {}};
    }
    return {{}, label, {}, std::get<NetworkAddress>(parsed)};
}

} // namespace

QStringList SystemDevices() {
    // The first call fills the list, so a device plugged in later does not appear in it while the
    // process runs.
    static const QStringList devices = [] {
        QStringList out;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            out.append(info.systemLocation());
        }
        return out;
    }();
    return devices;
}

std::map<int, PortEntry> ListPorts(PortTable& table, const DeviceLister& lister) {
    enumerate(table, lister);
    return table.entries();
}

PortChoice ChoiceOfDevice(const QString& device, const QString& label) {
    if (LooksLikeNetworkAddress(device)) {
        return Network(device, label);
    }
    // The device is taken as given, without a check that it exists; a missing one shows up when it
    // is opened.
    return {device, label, {}, {}};
}

PortChoice ChoosePort(const QString& name, PortTable& table, const DeviceLister& lister) {
    static const QRegularExpression com(QStringLiteral("^com([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The match covers the whole name in either case, and the label is rebuilt from the number, so
    // "com07" becomes "COM7".
    if (const auto m = com.match(name); m.hasMatch()) {
        // A number too large for an int gives 0, which the range check refuses.
        const int number = m.captured(1).toInt();
        const QString label = QStringLiteral("COM%1").arg(number);
        if (number < PortTable::kFirstPort || number > PortTable::kLastPort) {
            return {{},
                    label,
                    QStringLiteral("%1: port numbers go from COM%2 to COM%3")
                        .arg(label)
                        .arg(PortTable::kFirstPort)
                        .arg(PortTable::kLastPort),
                    {}};
        }
        auto entry = table.pinnedEntry(number);
        bool listed = false;
        if (!entry) {
            enumerate(table, lister);
            // Remembers that the table is already filled, so that a refusal below does not fill it
            // a second time.
            listed = true;
            entry = table.entry(number);
        }
        // A refusal names the ports there are, the system's included.
        const auto others = [&] {
            if (!listed) {
                enumerate(table, lister);
            }
            return known(table.entries());
        };
        // The list of ports is built only inside a refusal, so a pinned number that resolves never
        // pays for the enumeration.
        if (!entry) {
            return {{}, label, QStringLiteral("%1 does not exist (%2)").arg(label, others()), {}};
        }
        // Must come before the address and path are used: a dangling entry still names its device,
        // but that device cannot be opened.
        if (entry->dangling) {
            return {{},
                    label,
                    QStringLiteral("%1 points at %2, which is gone (%3)")
                        .arg(label, entry->device, others()),
                    {}};
        }
        if (entry->address) {
            return Network(*entry->address, label);
        }
        return {entry->path, label, {}, {}};
    }
    if (LooksLikeNetworkAddress(name)) {
        // Text and label are the same trimmed string, so a parse error is not prefixed with the
        // address.
        return Network(name.trimmed(), name.trimmed());
    }
    // Only these two beginnings count as a path: "dev/ttyUSB0" or "../port" falls through to the
    // last refusal.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QStringLiteral("./"))) {
        if (!QFileInfo::exists(name)) {
            return {{}, name, QStringLiteral("%1 does not exist").arg(name), {}};
        }
        return {name, name, {}, {}};
    }
    return {{},
            name,
            QStringLiteral("\"%1\" is not a port: give COM1 to COM100, a device path such as "
                           "/dev/ttyUSB0, or an address such as tcp://10.0.0.7:4001")
                .arg(name),
            {}};
}

} // namespace kt26::client
