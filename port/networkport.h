// SPDX-License-Identifier: MIT
#pragma once
// One network port: a TCP connection to a serial server or a Modbus TCP gateway that reads and
// writes RTU frames like a serial port. Nothing here waits: the connection is made in the
// background with a timeout, writes made before it is up are queued, and whatever goes wrong
// later (refused, no answer, closed by the server) fails the port as Lost, with the address
// and the cause in its error.
//
// tcp://      bytes pass as they are; the line settings are the server's.
// rfc2217://  Telnet with the COM-PORT-OPTION: line settings are sent to the server, which
//             confirms them; data waits until it has, so no frame goes out at the old rate.
// modbus-tcp:// each RTU frame written goes out as an MBAP request, and the gateway's answer
//             comes back as an RTU frame with a fresh CRC (the gateway checked the line's).

#include "codec/mbap.h"
#include "codec/telnet.h"
#include "port/linemode.h"
#include "port/networkaddress.h"
#include "port/porterror.h"
#include "toolkit/clock.h"
#include "toolkit/event.h"

#include <QByteArray>
#include <memory>
#include <vector>

class QTcpSocket;

namespace kt26 {

class NetworkPort {
public:
    // How long the connection, and for rfc2217 the server's answer to the COM-PORT-OPTION and
    // to each line setting, may take.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kAnswerTimeoutMs = 2000;
    // Received bytes kept until read; a server that floods the port loses the excess.
    static constexpr qsizetype kMaxReceived = 64 * 1024;
    // A close this soon after connecting, with nothing heard, is told as closing "at once".
    static constexpr std::uint32_t kAtOnceMs = 1000;

    enum class State { Idle, Connecting, Negotiating, Open, Failed };

    NetworkPort(NetworkAddress address, Clock& time);
    ~NetworkPort();
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    // Starts connecting unless it has already begun. Opening a port number does not connect,
    // so a sweep over the numbers touches no server.
    void connectIfIdle();
    // rfc2217: sent to the server (now or once connected); other kinds keep it for getbaud.
    void setLine(int baud, const LineMode& mode);
    int baud() const { return baud_; }
    // modbus-tcp: the bytes written and read are station and PDU without a CRC, as a Modbus
    // client that frames for MBAP itself gives them, instead of whole RTU frames.
    void setPduFraming(bool on) { pduFraming_ = on; }

    // The whole frame is taken (queued while connecting); -1 once the port has failed.
    [[nodiscard]] int write(const std::uint8_t* data, int len);
    // What has arrived, without waiting; -1 once the port has failed and nothing is left.
    [[nodiscard]] int read(std::uint8_t* buf, int len);

    // Ends the connection at once and stops the timer, without a failure: the owner is done
    // with it (and may delete it later, outside its events).
    void abandon();

    State state() const { return state_; }
    const NetworkAddress& address() const { return address_; }
    const PortError& error() const { return error_; }
    // The failure's cause without the address in front: "connection refused: ...".
    const QString& cause() const { return cause_; }
    // Milliseconds from starting the connection to its being usable; -1 before.
    int connectMs() const { return connectMs_; }
    qsizetype available() const { return received_.size(); }

    // Raised when bytes have arrived for read(), when the port is usable, and when it failed.
    // A receiver must not delete the port from inside them: abandon() it and delete it later.
    Event<> BytesArrived;
    Event<> Opened;
    Event<const PortError&> Failed;
    // Inside one of those events: the owner must not delete the port now.
    bool raising() const { return raising_ > 0; }

private:
    template <typename E, typename... A> void raise(E& event, const A&... args) {
        ++raising_;
        event(args...);
        --raising_;
    }
    void startConnect();
    void onConnected();
    void onSocketBytes();
    void onSocketError();
    void onTimeout();
    void becomeOpenIfReady();
    void fail(const QString& cause);
    bool closedAtOnce() const;
    void send(const telnet::Bytes& bytes);
    void sendData(const std::uint8_t* data, int len);
    void sendLine();
    void flushQueued();
    void receiveTelnet(const QByteArray& chunk);
    void receiveMbap(const QByteArray& chunk);
    void keep(const std::uint8_t* data, std::size_t len);
    void armTimer(int ms);
    QString name() const { return address_.text(); }

    NetworkAddress address_;
    Clock& time_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<Timer> timer_;
    State state_ = State::Idle;
    PortError error_;
    QString cause_;
    bool pduFraming_ = false;
    std::uint32_t startTick_ = 0;
    int connectMs_ = -1;
    bool heardFrom_ = false;
    int raising_ = 0;
    bool insideConnect_ = false;
    QString failedInsideConnect_; // the cause, told from the timer

    int baud_ = 9600;
    LineMode mode_;
    bool lineToSend_ = false;  // rfc2217: settings not yet sent
    bool lineAwaited_ = false; // rfc2217: sent and not yet confirmed

    std::vector<QByteArray> queued_; // RTU frames written before the port was usable
    QByteArray received_;            // RTU bytes for read()
    telnet::ClientSession telnet_;
    mbap::Stream mbapIn_;
    std::uint16_t transaction_ = 0;
    std::uint8_t requestAddress_ = 0; // the station of the last request, for its answer
};

} // namespace kt26
