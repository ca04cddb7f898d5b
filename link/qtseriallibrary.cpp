// SPDX-License-Identifier: MIT
#include "link/qtseriallibrary.h"

#include "link/ratetable.h"
#include "port/portfailure.h"
#include "port/serialdevice.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kt26 {

namespace {

// A pseudo-terminal's description; the window shows it in its language (ui/main/porttexts).
constexpr char kVirtualModuleText[] = QT_TRANSLATE_NOOP("PortDescription", "虚拟模块");

// Closes without hearing from the port again: errors raised while closing are of no interest,
// and the port may be on its way out of the library's table.
void Shut(QSerialPort& serial) {
    QObject::disconnect(&serial, nullptr, nullptr, nullptr);
    if (serial.isOpen()) {
        serial.close();
    }
}

} // namespace

struct QtSerialLibrary::OpenPort {
    PortEntry entry;
    LineSettings line;
    std::uint32_t writeTimeout = kDefaultWriteTimeoutMs;
    std::unique_ptr<QSerialPort> serial;
    bool lost = false;
};

std::vector<SystemPort> ListSystemPorts() {
    std::vector<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back({info.systemLocation(),
                         info.description().isEmpty() ? info.manufacturer() : info.description()});
    }
    return ports;
}

QtSerialLibrary::QtSerialLibrary() : QtSerialLibrary(PortTable::defaultFolder()) {}

QtSerialLibrary::QtSerialLibrary(QString portsFolder, SystemPortLister lister, Clock* time)
    : table_(std::move(portsFolder)), lister_(std::move(lister)),
      ownTime_(time ? nullptr : std::make_unique<RealClock>()),
      network_(time ? *time : *ownTime_, errors_) {}

QtSerialLibrary::~QtSerialLibrary() {
    for (auto& [number, open] : open_) {
        Shut(*open->serial);
    }
}

QtSerialLibrary::OpenPort* QtSerialLibrary::find(int port) const {
    const auto it = open_.find(port);
    return it == open_.end() ? nullptr : it->second.get();
}

int QtSerialLibrary::fail(int port, PortError error) {
    errors_[port] = std::move(error);
    return -1;
}

// The folder is listed and every device looked at once per sweep, not at each of its hundred
// opens: with 100 pinned entries that was 100 x 100 lookups.
void QtSerialLibrary::rescanPorts() {
    systemPorts_ = lister_();
    QStringList devices;
    for (const SystemPort& p : systemPorts_) {
        devices.append(p.device);
    }
    table_.setSystemDevices(devices);
    listed_ = table_.entries();
    scanned_ = true;
    sweeping_ = true;
}

void QtSerialLibrary::endSweep() {
    sweeping_ = false;
}

// Enumerating takes some 15 ms: the system's devices are enumerated on first use and at each
// sweep; an open after the sweep reads the ports folder again to see that its number still
// means the listed device.
void QtSerialLibrary::ensureScanned() const {
    if (!scanned_) {
        auto* self = const_cast<QtSerialLibrary*>(this);
        self->rescanPorts();
        self->endSweep();
    }
}

// A number whose link went away may be taken by another device (a virtual module ends, the
// system's /dev/ttyS0 moves up); one pinned after the sweep hides the listed device. Either way
// a write would reach a device the operator did not pick. A virtual module started again under
// its own link is the same port: the link says so, whatever terminal it got this time.
std::optional<PortEntry> QtSerialLibrary::entryToOpen(int port) {
    const auto it = listed_.find(port);
    const std::optional<PortEntry> listed =
        it == listed_.end() ? std::nullopt : std::optional<PortEntry>(it->second);
    if (sweeping_) {
        return listed;
    }
    const std::optional<PortEntry> now = table_.entry(port);
    const bool wasThere = listed && !listed->dangling;
    const bool isThere = now && !now->dangling;
    const bool samePin =
        listed && now && listed->pinned && now->pinned && listed->path == now->path;
    if (!isThere && (!wasThere || samePin)) {
        return listed; // gone, or never there: no such device
    }
    const bool moduleBack =
        samePin && IsPseudoTerminal(now->device) && (!wasThere || IsPseudoTerminal(listed->device));
    if (moduleBack || (wasThere && isThere && SameDevice(*listed, *now))) {
        return now;
    }
    PortError e(PortError::Kind::Moved, wasThere ? listed->device : QString());
    e.now = isThere ? now->device : QString();
    e.detail = QStringLiteral("COM%1 was %2 at the sweep, now %3")
                   .arg(port)
                   .arg(e.device.isEmpty() ? QStringLiteral("nothing") : e.device,
                        e.now.isEmpty() ? QStringLiteral("nothing") : e.now);
    fail(port, std::move(e));
    return std::nullopt;
}

