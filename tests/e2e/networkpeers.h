// SPDX-License-Identifier: MIT
#pragma once
// Peers on loopback for network ports: ser2net serving a virtual module's pseudo-terminal
// (its configuration written to a temporary folder), and small misbehaving servers.

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <functional>
#include <memory>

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

    bool start(Mode mode, const QString& device, const QString& folder) {
        port_ = FreeLoopbackPort();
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

} // namespace kt26::testing
