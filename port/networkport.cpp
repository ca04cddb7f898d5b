// SPDX-License-Identifier: MIT
#include "port/networkport.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <utility>

namespace kt26 {

namespace {

// Each connection, its line settings and why it failed; debug is off unless QT_LOGGING_RULES
// turns it on ("kt26.link.network.debug=true").
Q_LOGGING_CATEGORY(lcNetwork, "kt26.link.network", QtInfoMsg)

std::uint8_t TelnetParity(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return telnet::kParityOdd;
    case Parity::Even:
        return telnet::kParityEven;
    case Parity::None:
        break;
    }
    return telnet::kParityNone;
}

// A line mode knows one or two stop bits, so these two sizes are all that is asked for.
std::uint8_t TelnetStopSize(const LineMode& mode) {
    return mode.twoStopBits ? telnet::kStopSize2 : telnet::kStopSize1;
}

const char* ParityName(std::uint32_t code) {
    switch (code) {
    case telnet::kParityNone:
        return "none";
    case telnet::kParityOdd:
        return "odd";
    case telnet::kParityEven:
        return "even";
    default:
        return "another";
    }
}

// The socket may be in the middle of raising a signal when its port is dropped: it is cut off
// from us at once and deleted by the event loop.
void Retire(std::unique_ptr<QTcpSocket>& socket) {
    if (!socket) {
        return;
    }
    QTcpSocket* s = socket.release();
    // Disconnected before abort(), which could otherwise raise disconnected and bring
    // onSocketError back into a port that is being dropped.
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    s->abort();
    s->deleteLater();
}

} // namespace

NetworkPort::NetworkPort(NetworkAddress address, Clock& time)
    : address_(std::move(address)), time_(time) {}

NetworkPort::~NetworkPort() {
    Retire(socket_);
}

// Drops the connection without raising Failed or changing state_. Frames still queued are lost,
// but bytes already received can still be read.
void NetworkPort::abandon() {
    Retire(socket_);
    if (timer_) {
        timer_->setEnabled(false);
    }
    queued_.clear();
}

void NetworkPort::connectIfIdle() {
    // A failed port is not Idle, so calling this again does not connect it anew.
    if (state_ == State::Idle) {
        startConnect();
    }
}

// The handlers and the timer are in place before connectToHost, because that call can already
// report a failure. The socket is the context of its own connections, so they end with it.
void NetworkPort::startConnect() {
    state_ = State::Connecting;
    startTick_ = time_.tickCount();
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket_.get();
    QObject::connect(s, &QTcpSocket::connected, s, [this] { onConnected(); });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this] { onSocketBytes(); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this] { onSocketError(); });
    // A server that ends the connection without an error (a clean close) is no less gone.
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] { onSocketError(); });
    timer_ = time_.createTimer();
    timer_->Tick.connect([this] { onTimeout(); });
    armTimer(kConnectTimeoutMs);
    qCDebug(lcNetwork) << "connecting to" << name();
    // An address the system refuses at once (no route, an address family the host lacks)
    // fails inside connectToHost, before the caller of connectIfIdle can hear of it: the
    // failure is told from the timer instead, as soon as the event loop runs.
    insideConnect_ = true;
    s->connectToHost(address_.host, address_.port);
    insideConnect_ = false;
    // The short wait takes the place of the connect timeout; onTimeout then finds the stored cause
    // and reports it.
    if (!failedInsideConnect_.isEmpty()) {
        armTimer(1); // a window timer of interval 0 never fires
    }
}

// One timer serves the connect limit, the answer limit and the delayed failure, so arming it
// replaces whatever wait was running.
void NetworkPort::armTimer(int ms) {
    timer_->setEnabled(false);
    timer_->setInterval(ms);
    timer_->setEnabled(true);
}

void NetworkPort::onConnected() {
    // Small request frames go out at once instead of being held back to be joined with later ones.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Raw TCP and Modbus TCP have no settings to agree on, so they are open as soon as the socket
    // is. Frames queued meanwhile are sent before Opened is raised, ahead of anything a receiver
    // of that event writes.
    if (address_.kind != NetworkAddress::Kind::Rfc2217) {
        timer_->setEnabled(false);
        state_ = State::Open;
        connectMs_ = static_cast<int>(time_.tickCount() - startTick_);
        flushQueued();
        raise(Opened);
        return;
    }
    state_ = State::Negotiating;
    armTimer(kAnswerTimeoutMs);
    send(telnet_.start());
}

