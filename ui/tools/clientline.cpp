// SPDX-License-Identifier: MIT
#include "ui/tools/clientline.h"

#include "client/maketransport.h"

namespace kt26::tools {

LineSettings LineOfWindow(qint32 rate, int stopBitIndex, int parityIndex) {
    LineSettings line;
    line.rate = rate;
    line.stopBits = stopBitIndex == 1 ? 2 : 1;
    line.parity = parityIndex == 1 ? Parity::Odd : parityIndex == 2 ? Parity::Even : Parity::None;
    return line;
}

namespace {

class SerialClientRoad final : public ClientRoad {
public:
    SerialClientRoad()
        : ClientRoad([this](const QString& device, const QString& label,
                            const LineSettings& line) { return make(device, label, line); },
                     clock_) {}

private:
    // A ports-folder entry that holds a network address is opened through the network, as
    // the window's link opens it.
    std::unique_ptr<client::Transport> make(const QString& device, const QString& label,
                                            const LineSettings& line) {
        return client::MakeTransport(client::ChoiceOfDevice(device, label), line, clock_);
    }
    RealClock clock_;
};

} // namespace

commission::TransportFactory FactoryOf(TransportMaker maker, QString device, QString label) {
    return [maker = std::move(maker), device = std::move(device), label = std::move(label)](
               const LineSettings& line) { return maker(device, label, line); };
}

std::unique_ptr<ClientRoad> SerialRoad() {
    return std::make_unique<SerialClientRoad>();
}

} // namespace kt26::tools
