// SPDX-License-Identifier: MIT
#include "ui/tools/clientline.h"

#include "client/maketransport.h"

#include <algorithm>

namespace kt26::tools {

namespace {

// The entry at `index`, the first for an index outside the list.
template <typename Entry, std::size_t N>
const Entry& entryOr0(const std::array<Entry, N>& list, int index) {
    // The index is checked while still signed, so the -1 of a list with no selection gives entry 0
    // and is not cast to a huge position.
    return list[index >= 0 && index < std::ssize(list) ? std::size_t(index) : 0];
}

template <typename Entry, std::size_t N, typename Match>
int indexOf(const std::array<Entry, N>& list, Match match) {
    const auto at = std::find_if(list.begin(), list.end(), match);
    // A value that the list does not have gives 0, the first entry, just as entryOr0 does in the
    // other direction.
    return at == list.end() ? 0 : int(at - list.begin());
}

} // namespace

// Sets rate, stop bits and parity only; other members of LineSettings keep their defaults. The
// rate is taken as given, without a check.
LineSettings LineOfWindow(qint32 rate, int stopBitIndex, int parityIndex) {
    LineSettings line;
    line.rate = rate;
    line.stopBits = entryOr0(kStopBitsList, stopBitIndex).stopBits;
    line.parity = entryOr0(kParityList, parityIndex).parity;
    return line;
}

// Undoes LineOfWindow for the two lists. The rate is not part of the result, so the caller has to
// carry it over itself.
WindowLists WindowListsOf(const LineSettings& line) {
    return {
        indexOf(kStopBitsList, [&](const StopBitsEntry& e) { return e.stopBits == line.stopBits; }),
        indexOf(kParityList, [&](const ParityEntry& e) { return e.parity == line.parity; })};
}

namespace {

class SerialClientRoad final : public ClientRoad {
public:
    // The base is built before clock_, so its constructor may keep the reference but not use the
    // clock. The lambda holds this, therefore copies taken through maker() must not be called
    // after the road is gone.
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
    // The factory owns its maker and both strings, so it can be called after the caller's own are
    // gone; only the line settings change from call to call.
    return [maker = std::move(maker), device = std::move(device), label = std::move(label)](
               const LineSettings& line) { return maker(device, label, line); };
}

std::unique_ptr<ClientRoad> SerialRoad() {
    return std::make_unique<SerialClientRoad>();
}

} // namespace kt26::tools