int QtSerialLibrary::sio_open(int port) {
    if (network_.holds(port)) {
        return network_.open(port, {}); // refused: already open
    }
    if (const OpenPort* already = find(port)) {
        return fail(
            port,
            {PortError::Kind::InUse, already->entry.device, {}, QStringLiteral("already open")});
    }
    ensureScanned();
    errors_.erase(port);
    const std::optional<PortEntry> found = entryToOpen(port);
    if (!found) {
        if (errors_.contains(port)) {
            return -1; // moved
        }
        return fail(port, {PortError::Kind::NoSuchDevice,
                           {},
                           {},
                           QStringLiteral("no device has number %1").arg(port)});
    }
    const PortEntry& entry = *found;
    if (entry.address) {
        return network_.open(port, entry);
    }
    if (entry.dangling) {
        return fail(
            port, {PortError::Kind::NoSuchDevice,
                   entry.device,
                   {},
                   QStringLiteral("%1 points at %2, which is gone").arg(entry.path, entry.device)});
    }
#ifdef Q_OS_UNIX
    if (!entry.identity.character) {
        return fail(port, {PortError::Kind::NotSerial,
                           entry.device,
                           {},
                           QStringLiteral("%1 is no character device").arg(entry.device)});
    }
#endif
    auto open = std::make_unique<OpenPort>();
    open->entry = entry;
    open->line = lines_[port];
    if (!openDevice(port, *open)) {
        return -1;
    }
    errors_.erase(port);
    open_[port] = std::move(open);
    return 0;
}

// The device itself is opened, not the link: a link changed since the sweep cannot redirect
// the open, and the lock file is the device's own (LCK..ttyUSB0), which kt26ctl and other
// programs see.
bool QtSerialLibrary::openDevice(int port, OpenPort& open) {
    open.serial = std::make_unique<QSerialPort>();
    QSerialPort& serial = *open.serial;
    if (PortError e = OpenSerialDevice(serial, open.entry.device, open.line.baud, open.line.mode,
                                       open.line.flow);
        e.kind != PortError::Kind::None) {
        fail(port, std::move(e));
        open.serial.reset();
        return false;
    }
    if (!isListedDevice(open)) {
        Shut(serial);
        open.serial.reset();
        fail(port, {PortError::Kind::Moved,
                    open.entry.device,
                    {},
                    QStringLiteral("another device has taken the name"),
                    {},
                    open.entry.device});
        return false;
    }
    serial.clearError();
    open.lost = false;
    watchForLoss(port, open);
    return true;
}

// What was opened is the node looked at during the sweep, not a new one under its name.
bool QtSerialLibrary::isListedDevice(const OpenPort& open) const {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(open.serial->handle(), &st) != 0) {
        return false;
    }
    const DeviceIdentity opened = IdentityOf(st);
    return opened.number == open.entry.identity.number;
#else
    Q_UNUSED(open);
    return true;
#endif
}

// Once the device is gone, read() returns 0 and ReadError comes tens of thousands of times a
// second while the port stays open: the first ReadError or ResourceError of a hung-up device
// ends it.
void QtSerialLibrary::watchForLoss(int port, OpenPort& open) {
    QSerialPort* serial = open.serial.get();
    QObject::connect(
        serial, &QSerialPort::errorOccurred, serial,
        [this, port, serial](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) {
                return;
            }
            OpenPort* o = find(port);
            if (!o || o->serial.get() != serial || o->lost) {
                return;
            }
            if (!DeviceHungUp(*serial)) {
                serial->clearError();
                return;
            }
            o->lost = true;
            // After a ReadError the system's text is a stale one ("Inappropriate ioctl").
            const QString detail = error == QSerialPort::ResourceError
                                       ? serial->errorString()
                                       : QStringLiteral("read failed: the device went away");
            errors_[port] = {PortError::Kind::Lost, o->entry.device, {}, detail};
            // Not closed from inside its own signal; the event loop runs this next.
            QMetaObject::invokeMethod(
                serial,
                [serial] {
                    if (serial->isOpen()) {
                        serial->close();
                    }
                },
                Qt::QueuedConnection);
        });
}

