// SPDX-License-Identifier: MIT
#pragma once
// Port numbers for a system without COM numbers: links `comN` in the per-user ports folder pin
// number N to the device they point at, and a one-line text file `comN` pins it to the
// network address it holds (port/networkaddress.h); the system's serial devices that no link pins
// get the lowest free numbers in the natural order of their names (ttyS2 before ttyS10). On Windows
// COMn is the system's COMn.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>

struct stat;

namespace kt26 {

// What tells a device from another that later takes its name: the device number, and the
// by-id name of a USB adapter, which carries the adapter's serial number.
struct DeviceIdentity {
    bool character = false;   // a character device; every serial device is one
    std::uint64_t number = 0; // major and minor device number
    QString byId;             // the /dev/serial/by-id name that points at it, if any
    bool operator==(const DeviceIdentity&) const = default;
};

struct PortEntry {
    QString path;          // the comN link itself, or the system device
    QString device;        // the device behind it; a dangling link's target
    bool pinned = false;   // named by a link in the ports folder
    bool dangling = false; // a link whose device is gone (a virtual module that ended)
    DeviceIdentity identity;
    std::optional<QString> address; // a network port: the first line of its text file
};

// Both there, and one device: the same node and the same identity.
bool SameDevice(const PortEntry& a, const PortEntry& b);

// The device a path stands for, links followed; the path itself when it leads nowhere.
QString DeviceBehind(const QString& path);

// "/dev/pts/3": a pseudo-terminal, such as a virtual module's.
bool IsPseudoTerminal(const QString& device);

#ifdef Q_OS_UNIX
// The identity of a device node, or of what a descriptor has open; by-id is not filled in.
DeviceIdentity IdentityOf(const QString& device);
DeviceIdentity IdentityOf(const struct stat& st);
#endif

class PortTable {
public:
    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 100;

    // $XDG_CONFIG_HOME/kt26tool/ports, or ~/.config/kt26tool/ports.
    static QString defaultFolder();

    explicit PortTable(QString folder = defaultFolder());
    const QString& folder() const { return folder_; }

    // The system's serial devices by path ("/dev/ttyUSB0"), as last enumerated.
    void setSystemDevices(QStringList devices);
    const QStringList& systemDevices() const { return systemDevices_; }

    // Every numbered port; the folder is read once for each call, each device looked at once.
    std::map<int, PortEntry> entries() const;
    // A number the folder pins is answered from the folder alone; any other needs the system's
    // devices.
    std::optional<PortEntry> entry(int number) const;
    // The folder's entry for the number, if it has one: what entry() gives for it, with no
    // system device looked at.
    std::optional<PortEntry> pinnedEntry(int number) const;

    // Where by-id names are looked for; tests point it elsewhere.
    void setByIdFolder(QString folder) { byIdFolder_ = std::move(folder); }

private:
    std::map<int, PortEntry> pinnedEntries() const;

    QString folder_;
    QString byIdFolder_ = QStringLiteral("/dev/serial/by-id");
    QStringList systemDevices_;
};

// Natural order of device names: digit runs compare by value, so ttyS2 < ttyS10 < ttyUSB0.
bool NaturalLess(const QString& a, const QString& b);

} // namespace kt26
