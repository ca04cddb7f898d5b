// SPDX-License-Identifier: MIT
#include "link/networklibrary.h"

#include "link/ratetable.h"

namespace kt26 {

namespace {

// What each kind of address is; the window shows it in its language (ui/main/porttexts).
constexpr char kRawText[] =
    QT_TRANSLATE_NOOP("PortDescription", "网络串口服务器，原始 TCP，串口参数由服务器设定");
constexpr char kRfc2217Text[] =
    QT_TRANSLATE_NOOP("PortDescription", "网络串口服务器，RFC 2217，串口参数由本工具设定");
constexpr char kModbusTcpText[] = QT_TRANSLATE_NOOP(
    "PortDescription", "Modbus TCP 网关: 请求以 MBAP 发出，回复转换为 RTU 帧，监视窗显示 RTU 帧");

} // namespace

// The error map belongs to the caller and must outlive this object; failures recorded here are
// read there.
NetworkSerialLibrary::NetworkSerialLibrary(Clock& time, std::map<int, PortError>& errors)
    : time_(time), errors_(errors) {}

// Returns -1 so that a caller can record the error and fail in one statement.
int NetworkSerialLibrary::fail(int port, PortError error) {
    errors_[port] = std::move(error);
    return -1;
}

// Makes no connection yet; that starts at ioctl. An address that cannot be parsed still opens with
// 0: its AddressError is stored in place of a connection, and the first call that goes through
// usable reports it.
int NetworkSerialLibrary::open(int port, const PortEntry& entry) {
    const QString text = entry.address.value_or(QString());
    if (holds(port)) {
        return fail(port, {PortError::Kind::InUse, text, {}, QStringLiteral("already open")});
    }
    Open o;
    o.text = text;
    auto parsed = ParseNetworkAddress(text);
    if (auto* a = std::get_if<NetworkAddress>(&parsed)) {
        o.port = std::make_unique<NetworkPort>(std::move(*a), time_);
    } else {
        o.port = std::get<AddressError>(parsed);
    }
    open_[port] = std::move(o);
    // An error left from an earlier use of this number must not be taken for one of the new
    // opening.
    errors_.erase(port);
    return 0;
}

int NetworkSerialLibrary::close(int port) {
    // Erasing the entry also destroys the NetworkPort it owns. Closing a port that is not open
    // gives -1.
    return open_.erase(port) == 1 ? 0 : -1;
}

// The connection of an open port that has not failed, the failure recorded otherwise.
NetworkPort* NetworkSerialLibrary::usable(int port) {
    const auto it = open_.find(port);
    if (it == open_.end()) {
        // A port that was never opened yields null without an error being recorded.
        return nullptr;
    }
    if (const auto* bad = std::get_if<AddressError>(&it->second.port)) {
        fail(port, {PortError::Kind::Other, it->second.text, {}, bad->message});
        return nullptr;
    }
    NetworkPort* net = std::get<std::unique_ptr<NetworkPort>>(it->second.port).get();
    // A failed connection stays usable while received bytes remain. With 5 bytes left, reads still
    // hand them out, and only after the last one does the failure reach the caller.
    if (net->state() == NetworkPort::State::Failed && net->available() == 0) {
        fail(port, net->error());
        return nullptr;
    }
    return net;
}

int NetworkSerialLibrary::ioctl(int port, int baudCode, int mode) {
    NetworkPort* net = usable(port);
    if (!net) {
        return -1;
    }
    const int baud = BaudrateOf(static_cast<std::int16_t>(baudCode));
    const auto line = DecodeLineMode(mode);
    // Rate and mode are both checked before either is applied, so a refused call leaves the
    // connection's settings as they were.
    if (baud < 0 || !line) {
        return fail(port, {PortError::Kind::UnsupportedSetting,
                           net->address().text(),
                           {},
                           QStringLiteral("rate code %1, mode %2").arg(baudCode).arg(mode)});
    }
    // The line settings go in before the connection is started, so they are in place when it comes
    // up.
    net->setLine(baud, *line);
    net->connectIfIdle();
    return 0;
}

int NetworkSerialLibrary::flowctrl(int port, int mode) {
    NetworkPort* net = usable(port);
    if (!net) {
        return -1;
    }
    if (mode != kFlowNone) {
        return fail(port, {PortError::Kind::UnsupportedSetting,
                           net->address().text(),
                           {},
                           QStringLiteral("flow control is the server's setting")});
    }
    return 0;
}

int NetworkSerialLibrary::getbaud(int port) const {
    // Uses connection, not usable: asking for the rate records no error, and a failed connection
    // still tells its rate.
    const NetworkPort* net = connection(port);
    return net ? net->baud() : -1;
}

int NetworkSerialLibrary::read(int port, std::uint8_t* buf, int len) {
    NetworkPort* net = usable(port);
    if (!net) {
        return -1;
    }
    net->connectIfIdle();
    // The length is looked at after usable, so even a read of no bytes reports a failed
    // connection.
    return len <= 0 ? 0 : net->read(buf, len);
}

int NetworkSerialLibrary::write(int port, const std::uint8_t* buf, int len) {
    NetworkPort* net = usable(port);
    if (!net) {
        return -1;
    }
    const int n = net->write(buf, len);
    if (n < 0) {
        // Recorded at once, because the caller asks for the reason right after a negative result.
        fail(port, net->error());
    }
    return n;
}

int NetworkSerialLibrary::getWriteTimeout(int port, std::uint32_t& ms) const {
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return -1;
    }
    // Hands back the stored number, which lets a caller save the timeout, change it for one write
    // and restore it.
    ms = it->second.writeTimeout;
    return 0;
}

int NetworkSerialLibrary::setWriteTimeout(int port, std::uint32_t ms) {
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return -1;
    }
    it->second.writeTimeout = ms; // writes never wait: the socket takes the bytes at once
    return 0;
}

// Null for a port that is not open or whose address was bad; a failed connection is still
// returned.
NetworkPort* NetworkSerialLibrary::connection(int port) const {
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return nullptr;
    }
    const auto* net = std::get_if<std::unique_ptr<NetworkPort>>(&it->second.port);
    return net ? net->get() : nullptr;
}

// Works from the entry alone, so a port can be described without being opened. For a bad address
// the parser's message takes the place of the description.
PortDescription NetworkSerialLibrary::describe(const PortEntry& entry) {
    const QString text = entry.address.value_or(QString());
    const auto parsed = ParseNetworkAddress(text);
    if (const auto* bad = std::get_if<AddressError>(&parsed)) {
        return {text, bad->message};
    }
    switch (std::get<NetworkAddress>(parsed).kind) {
    case NetworkAddress::Kind::RawTcp:
        return {text, QString::fromUtf8(kRawText)};
    case NetworkAddress::Kind::Rfc2217:
        return {text, QString::fromUtf8(kRfc2217Text)};
    case NetworkAddress::Kind::ModbusTcp:
        // Leaves the switch for the return below it, so the function ends in a return whatever the
        // kind.
        break;
    }
    return {text, QString::fromUtf8(kModbusTcpText)};
}

} // namespace kt26