bool QtSerialLibrary::dropIfLost(OpenPort& open) {
    if (!open.lost) {
        return false;
    }
    Shut(*open.serial);
    return true;
}

int QtSerialLibrary::sio_close(int port) {
    if (network_.holds(port)) {
        return network_.close(port);
    }
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return -1;
    }
    Shut(*it->second->serial);
    open_.erase(it);
    return 0;
}

int QtSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
    if (network_.holds(port)) {
        return network_.ioctl(port, baudCode, mode);
    }
    OpenPort* o = find(port);
    if (!o) {
        return -1;
    }
    const int baud = BaudrateOf(static_cast<std::int16_t>(baudCode));
    const auto line = DecodeLineMode(mode);
    if (baud < 0 || !line) {
        return fail(port, {PortError::Kind::UnsupportedSetting,
                           o->entry.device,
                           {},
                           QStringLiteral("rate code %1, mode %2").arg(baudCode).arg(mode)});
    }
    LineSettings wanted = o->line;
    wanted.baud = baud;
    wanted.mode = *line;
    return applyLine(port, wanted);
}

int QtSerialLibrary::sio_flowctrl(int port, int mode) {
    if (network_.holds(port)) {
        return network_.flowctrl(port, mode);
    }
    OpenPort* o = find(port);
    if (!o) {
        return -1;
    }
    const auto flow = DecodeFlowMode(mode);
    if (!flow) {
        return fail(port, {PortError::Kind::UnsupportedSetting,
                           o->entry.device,
                           {},
                           QStringLiteral("flow mode %1").arg(mode)});
    }
    LineSettings wanted = o->line;
    wanted.flow = *flow;
    return applyLine(port, wanted);
}

// Line settings go in before open(), so a change means opening again; on failure the port is
// closed and the settings that worked stay for the next open.
int QtSerialLibrary::applyLine(int port, const LineSettings& wanted) {
    OpenPort* o = find(port);
    if (o->line == wanted) {
        return 0;
    }
    Shut(*o->serial);
    o->line = wanted;
    if (!openDevice(port, *o)) {
        open_.erase(port);
        return -1;
    }
    lines_[port] = wanted;
    return 0;
}

int QtSerialLibrary::sio_DTR(int port, int state) {
    return setModemLine(port, true, state);
}

int QtSerialLibrary::sio_RTS(int port, int state) {
    return setModemLine(port, false, state);
}

// A pseudo-terminal has no modem lines and answers "Inappropriate ioctl": nothing to set.
int QtSerialLibrary::setModemLine(int port, bool dtr, int state) {
    if (network_.holds(port)) {
        return 0; // no modem lines over the network
    }
    OpenPort* o = find(port);
    if (!o) {
        return -1;
    }
    QSerialPort& serial = *o->serial;
    const bool ok =
        dtr ? serial.setDataTerminalReady(state != 0) : serial.setRequestToSend(state != 0);
    const auto error = serial.error();
    const QString text = serial.errorString();
    serial.clearError();
    if (ok) {
        return 0;
    }
    const bool rtsUnderHardwareFlow = !dtr && o->line.flow == FlowControl::Hardware;
    if (error == QSerialPort::UnsupportedOperationError && !rtsUnderHardwareFlow) {
        return 0;
    }
    return fail(port, {PortError::Kind::Other, o->entry.device, {}, text});
}

int QtSerialLibrary::sio_getbaud(int port) {
    if (network_.holds(port)) {
        return network_.getbaud(port);
    }
    const OpenPort* o = find(port);
    return o ? o->line.baud : -1;
}

Rs485Outcome QtSerialLibrary::enableRs485(int port) {
    const OpenPort* o = find(port);
    if (!o || !o->serial) {
        return {false, 0, QStringLiteral("not an open serial port")};
    }
#ifdef Q_OS_WIN
    return EnableRs485(-1);
#else
    return EnableRs485(o->serial->handle());
#endif
}

