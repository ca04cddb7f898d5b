// SPDX-License-Identifier: MIT
#pragma once
// The window's line lent to the client road: the window closes its own link's port, the
// client opens its transport on the same device at the same settings, and the window opens
// its port again when the client is done. So the two roads never write to the port at once.

#include "client/transport.h"
#include "commission/connection.h"
#include "port/linesettings.h"
#include "protocol/protocol.h"
#include "toolkit/clock.h"

#include <QString>
#include <functional>
#include <memory>

namespace kt26::tools {

struct LineLoan {
    QString device; // what to open: "/dev/ttyUSB0", "/dev/pts/4"
    QString label;  // how the window names it: "COM7"
    LineSettings line;
    ModuleKeys keys;
    std::uint8_t station = 0; // the window's 通迅地址
};

// The window's line settings as the client opens them: the rate's text, the StopBit and Parity
// list indexes (positions in kStopBitsList and kParityList; one stop bit and no parity for an
// index outside its list).
LineSettings LineOfWindow(qint32 rate, int stopBitIndex, int parityIndex);

// The StopBit and Parity list indexes that select `line`'s stop bits and parity.
struct WindowLists {
    int stopBit = 0;
    int parity = 0;
};
WindowLists WindowListsOf(const LineSettings& line);

using TransportMaker = std::function<std::unique_ptr<client::Transport>(
    const QString& device, const QString& label, const LineSettings& line)>;

// The transports of one port at whatever settings the commissioning work opens it at.
commission::TransportFactory FactoryOf(TransportMaker maker, QString device, QString label);

// Where the menu's tools get their transports and time: the serial port and the real clock in
// the program, a fake transport on virtual time in tests.
class ClientRoad {
public:
    ClientRoad(TransportMaker maker, Clock& clock) : maker_(std::move(maker)), clock_(clock) {}
    virtual ~ClientRoad() = default;

    std::unique_ptr<client::Transport> transport(const LineLoan& loan,
                                                 const LineSettings& line) const {
        return maker_(loan.device, loan.label, line);
    }
    // For the commissioning work, which reopens the line at other settings.
    TransportMaker maker() const { return maker_; }
    Clock& clock() const { return clock_; }

private:
    TransportMaker maker_;
    Clock& clock_;
};

// QSerialPort transports (network ones for a port that is a network address) and real time.
std::unique_ptr<ClientRoad> SerialRoad();

} // namespace kt26::tools
