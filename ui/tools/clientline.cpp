// SPDX-License-Identifier: MIT
#include "ui/tools/clientline.h"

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
    static std::unique_ptr<client::Transport> make(const QString& device, const QString& label,
                                                   const client::SerialSettings& line) {
        return std::make_unique<client::SerialTransport>(device, line, label);
    }
    client::RealClock clock_;
};

} // namespace

std::unique_ptr<ClientRoad> SerialRoad() {
    return std::make_unique<SerialClientRoad>();
}

} // namespace kt26::tools
