// SPDX-License-Identifier: MIT
#pragma once
// Peers on loopback for network ports: ser2net serving a virtual module's pseudo-terminal
// (its configuration written to a temporary folder), and small misbehaving servers.

#include "codec/telnet.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kt26::testing {

// A port on 127.0.0.1 that nothing listens on at the moment of asking.
inline quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// Waits until something accepts connections on the port.
inline bool WaitForListener(quint16 port, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200)) {
            s.disconnectFromHost();
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

// ser2net with one connection: `telnet(rfc2217),tcp,...` or plain `tcp,...` in front of a
// device at 9600 8N1.
class Ser2netProcess {
public:
    enum class Mode { Raw, Rfc2217 };
    static constexpr int kReadyTimeoutMs = 5000;

    // On `port`, or on a free one.
    bool start(Mode mode, const QString& device, const QString& folder, quint16 port = 0) {
        port_ = port != 0 ? port : FreeLoopbackPort();
        const QString config = folder + QStringLiteral("/ser2net-%1.yaml").arg(port_);
        QFile file(config);
        if (port_ == 0 || !file.open(QIODevice::WriteOnly)) {
            return false;
        }
        const QString accepter =
            mode == Mode::Rfc2217 ? QStringLiteral("telnet(rfc2217),tcp") : QStringLiteral("tcp");
        file.write(QStringLiteral("connection: &kt26\n"
                                  "  accepter: %1,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,9600n81,local\n")
                       .arg(accepter)
                       .arg(port_)
                       .arg(device)
                       .toUtf8());
        file.close();
        // -n: stay in the foreground; -u: no lock files in the system's folders.
        process_.setProgram(QStringLiteral("ser2net"));
        process_.setArguments({QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"),
                               config, QStringLiteral("-P"), config + QStringLiteral(".pid")});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        return process_.waitForStarted(kReadyTimeoutMs) && WaitForListener(port_, kReadyTimeoutMs);
    }

    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(kReadyTimeoutMs);
        }
    }

    ~Ser2netProcess() { stop(); }

    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// A port on 127.0.0.1 where a connection is never made: it listens with a backlog of 0 and its
// queue is already full of connections it never accepts, so the system drops every further
// SYN and a client waits until its own timeout.
class BlackHole {
public:
    static constexpr int kFillers = 2;

    bool open() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return false;
        }
        port_ = ntohs(a.sin_port);
        for (int i = 0; i < kFillers; ++i) {
            const int f = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(f, F_SETFL, O_NONBLOCK);
            ::connect(f, reinterpret_cast<sockaddr*>(&a), len); // in progress, or queued
            fillers_.push_back(f);
        }
        QTest::qWait(100); // the queue fills
        return true;
    }
    quint16 port() const { return port_; }
    // True when one more connection is not made within `ms`.
    bool swallows(int ms) const {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        return !probe.waitForConnected(ms);
    }
    ~BlackHole() {
        for (const int f : fillers_) {
            ::close(f);
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
};

// A server that does `onConnection` with each client it accepts.
class FakePeer {
public:
    using Behaviour = std::function<void(QTcpSocket*)>;

    explicit FakePeer(Behaviour onConnection) : behaviour_(std::move(onConnection)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                behaviour_(s);
            }
        });
    }

    bool listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server_.serverPort(); }

    // Accepts and closes at once.
    static void CloseAtOnce(QTcpSocket* s) { s->disconnectFromHost(); }
    // Accepts and never says a word.
    static void Silent(QTcpSocket*) {}
    // A Telnet server without the COM-PORT-OPTION: it takes binary and refuses the rest.
    static void RefuseComPort(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            const QByteArray in = s->readAll();
            QByteArray out;
            for (qsizetype i = 0; i + 2 < in.size(); ++i) {
                if (static_cast<quint8>(in[i]) != 0xFF) {
                    continue;
                }
                const auto verb = static_cast<quint8>(in[i + 1]);
                const auto option = static_cast<quint8>(in[i + 2]);
                const bool binary = option == 0;
                if (verb == 0xFB) { // WILL: DO binary, DONT the rest
                    out += QByteArray("\xFF") + char(binary ? 0xFD : 0xFE) + char(option);
                } else if (verb == 0xFD) { // DO: WILL binary, WONT the rest
                    out += QByteArray("\xFF") + char(binary ? 0xFB : 0xFC) + char(option);
                }
                i += 2;
            }
            s->write(out);
        });
    }
    // Answers anything with a Telnet greeting: not Modbus TCP.
    static void TalkTelnet(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write(QByteArray::fromHex("fffb01fffb03fffd18"));
        });
    }

    // Takes the request and answers its first byte, then closes.
    static void CloseAfterFirstByte(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write(QByteArray::fromHex("01"));
            s->flush();
            s->disconnectFromHost();
        });
    }

    // Half of the temperature's reply, then nothing more.
    static void HalfFrame(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write(QByteArray::fromHex("010302"));
        });
    }

    // Agrees to the COM-PORT-OPTION but never confirms a line setting.
    static void HalfComPort(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            const QByteArray in = s->readAll();
            QByteArray out;
            for (qsizetype i = 0; i + 2 < in.size(); ++i) {
                if (static_cast<quint8>(in[i]) != 0xFF) {
                    continue;
                }
                const auto verb = static_cast<quint8>(in[i + 1]);
                if (verb == 0xFB) { // WILL: DO
                    out += QByteArray("\xFF\xFD") + in[i + 2];
                } else if (verb == 0xFD) { // DO: WILL
                    out += QByteArray("\xFF\xFB") + in[i + 2];
                }
                i += 2;
            }
            s->write(out);
        });
    }

    // Faults that fail a connection half-way, for tables of them.
    enum class Kind { Silent, CloseAfterFirstByte, HalfFrame, RefuseComPort, HalfComPort, None };
    // Listening (on `port`, or any free one), or null for Kind::None and when it cannot listen.
    static std::unique_ptr<FakePeer> Make(Kind kind, quint16 port = 0) {
        Behaviour b;
        switch (kind) {
        case Kind::Silent:
            b = Silent;
            break;
        case Kind::CloseAfterFirstByte:
            b = CloseAfterFirstByte;
            break;
        case Kind::HalfFrame:
            b = HalfFrame;
            break;
        case Kind::RefuseComPort:
            b = RefuseComPort;
            break;
        case Kind::HalfComPort:
            b = HalfComPort;
            break;
        case Kind::None:
            return nullptr;
        }
        auto peer = std::make_unique<FakePeer>(b);
        return peer->listen(port) ? std::move(peer) : nullptr;
    }

