// SPDX-License-Identifier: MIT
#include "port/porttable.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kt26 {

namespace {

const QString kAppFolder = QStringLiteral("kt26tool");
const QString kPortsFolder = QStringLiteral("ports");

// Windows keeps COM1 to COM9 as device names in every folder, with any extension: there a
// network entry may also be named comN-net.txt.
std::optional<int> PinnedNumber(const QString& fileName) {
#ifdef Q_OS_WIN
    static const QRegularExpression pattern(QStringLiteral("^com([1-9][0-9]?|100)(?:-net\\.txt)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
#else
    static const QRegularExpression pattern(QStringLiteral("^com([1-9][0-9]?|100)$"),
                                            QRegularExpression::CaseInsensitiveOption);
#endif
    const auto match = pattern.match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

// The first line of a text entry; an address is short, so a large file is not read whole.
PortEntry AddressEntry(const QFileInfo& file) {
    constexpr qint64 kMaxLine = 1024;
    PortEntry e;
    e.path = file.absoluteFilePath();
    e.pinned = true;
    QFile f(e.path);
    e.address =
        f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine(kMaxLine)).trimmed() : QString();
    e.device = *e.address;
    return e;
}

#ifdef Q_OS_UNIX

PortEntry LinkEntry(const QFileInfo& link) {
    PortEntry e;
    e.path = link.absoluteFilePath();
    e.pinned = true;
    if (link.exists()) {
        e.device = link.canonicalFilePath();
    } else {
        e.device = link.isSymLink() ? link.symLinkTarget() : e.path;
        e.dangling = true;
    }
    return e;
}

// The by-id links, by the device each points at.
std::map<QString, QString> ByIdNames(const QString& folder) {
    std::map<QString, QString> names;
    const auto links = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty()) {
            names.try_emplace(device, link.fileName());
        }
    }
    return names;
}

void Identify(PortEntry& e, const std::map<QString, QString>& byId) {
    if (e.dangling) {
        return;
    }
    e.identity = IdentityOf(e.device);
    const auto it = byId.find(e.device);
    if (it != byId.end()) {
        e.identity.byId = it->second;
    }
}

#endif

} // namespace

#ifdef Q_OS_UNIX
DeviceIdentity IdentityOf(const QString& device) {
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) {
        return {};
    }
    return IdentityOf(st);
}

DeviceIdentity IdentityOf(const struct stat& st) {
    DeviceIdentity id;
    id.character = S_ISCHR(st.st_mode);
    id.number = id.character ? static_cast<std::uint64_t>(st.st_rdev) : 0;
    return id;
}
#endif

QString DeviceBehind(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

bool IsPseudoTerminal(const QString& device) {
    return device.startsWith(QStringLiteral("/dev/pts/"));
}

bool SameDevice(const PortEntry& a, const PortEntry& b) {
    return !a.dangling && !b.dangling && a.device == b.device && a.identity == b.identity;
}

// Numbers inside names compare by value ("ttyS2" before "ttyS10"). A fixed locale keeps the
// order the same whatever the user's language; not the C locale, whose collation compares
// code points and has no numeric mode.
bool NaturalLess(const QString& a, const QString& b) {
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseSensitive);
        // Set up here, once: compare() would otherwise do it on first use, and kt26ctl's
        // --ports shares this collator between threads.
        c.compare(QStringLiteral("a"), QStringLiteral("b"));
        return c;
    }();
    return collator.compare(a, b) < 0;
}

QString PortTable::defaultFolder() {
#ifdef Q_OS_WIN
    QString appData = qEnvironmentVariable("APPDATA");
    if (appData.isEmpty()) {
        appData = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    }
    return QDir::fromNativeSeparators(appData) + u'/' + kAppFolder + u'/' + kPortsFolder;
#endif
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + u'/' + kAppFolder + u'/' + kPortsFolder;
}

PortTable::PortTable(QString folder) : folder_(std::move(folder)) {}

void PortTable::setSystemDevices(QStringList devices) {
    systemDevices_ = std::move(devices);
}

#ifdef Q_OS_WIN