// For rfc2217 the settings are only marked here and sent once the server has accepted the option.
// On an open port the state goes back to Negotiating, so that writes are queued until the new
// settings are confirmed, and Opened is raised again afterwards. The other kinds just store the
// values.
void NetworkPort::setLine(int baud, const LineMode& mode) {
    baud_ = baud;
    mode_ = mode;
    if (address_.kind != NetworkAddress::Kind::Rfc2217) {
        return;
    }
    lineToSend_ = true;
    if (state_ == State::Open) {
        state_ = State::Negotiating;
        armTimer(kAnswerTimeoutMs);
        becomeOpenIfReady();
    }
}

void NetworkPort::sendLine() {
    lineToSend_ = false;
    lineAwaited_ = true;
    // Confirmations of earlier settings must go first, or becomeOpenIfReady would take them as
    // answers to this request.
    telnet_.forgetConfirmed();
    telnet::Bytes out = telnet::SetBaudrate(static_cast<std::uint32_t>(baud_));
    for (const telnet::Bytes& b : {telnet::SetDataSize(static_cast<std::uint8_t>(mode_.dataBits)),
                                   telnet::SetParity(TelnetParity(mode_.parity)),
                                   telnet::SetStopSize(TelnetStopSize(mode_))}) {
        out.insert(out.end(), b.begin(), b.end());
    }
    qCDebug(lcNetwork) << name() << "line" << baud_ << "bit/s";
    send(out);
}

// rfc2217: usable once the server has taken the COM-PORT-OPTION and confirmed each setting.
void NetworkPort::becomeOpenIfReady() {
    using telnet::ComPortCommand;
    if (state_ != State::Negotiating) {
        return;
    }
    switch (telnet_.comPort()) {
    case telnet::ClientSession::ComPortState::Refused:
        fail(QStringLiteral("the server refuses the COM-PORT-OPTION (RFC 2217), so it cannot "
                            "take the line settings; use tcp:// if its settings are fixed"));
        return;
    case telnet::ClientSession::ComPortState::Asked:
        return;
    case telnet::ClientSession::ComPortState::Accepted:
        break;
    }
    // If setLine was never called, neither flag is set and the port opens as soon as the option is
    // accepted.
    if (lineToSend_) {
        sendLine();
    }
    if (lineAwaited_) {
        const auto rate = telnet_.confirmed(ComPortCommand::SetBaudrate);
        const auto size = telnet_.confirmed(ComPortCommand::SetDataSize);
        const auto parity = telnet_.confirmed(ComPortCommand::SetParity);
        const auto stop = telnet_.confirmed(ComPortCommand::SetStopSize);
        // The four confirmations may arrive in separate chunks. Each chunk calls this again, and
        // the port stays in Negotiating, with the timer running, until all are there.
        if (!rate || !size || !parity || !stop) {
            return;
        }
        lineAwaited_ = false;
        // A server may confirm another value than the one asked for: a request for 115200 answered
        // with 57600 ends in failure, as frames at the wrong rate would be unreadable to the
        // module.
        if (*rate != static_cast<std::uint32_t>(baud_)) {
            fail(QStringLiteral("the server set its port to %1 bit/s instead of %2")
                     .arg(*rate)
                     .arg(baud_));
            return;
        }
        if (*parity != TelnetParity(mode_.parity) || *stop != TelnetStopSize(mode_) ||
            *size != static_cast<std::uint32_t>(mode_.dataBits)) {
            fail(QStringLiteral("the server set %1 data bits, %2 parity, stop size %3 instead "
                                "of the settings asked for")
                     .arg(*size)
                     .arg(QLatin1String(ParityName(*parity)))
                     .arg(*stop));
            return;
        }
    }
    timer_->setEnabled(false);
    state_ = State::Open;
    // Keeps the time of the first opening; a later change of line settings comes through here too
    // and must not overwrite it.
    if (connectMs_ < 0) {
        connectMs_ = static_cast<int>(time_.tickCount() - startTick_);
    }
    flushQueued();
    raise(Opened);
}

void NetworkPort::onTimeout() {
    timer_->setEnabled(false);
    // Looked at before the state, which is still Connecting after a failure inside connectToHost
    // and would give the wrong cause. The exchange empties the text, so it is reported once.
    if (!failedInsideConnect_.isEmpty()) {
        fail(std::exchange(failedInsideConnect_, QString()));
        return;
    }
    if (state_ != State::Connecting && state_ != State::Negotiating) {
        return;
    }
    QString cause;
    if (state_ == State::Connecting) {
        cause = QStringLiteral("no connection within %1 s").arg(kConnectTimeoutMs / 1000);
    } else if (telnet_.comPort() == telnet::ClientSession::ComPortState::Asked) {
        cause = QStringLiteral("no answer to the COM-PORT-OPTION (RFC 2217) within %1 s; is it "
                               "a Telnet server with RFC 2217?")
                    .arg(kAnswerTimeoutMs / 1000);
    } else {
        cause = QStringLiteral("the server did not confirm the line settings within %1 s")
                    .arg(kAnswerTimeoutMs / 1000);
    }
    fail(cause);
}

