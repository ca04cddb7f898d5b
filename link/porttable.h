// SPDX-License-Identifier: MIT
#pragma once
// Port numbers for a system without COM numbers: links `comN` in the per-user ports folder pin
// number N to the device they point at; the system's serial devices that no link pins get the
// lowest free numbers in the natural order of their names (ttyS2 before ttyS10). On Windows
// COMn is the system's COMn.

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace kt26 {

struct PortEntry {
    QString path;          // what to open: the comN link itself, or the system device
    QString device;        // the device behind it; a dangling link's target
    bool pinned = false;   // named by a link in the ports folder
    bool dangling = false; // a link whose device is gone (a virtual module that ended)
};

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

    // Every numbered port; the folder is read afresh each time.
    std::map<int, PortEntry> entries() const;
    std::optional<PortEntry> entry(int number) const;

private:
    std::map<int, PortEntry> pinnedEntries() const;

    QString folder_;
    QStringList systemDevices_;
};

// Natural order of device names: digit runs compare by value, so ttyS2 < ttyS10 < ttyUSB0.
bool NaturalLess(const QString& a, const QString& b);

} // namespace kt26