// An open serial port that has not gone away, or none (one that went is dropped).
QtSerialLibrary::OpenPort* QtSerialLibrary::usable(int port) const {
    OpenPort* o = find(port);
    return o && !dropIfLost(*o) ? o : nullptr;
}

// Never waits: waitForReadyRead(0) only moves what the system holds into the port's buffer,
// since the poll timer, not readyRead, drives reading.
int QtSerialLibrary::sio_read(int port, std::uint8_t* buf, int len) {
    if (network_.holds(port)) {
        return network_.read(port, buf, len);
    }
    OpenPort* o = usable(port);
    if (!o || len <= 0) {
        return o ? 0 : -1;
    }
    QSerialPort& serial = *o->serial;
    serial.waitForReadyRead(0);
    const qint64 n = serial.isOpen() ? serial.read(reinterpret_cast<char*>(buf), len) : -1;
    if (n > 0) {
        return static_cast<int>(n); // what came before a loss is still delivered
    }
    if (dropIfLost(*o)) {
        return -1;
    }
    serial.clearError();
    return n < 0 ? -1 : 0;
}

int QtSerialLibrary::sio_write(int port, const std::uint8_t* buf, int len) {
    if (network_.holds(port)) {
        return network_.write(port, buf, len);
    }
    OpenPort* o = usable(port);
    if (!o || len <= 0) {
        return o ? 0 : -1;
    }
    QSerialPort& serial = *o->serial;
    if (serial.write(reinterpret_cast<const char*>(buf), len) != len) {
        const QString text = serial.errorString();
        serial.clearError();
        return dropIfLost(*o) ? -1
                              : fail(port, {PortError::Kind::Other, o->entry.device, {}, text});
    }
    QDeadlineTimer deadline(static_cast<qint64>(o->writeTimeout));
    // Waiting with nothing queued would sit out the whole timeout.
    while (serial.bytesToWrite() > 0 && !o->lost && !deadline.hasExpired()) {
        if (!serial.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) &&
            serial.error() != QSerialPort::TimeoutError) {
            break;
        }
    }
    if (dropIfLost(*o)) {
        return -1;
    }
    const qint64 left = serial.bytesToWrite();
    serial.clearError();
    if (left > 0) {
        // A late frame must not go out later, in front of the next one.
        serial.clear(QSerialPort::Output);
        fail(port, {PortError::Kind::Other,
                    o->entry.device,
                    {},
                    QStringLiteral("write timed out after %1 ms").arg(o->writeTimeout)});
        return static_cast<int>(len - left);
    }
    return len;
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, std::uint32_t& ms) {
    if (network_.holds(port)) {
        return network_.getWriteTimeout(port, ms);
    }
    const OpenPort* o = find(port);
    if (!o) {
        return -1;
    }
    ms = o->writeTimeout;
    return 0;
}

int QtSerialLibrary::sio_SetWriteTimeouts(int port, std::uint32_t ms) {
    if (network_.holds(port)) {
        return network_.setWriteTimeout(port, ms);
    }
    OpenPort* o = find(port);
    if (!o) {
        return -1;
    }
    o->writeTimeout = ms;
    return 0;
}

PortError QtSerialLibrary::lastError(int port) const {
    const auto it = errors_.find(port);
    return it == errors_.end() ? PortError{} : it->second;
}

// As listed at the last sweep.
PortDescription QtSerialLibrary::describe(int port) const {
    ensureScanned();
    const auto it = listed_.find(port);
    if (it == listed_.end()) {
        return {};
    }
    const PortEntry& entry = it->second;
    if (entry.address) {
        return NetworkSerialLibrary::describe(entry);
    }
    PortDescription d{entry.device, {}};
    if (entry.dangling) {
        return d;
    }
    if (IsPseudoTerminal(entry.device)) {
        d.description = QString::fromUtf8(kVirtualModuleText);
        return d;
    }
    for (const SystemPort& p : systemPorts_) {
        if (p.device == entry.device || DeviceBehind(p.device) == entry.device) {
            d.description = p.description;
            break;
        }
    }
    return d;
}

} // namespace kt26