// Serves both errorOccurred and disconnected, which can follow each other for one loss. The first
// leads to fail(), which sets Failed and gives up the socket, so the second returns here.
void NetworkPort::onSocketError() {
    if (state_ == State::Failed || !socket_) {
        return;
    }
    const auto error = socket_->error();
    QString cause;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        cause = QStringLiteral("host \"%1\" not found").arg(address_.host);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        cause = QStringLiteral("connection refused: nothing listens on port %1").arg(address_.port);
        break;
    case QAbstractSocket::NetworkError:
        cause = QStringLiteral("%1: no route from this host to %2")
                    .arg(socket_->errorString(), address_.host);
        break;
    case QAbstractSocket::UnsupportedSocketOperationError:
        cause = QStringLiteral("%1: this host cannot reach addresses such as %2")
                    .arg(socket_->errorString(), address_.host);
        break;
    case QAbstractSocket::RemoteHostClosedError:
    // A clean close seen through disconnected may have set no error, which reads as
    // UnknownSocketError.
    case QAbstractSocket::UnknownSocketError:
        cause = closedAtOnce() ? QStringLiteral("the server closed the connection at once")
                               : QStringLiteral("the server closed the connection");
        break;
    default:
        cause = socket_->errorString();
        break;
    }
    // connectToHost is still running on this socket, so the cause is only stored and the socket
    // stays in place.
    if (insideConnect_) {
        failedInsideConnect_ = cause;
        return;
    }
    // What came before the close is still delivered.
    if (socket_->bytesAvailable() > 0) {
        onSocketBytes();
        // Those last bytes can themselves fail the port, for example when they are not Modbus TCP;
        // that cause is then the one kept.
        if (state_ == State::Failed) {
            return;
        }
    }
    fail(cause);
}

// Before it was usable, or soon after and without a word: a server that takes the connection
// only to end it (its port busy, or the client not allowed).
bool NetworkPort::closedAtOnce() const {
    if (state_ != State::Open) {
        return true;
    }
    // startTick_ plus connectMs_ is the moment of first opening: started at 1000 and open after
    // 50, a close at 1200 counts as 150 ms.
    const auto sinceOpen = time_.tickCount() - startTick_ - static_cast<std::uint32_t>(connectMs_);
    return !heardFrom_ && sinceOpen < kAtOnceMs;
}

// The first failure wins. Unsent frames are dropped, but received_ is left alone so that read()
// can still hand out what came before. State, cause and error are all set before the event, so a
// receiver sees them complete.
void NetworkPort::fail(const QString& cause) {
    if (state_ == State::Failed) {
        return;
    }
    qCDebug(lcNetwork) << name() << "failed:" << cause;
    state_ = State::Failed;
    queued_.clear();
    if (timer_) {
        timer_->setEnabled(false);
    }
    cause_ = cause;
    error_ = {PortError::Kind::Lost, name(), {}, name() + QStringLiteral(": ") + cause};
    Retire(socket_);
    raise(Failed, error_); // last: a receiver may abandon this port
}

void NetworkPort::send(const telnet::Bytes& bytes) {
    if (!socket_ || bytes.empty()) {
        return;
    }
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket_->flush(); // hands the bytes to the system now, without waiting
}

int NetworkPort::write(const std::uint8_t* data, int len) {
    if (state_ == State::Failed) {
        return -1;
    }
    if (len <= 0) {
        return 0;
    }
    // Before the port is open, and while new line settings are being confirmed, the bytes are
    // copied to the queue and counted as written. The first write on an idle port also starts the
    // connection.
    if (state_ != State::Open) {
        queued_.emplace_back(reinterpret_cast<const char*>(data), len);
        connectIfIdle();
        return len;
    }
    sendData(data, len);
    return len;
}

void NetworkPort::flushQueued() {
    std::vector<QByteArray> frames;
    // The frames move to a local list, so a failure during sending, which clears queued_, cannot
    // remove them under the loop.
    frames.swap(queued_);
    for (const QByteArray& f : frames) {
        sendData(reinterpret_cast<const std::uint8_t*>(f.constData()), static_cast<int>(f.size()));
    }
}

