// SPDX-License-Identifier: MIT
#include "client/maketransport.h"

#include "client/networktransport.h"
#include "client/serialtransport.h"

namespace kt26::client {

namespace {

// A name that leads to no port: it never opens, and says why.
class NoPortTransport final : public Transport {
public:
    // A choice with neither address, device nor reason still gets the text "no port", so a failed
    // open has something to report.
    explicit NoPortTransport(const PortChoice& port)
        : label_(port.label),
          error_(PortError::Kind::NoSuchDevice, port.label, {},
                 port.error.isEmpty() ? QStringLiteral("no port") : port.error) {}

    Framing framing() const override { return Framing::Rtu; }
    // Fails at once instead of returning Pending: this class emits no signal, so the caller must
    // act on the return value and read error().
    OpenResult open() override { return OpenResult::Failed; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool write(const QByteArray&) override { return false; }
    PortError error() const override { return error_; }
    std::int64_t characterTimeUs() const override { return 0; }
    QString name() const override { return label_; }

private:
    QString label_;
    PortError error_;
};

} // namespace

std::unique_ptr<Transport> MakeTransport(const PortChoice& port, const LineSettings& line,
                                         Clock& clock, const AdapterSettings& adapter) {
    // The address is tested before the device because a network choice leaves device empty; in the
    // other order it would end up as a NoPortTransport.
    if (port.address) {
        // An empty label keeps name() from repeating itself: "COM20" gives "COM20 (address)",
        // while a label equal to the address gives the address alone.
        const QString label = port.label == port.address->text() ? QString() : port.label;
        return std::make_unique<NetworkTransport>(*port.address, line, clock, label);
    }
    if (port.device.isEmpty()) {
        return std::make_unique<NoPortTransport>(port);
    }
    const QString label = port.label == port.device ? QString() : port.label;
    auto serial = std::make_unique<SerialTransport>(port.device, line, label);
    serial->setAdapter(adapter);
    return serial;
}

} // namespace kt26::client