namespace {

// "COM3" or "\\.\COM3", as the system lists its ports.
std::optional<int> ComNumber(const QString& device) {
    static const QRegularExpression pattern(QStringLiteral(R"re(^(?:\\\\\.\\)?COM([0-9]+)$)re"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(device);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

// The name the port is opened by: COM10 and above only with the device prefix.
QString ComDevice(int number) {
    return number < 10 ? QStringLiteral("COM%1").arg(number)
                       : QStringLiteral("\\\\.\\COM%1").arg(number);
}

} // namespace

// Only text files count here: a network entry; COMn itself is the system's.
std::map<int, PortEntry> PortTable::pinnedEntries() const {
    std::map<int, PortEntry> pinned;
    const auto found = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : found) {
        const auto number = PinnedNumber(info.fileName());
        if (number) {
            pinned.try_emplace(*number, AddressEntry(info));
        }
    }
    return pinned;
}

// The system's COMn comes before a network entry of that number: the folder alone cannot tell.
std::optional<PortEntry> PortTable::pinnedEntry(int) const {
    return std::nullopt;
}

// The system's COMn is port n; a network entry comN takes a number the system has not.
std::map<int, PortEntry> PortTable::entries() const {
    std::map<int, PortEntry> all = pinnedEntries();
    for (const QString& device : systemDevices_) {
        const auto number = ComNumber(device);
        if (!number || *number < kFirstPort || *number > kLastPort) {
            continue;
        }
        all[*number] = PortEntry{ComDevice(*number), ComDevice(*number), false, false, {}, {}};
    }
    return all;
}

std::optional<PortEntry> PortTable::entry(int number) const {
    const auto all = entries();
    const auto it = all.find(number);
    if (it == all.end()) {
        return std::nullopt;
    }
    return it->second;
}

#else

namespace {

// A text file holds a network address; anything else (a link, a device) stands for a device.
PortEntry PinnedEntryOf(const QFileInfo& info) {
    return info.isFile() && !info.isSymLink() ? AddressEntry(info) : LinkEntry(info);
}

} // namespace

// Broken links are listed only with QDir::System, and those are the ones worth reporting.
std::map<int, PortEntry> PortTable::pinnedEntries() const {
    std::map<int, PortEntry> pinned;
    const QDir dir(folder_);
    const auto found =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : found) {
        const auto number = PinnedNumber(info.fileName());
        if (number) {
            // The first in name order of two spellings of one number.
            pinned.try_emplace(*number, PinnedEntryOf(info));
        }
    }
    return pinned;
}

// Pinned numbers come before every system device, so the folder's entry is the table's. The
// spellings of comN are looked up one by one in name order (COM4 before Com4 before com4), as
// the whole table takes the first of them, without reading the folder: kt26ctl --ports resolves
// one name a port.
std::optional<PortEntry> PortTable::pinnedEntry(int number) const {
    const QString digits = QString::number(number);
    for (int lower = 0; lower < 8; ++lower) {
        QString name = folder_ + QLatin1Char('/');
        name += QLatin1Char((lower & 4) != 0 ? 'c' : 'C');
        name += QLatin1Char((lower & 2) != 0 ? 'o' : 'O');
        name += QLatin1Char((lower & 1) != 0 ? 'm' : 'M');
        name += digits;
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0) {
            continue; // a dangling link is there all the same: lstat() finds it
        }
        PortEntry e = PinnedEntryOf(QFileInfo(name));
        Identify(e, ByIdNames(byIdFolder_));
        return e;
    }
    return std::nullopt;
}

std::map<int, PortEntry> PortTable::entries() const {
    std::map<int, PortEntry> all = pinnedEntries();
    QSet<QString> pinnedDevices;
    for (const auto& [number, e] : all) {
        pinnedDevices.insert(e.device);
    }
    QStringList unpinned;
    for (const QString& device : systemDevices_) {
        if (!pinnedDevices.contains(DeviceBehind(device))) {
            unpinned.append(device);
        }
    }
    std::sort(unpinned.begin(), unpinned.end(), [](const QString& a, const QString& b) {
        const QString na = QFileInfo(a).fileName();
        const QString nb = QFileInfo(b).fileName();
        return na != nb ? NaturalLess(na, nb) : NaturalLess(a, b);
    });
    int number = kFirstPort;
    for (const QString& device : unpinned) {
        while (all.contains(number)) {
            ++number;
        }
        if (number > kLastPort) {
            break;
        }
        all[number] = PortEntry{device, device, false, false, {}, {}};
    }
    const auto byId = ByIdNames(byIdFolder_);
    for (auto& [n, e] : all) {
        Identify(e, byId);
    }
    return all;
}

std::optional<PortEntry> PortTable::entry(int number) const {
    if (auto pinned = pinnedEntry(number)) {
        return pinned;
    }
    const auto all = entries();
    const auto it = all.find(number);
    if (it == all.end()) {
        return std::nullopt;
    }
    return it->second;
}

#endif

} // namespace kt26