void NetworkPort::sendData(const std::uint8_t* data, int len) {
    const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(len));
    switch (address_.kind) {
    case NetworkAddress::Kind::RawTcp:
        send(telnet::Bytes(bytes.begin(), bytes.end()));
        return;
    case NetworkAddress::Kind::Rfc2217:
        // In Telnet the byte 255 starts a command, so it has to be escaped within data.
        send(telnet::Escape(bytes));
        return;
    case NetworkAddress::Kind::ModbusTcp:
        break;
    }
    // Here the caller's bytes are a station address and the PDU, without a CRC. The address is
    // remembered because a unit fixed in the network address replaces it on the way out: station 3
    // with ?unit=1 goes to unit 1, and the answer is handed back as from station 3.
    if (pduFraming_) {
        if (bytes.size() < 2) {
            return;
        }
        requestAddress_ = bytes[0];
        send(mbap::Encode({++transaction_, address_.unit.value_or(bytes[0]),
                           ByteFrame(bytes.begin() + 1, bytes.end())}));
        return;
    }
    const ByteFrame rtu(bytes.begin(), bytes.end());
    // The transaction number moves on even if no request comes of the frame, so a late answer to
    // the previous one no longer matches.
    const auto request = mbap::RequestFromRtu(rtu, ++transaction_, address_.unit);
    if (!request) {
        // A frame the module would ignore on its line; the gateway would put a good CRC on it.
        qCDebug(lcNetwork) << name() << "not sent: no whole RTU frame with a good CRC";
        return;
    }
    requestAddress_ = rtu[0];
    send(*request);
}

void NetworkPort::onSocketBytes() {
    if (!socket_) {
        return;
    }
    const QByteArray chunk = socket_->readAll();
    if (chunk.isEmpty()) {
        return;
    }
    heardFrom_ = true;
    // Compared after decoding, so a chunk that held just Telnet negotiation or an outdated answer
    // raises no BytesArrived.
    const qsizetype before = received_.size();
    switch (address_.kind) {
    case NetworkAddress::Kind::RawTcp:
        keep(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
             static_cast<std::size_t>(chunk.size()));
        break;
    case NetworkAddress::Kind::Rfc2217:
        receiveTelnet(chunk);
        break;
    case NetworkAddress::Kind::ModbusTcp:
        receiveMbap(chunk);
        break;
    }
    if (state_ == State::Failed) {
        return;
    }
    if (received_.size() > before) {
        raise(BytesArrived);
    }
}

void NetworkPort::receiveTelnet(const QByteArray& chunk) {
    telnet::Bytes data;
    telnet::Bytes reply;
    telnet_.receive(std::span(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                              static_cast<std::size_t>(chunk.size())),
                    data, reply);
    // Replies to the server's negotiation go out before becomeOpenIfReady, which may send the line
    // settings or the queued frames.
    send(reply);
    keep(data.data(), data.size());
    becomeOpenIfReady();
}

void NetworkPort::receiveMbap(const QByteArray& chunk) {
    std::vector<mbap::Adu> adus;
    mbapIn_.feed(std::span(reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                           static_cast<std::size_t>(chunk.size())),
                 adus);
    for (const mbap::Adu& adu : adus) {
        // Only the answer to the latest request counts: with transaction_ at 7, an answer numbered
        // 6 is skipped.
        if (adu.transaction != transaction_) {
            continue; // the answer to a request given up on
        }
        const std::uint8_t station = address_.unit ? requestAddress_ : adu.unit;
        if (pduFraming_) {
            keep(&station, 1);
            keep(adu.pdu.data(), adu.pdu.size());
            continue;
        }
        const ByteFrame rtu = mbap::RtuFromResponse(adu, station);
        keep(rtu.data(), rtu.size());
    }
    // Checked after the loop, so that answers decoded from the same chunk are kept before the port
    // fails.
    if (mbapIn_.error() != mbap::Stream::Error::None) {
        fail(QStringLiteral("the server's answers are not Modbus TCP; is it a gateway?"));
    }
}

void NetworkPort::keep(const std::uint8_t* data, std::size_t len) {
    // received_ never grows past kMaxReceived, so the room is not negative; when it is full, the
    // newest bytes are dropped and the older ones stay.
    const auto room = static_cast<std::size_t>(kMaxReceived - received_.size());
    received_.append(reinterpret_cast<const char*>(data),
                     static_cast<qsizetype>(std::min(len, room)));
}

int NetworkPort::read(std::uint8_t* buf, int len) {
    if (received_.isEmpty()) {
        // After a failure the remaining bytes are read first; -1 comes once nothing is left.
        return state_ == State::Failed ? -1 : 0;
    }
    const auto n = std::min<qsizetype>(len, received_.size());
    std::copy_n(received_.constData(), n, reinterpret_cast<char*>(buf));
    received_.remove(0, n);
    return static_cast<int>(n);
}

} // namespace kt26