private:
    QTcpServer server_;
    Behaviour behaviour_;
};

// Ends a connection with a reset (RST) instead of the orderly close.
// False when the socket had no connection left to reset.
inline bool ResetConnection(QTcpSocket* s) {
    const linger now{1, 0};
    const bool set =
        s->socketDescriptor() >= 0 && ::setsockopt(static_cast<int>(s->socketDescriptor()),
                                                   SOL_SOCKET, SO_LINGER, &now, sizeof now) == 0;
    s->abort();
    return set;
}

// Passes each client's bytes to a server on loopback and back, and cuts the connection when
// the client's request number `cutAt` comes (counted from 1: chunks that carry data, not only
// Telnet negotiation; a client that waits for each reply sends a request a chunk). That
// request is not passed on; the server side is closed too. 0 never cuts.
class CuttingRelay {
public:
    enum class Cut { Reset, Close };

    CuttingRelay(quint16 target, int cutAt, Cut cut, bool telnet)
        : target_(target), cutAt_(cutAt), cut_(cut), telnet_(telnet) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                relay(s);
            }
        });
    }

    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    int requests() const { return requests_; }
    bool cut() const { return done_; }
    int connections() const { return connections_; }
    // Connections ended with a reset, as asked.
    int resets() const { return resets_; }
    // Cuts the connections that are up now, whatever the count.
    void cutNow() {
        for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) {
            if (s->parent() == &server_ && s->state() == QAbstractSocket::ConnectedState) {
                end(s);
            }
        }
    }

private:
    void relay(QTcpSocket* client) {
        ++connections_;
        auto* upstream = new QTcpSocket(client);
        auto decoder = std::make_shared<kt26::telnet::Decoder>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, decoder] {
            const QByteArray in = client->readAll();
            if (carriesData(*decoder, in) && !done_ && ++requests_ == cutAt_) {
                done_ = true;
                end(client);
                return;
            }
            upstream->write(in);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [client, upstream] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client,
                         [client] { client->deleteLater(); });
        upstream->connectToHost(QHostAddress::LocalHost, target_);
    }

    bool carriesData(kt26::telnet::Decoder& decoder, const QByteArray& in) const {
        if (!telnet_) {
            return !in.isEmpty();
        }
        kt26::telnet::Bytes data;
        std::vector<kt26::telnet::Command> commands;
        decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(in.constData()),
                               static_cast<std::size_t>(in.size())),
                     data, commands);
        return !data.empty();
    }

    void end(QTcpSocket* client) {
        for (QTcpSocket* up : client->findChildren<QTcpSocket*>()) {
            QObject::disconnect(up, nullptr, nullptr, nullptr); // it would close the client
            up->abort();
        }
        if (cut_ == Cut::Reset) {
            resets_ += ResetConnection(client) ? 1 : 0;
        } else {
            client->disconnectFromHost();
        }
    }

    QTcpServer server_;
    quint16 target_;
    int cutAt_;
    Cut cut_;
    bool telnet_;
    int requests_ = 0;
    int connections_ = 0;
    int resets_ = 0;
    bool done_ = false;
};

} // namespace kt26::testing
