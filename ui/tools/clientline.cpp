// SPDX-License-Identifier: MIT
#include "ui/tools/clientline.h"

#include "client/networktransport.h"
#include "port/networkaddress.h"

namespace kt26::tools {

client::SerialSettings LineOfWindow(qint32 rate, int stopBitIndex, int parityIndex) {
    client::SerialSettings line;
    line.rate = rate;
    line.stopBits = stopBitIndex == 1 ? 2 : 1;
    line.parity = parityIndex == 1   ? client::SerialSettings::Parity::Odd
                  : parityIndex == 2 ? client::SerialSettings::Parity::Even
                                     : client::SerialSettings::Parity::None;
    return line;
}

namespace {

class SerialClientRoad final : public ClientRoad {
public:
    SerialClientRoad() : ClientRoad(make, clock_) {}

private:
    // A ports-folder entry that holds a network address is opened through the network, as
    // the window's link opens it.
    static std::unique_ptr<client::Transport> make(const QString& device, const QString& label,
                                                   const client::SerialSettings& line) {
        if (LooksLikeNetworkAddress(device)) {
            const auto parsed = ParseNetworkAddress(device);
            if (const auto* address = std::get_if<NetworkAddress>(&parsed)) {
                return std::make_unique<client::NetworkTransport>(*address, line, label);
            }
        }
        return std::make_unique<client::SerialTransport>(device, line, label);
    }
    client::RealClock clock_;
};

} // namespace

std::unique_ptr<ClientRoad> SerialRoad() {
    return std::make_unique<SerialClientRoad>();
}

} // namespace kt26::tools
