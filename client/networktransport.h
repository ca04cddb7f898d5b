// SPDX-License-Identifier: MIT
#pragma once
// A network port as a transport: a raw TCP or RFC 2217 serial server carrying RTU frames, or
// a Modbus TCP gateway carrying MBAP. Opening is always pending: the connection is made in
// the background, and opened() or failed() follows.

#include "client/transport.h"
#include "port/linesettings.h"
#include "port/networkaddress.h"

#include <QString>
#include <memory>
#include <vector>

namespace kt26 {
class NetworkPort;
class Clock;
} // namespace kt26

namespace kt26::client {

class NetworkTransport final : public Transport {
    Q_OBJECT

public:
    // `settings` go to an RFC 2217 server; for raw TCP they only say how fast the far line
    // is. `label` names it in messages ("COM20"), empty for the address itself. The connect
    // and answer timeouts run on `clock`, which must outlive the transport.
    NetworkTransport(NetworkAddress address, LineSettings settings, Clock& clock,
                     QString label = {}, QObject* parent = nullptr);
    ~NetworkTransport() override;

    Framing framing() const override;
    OpenResult open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    PortError error() const override { return error_; }
    // The far line's character time for raw TCP and RFC 2217; 0 behind a gateway, which
    // keeps the line's silences itself.
    std::int64_t characterTimeUs() const override;
    QString name() const override;

    // Milliseconds the connection took to become usable (with RFC 2217, to have the line
    // settings confirmed); -1 before.
    int connectMs() const;
    const NetworkAddress& address() const { return address_; }
    // Connecting, negotiating or open: neither failed nor closed.
    bool isLive() const { return port_ != nullptr; }
    // Another line setting on the same connection: an RFC 2217 server is sent it and confirms
    // it before another frame goes, then opened() comes again. False for the other kinds,
    // whose line is the server's, and when there is no connection.
    [[nodiscard]] bool setSettings(const LineSettings& settings);

private:
    void onFailed();
    void dropRetired();

    NetworkAddress address_;
    LineSettings settings_;
    QString label_;
    Clock& clock_;
    std::unique_ptr<NetworkPort> port_;
    // Closed ports, kept until no event of theirs is on the stack: deleted by the event loop
    // or, at the latest, with the transport, so a run that ends on a failure leaks none.
    std::vector<std::unique_ptr<NetworkPort>> retired_;
    PortError error_;
    int bytesId_ = 0;
    int openedId_ = 0;
    int failedId_ = 0;
};

} // namespace kt26::client
