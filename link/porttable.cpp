// SPDX-License-Identifier: MIT
#include "link/porttable.h"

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

// Builds the map from port numbers to devices or network addresses. On Unix, entries() first takes
// the numbers pinned by the ports folder, hands the remaining system devices the lowest free
// numbers, then attaches to each live entry the identity by which SameDevice later tells devices
// apart. The system devices come from the last setSystemDevices call, so that must run before
// entries() for unpinned devices to appear, while the folder is listed again on each call. On
// Windows the folder plays no part, and numbers 1 to 100 map straight to COM names.
const QString kAppFolder = QStringLiteral("kt26tool");
const QString kPortsFolder = QStringLiteral("ports");

// Accepts 1 to 100 without leading zeros: "COM7" gives 7, while "com0", "com07" and "com101" give
// nothing and are ignored.
std::optional<int> PinnedNumber(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^com([1-9][0-9]?|100)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt();
}

PortEntry LinkEntry(const QFileInfo& link) {
    PortEntry e;
    e.path = link.absoluteFilePath();
    e.pinned = true;
    // exists() follows the link, so a broken one lands in the else branch and keeps its number as
    // dangling.
    if (link.exists()) {
        e.device = link.canonicalFilePath();
    } else {
        e.device = link.isSymLink() ? link.symLinkTarget() : e.path;
        e.dangling = true;
    }
    return e;
}

// The first line of a text entry; an address is short, so a large file is not read whole.
PortEntry AddressEntry(const QFileInfo& file) {
    constexpr qint64 kMaxLine = 1024;
    PortEntry e;
    e.path = file.absoluteFilePath();
    e.pinned = true;
    QFile f(e.path);
    // The address is set even when the file can't be opened, so the entry still goes to the
    // network library and not to a serial open.
    e.address =
        f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine(kMaxLine)).trimmed() : QString();
    e.device = *e.address;
    return e;
}

// A device that has vanished has no canonical path; its own path then stands in for the comparison
// with the pinned devices.
QString CanonicalOrSelf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

#ifdef Q_OS_UNIX

// The by-id links, by the device each points at.
std::map<QString, QString> ByIdNames(const QString& folder) {
    std::map<QString, QString> names;
    const auto links = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        const QString device = link.canonicalFilePath();
        if (!device.isEmpty()) {
            // When several links lead to one device, the first in name order stays.
            names.try_emplace(device, link.fileName());
        }
    }
    return names;
}

void Identify(PortEntry& e, const std::map<QString, QString>& byId) {
    if (e.dangling) {
        return;
    }
    // This replaces the whole identity, so the by-id name has to be filled in after it.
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
    // The device number has meaning only for device nodes; anything else gets 0.
    id.number = id.character ? static_cast<std::uint64_t>(st.st_rdev) : 0;
    return id;
}
#endif

bool IsPseudoTerminal(const QString& device) {
    return device.startsWith(QStringLiteral("/dev/pts/"));
}

// An equal path is not enough, since another device can later take the same name. Dangling entries
// match nothing, not even each other.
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
        return c;
    }();
    return collator.compare(a, b) < 0;
}

QString PortTable::defaultFolder() {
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

std::map<int, PortEntry> PortTable::pinnedEntries() const {
    return {};
}

std::map<int, PortEntry> PortTable::entries() const {
    std::map<int, PortEntry> all;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        all[n] = *entry(n);
    }
    return all;
}

std::optional<PortEntry> PortTable::entry(int number) const {
    if (number < kFirstPort || number > kLastPort) {
        return std::nullopt;
    }
    const QString name = QStringLiteral("COM%1").arg(number);
    return PortEntry{name, name, false, false, {}, {}};
}

#else

// Broken links are listed only with QDir::System, and those are the ones worth reporting.
std::map<int, PortEntry> PortTable::pinnedEntries() const {
    std::map<int, PortEntry> pinned;
    const QDir dir(folder_);
    const auto found =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : found) {
        if (const auto number = PinnedNumber(info.fileName())) {
            // isFile() follows links, so the second test keeps a link to a regular file from being
            // read as an address.
            const bool textFile = info.isFile() && !info.isSymLink();
            // "COM1" and "com1" both mean number 1; the first in name order wins.
            pinned.try_emplace(*number, textFile ? AddressEntry(info) : LinkEntry(info));
        }
    }
    return pinned;
}

// With com1 linked to ttyUSB0 and the system devices ttyS10, ttyS2 and ttyUSB0, the result is 1
// ttyUSB0, 2 ttyS2, 3 ttyS10.
std::map<int, PortEntry> PortTable::entries() const {
    std::map<int, PortEntry> all = pinnedEntries();
    QSet<QString> pinnedDevices;
    for (const auto& [number, e] : all) {
        pinnedDevices.insert(e.device);
    }
    QStringList unpinned;
    for (const QString& device : systemDevices_) {
        if (!pinnedDevices.contains(CanonicalOrSelf(device))) {
            unpinned.append(device);
        }
    }
    std::sort(unpinned.begin(), unpinned.end(), [](const QString& a, const QString& b) {
        const QString na = QFileInfo(a).fileName();
        const QString nb = QFileInfo(b).fileName();
        // Equal file names in different directories are ordered by full path, so numbering doesn't
        // depend on enumeration order.
        return na != nb ? NaturalLess(na, nb) : NaturalLess(a, b);
    });
    int number = kFirstPort;
    for (const QString& device : unpinned) {
        while (all.contains(number)) {
            ++number;
        }
        // Devices left over once the numbers up to 100 are taken get none.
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

// An unpinned number depends on all pins and devices, so a single lookup builds the whole table;
// callers with many lookups should keep one entries() result.
std::optional<PortEntry> PortTable::entry(int number) const {
    const auto all = entries();
    const auto it = all.find(number);
    if (it == all.end()) {
        return std::nullopt;
    }
    return it->second;
}

#endif

} // namespace kt26
