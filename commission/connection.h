// SPDX-License-Identifier: MIT
#pragma once
// One port that the commissioning work reopens at whatever settings it needs: a transport
// made afresh for each line setting, an engine and a module client on it. A network port is
// connected once and kept: a new station is only a byte in each frame, a new line setting is
// sent on the same connection where the server takes it (RFC 2217). A connection that is lost
// is not made again until close(); connectionLost() tells it.

#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/transport.h"
#include "commission/linesettings.h"
#include "toolkit/clock.h"

#include <QString>
#include <functional>
#include <memory>

namespace kt26::commission {

// How a port was lost, with what names it: the words are the reader's.
struct PortLoss {
    enum class Kind {
        None,
        Device,      // a serial device went away
        Connection,  // a network connection was lost
        Unreachable, // a network connection could not be made
    };
    Kind kind = Kind::None;
    QString where;  // "COM3 (/dev/ttyUSB0)", "rfc2217://10.0.0.7:4001"
    QString detail; // the system's own words; empty when it gave none
};

// Makes the port's transport at a line setting; it is not open yet.
using TransportFactory = std::function<std::unique_ptr<client::Transport>(const LineSettings&)>;

class Connection {
public:
    // The clock outlives the connection. `label` names the port in messages ("COM3").
    Connection(QString label, TransportFactory factory, Clock& clock, ModuleKeys keys = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes what is open and opens at `settings`; false when the port does not open
    // (error() says why). Safe to call from inside a callback of the engine it replaces.
    // A network port's requests wait until it is connected.
    [[nodiscard]] bool open(const ModuleSettings& settings);
    void close();
    bool isOpen() const { return module_ != nullptr; }

    // Only while open.
    client::ModuleClient& module() { return *module_; }
    client::Engine& engine() { return *engine_; }

    const ModuleSettings& settings() const { return settings_; }
    const QString& label() const { return label_; }
    PortError error() const { return error_; }
    Clock& clock() const { return clock_; }

    // For every engine made from now on; 0 retries suits a search.
    void setAllowanceUs(std::int64_t us) { allowanceUs_ = us; }
    void setRetries(int reads, int writes);
    // What the network adds to each reply's wait: the time the connection took to be made.
    std::int64_t roundTripUs() const;
    // A network port whose connection has gone (the server closed or reset it, or it was never
    // made): nothing more goes out until it is made again.
    bool connectionLost() const;
    // A serial port whose device went away while in use (an adapter unplugged, a virtual
    // module ended), or was gone when it was opened again: until it opens again.
    bool deviceLost() const;
    // Either: nothing more can be sent on this port.
    bool portLost() const { return connectionLost() || deviceLost(); }
    // Then: how, with the port's label in front of its device or address where it has one.
    PortLoss loss() const;
    // The transport while open, to watch a network port connect.
    client::Transport* transport() const;
    // For a port whose line settings are not the tool's to change (a raw TCP server, a
    // gateway): why, in words ("the line settings of tcp://10.0.0.7:4001 are the server's").
    void setFixedLine(QString why) { fixedLine_ = std::move(why); }
    const QString& fixedLine() const { return fixedLine_; }
    // Called with each new engine, for a trace.
    std::function<void(client::Engine&)> onEngine;

private:
    struct Open;
    bool keep(const ModuleSettings& settings);
    QString label_;
    QString fixedLine_;
    TransportFactory factory_;
    Clock& clock_;
    ModuleKeys keys_;
    ModuleSettings settings_;
    PortError error_;
    PortError deviceLost_; // a serial device that went away, until it opens again
    bool opened_ = false;  // a serial port has opened once: its device was there
    std::int64_t allowanceUs_ = client::Engine::kDefaultAllowanceUs;
    int readRetries_ = client::Engine::kDefaultReadRetries;
    int writeRetries_ = client::Engine::kDefaultWriteRetries;
    std::unique_ptr<Open> current_;
    std::unique_ptr<Open> retired_; // the one replaced last: its callback may still be running
    std::unique_ptr<client::ModuleClient> retiredModule_; // the same, on a kept connection
    client::ModuleClient* module_ = nullptr;
    client::Engine* engine_ = nullptr;
};

// No module answered: nothing came, the port went, or a Modbus TCP gateway says that the
// module behind it did not answer (exceptions 0A, 0B).
bool Unanswered(const client::Result& io);

// Reads the entries in order, the first alone as a probe: when it gets no answer at all, the
// others are not asked (each would only wait out its timeout) and fail as it did.
void ReadProbed(client::ModuleClient& module, std::vector<const catalogue::Entry*> entries,
                client::ModuleClient::ManyDone done);

} // namespace kt26::commission
