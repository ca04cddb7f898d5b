// SPDX-License-Identifier: MIT
#pragma once
// One port that the commissioning work reopens at whatever settings it needs: a transport
// made afresh for each line setting, an engine and a module client on it.

#include "client/clock.h"
#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/transport.h"
#include "commission/linesettings.h"

#include <QString>
#include <functional>
#include <memory>

namespace kt26::commission {

// Makes the port's transport at a line setting; it is not open yet.
using TransportFactory = std::function<std::unique_ptr<client::Transport>(const SerialSettings&)>;

class Connection {
public:
    // The clock outlives the connection. `label` names the port in messages ("COM3").
    Connection(QString label, TransportFactory factory, client::Clock& clock, ModuleKeys keys = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes what is open and opens at `settings`; false when the port does not open
    // (error() says why). Safe to call from inside a callback of the engine it replaces.
    [[nodiscard]] bool open(const ModuleSettings& settings);
    void close();
    bool isOpen() const { return module_ != nullptr; }

    // Only while open.
    client::ModuleClient& module() { return *module_; }
    client::Engine& engine() { return *engine_; }

    const ModuleSettings& settings() const { return settings_; }
    const QString& label() const { return label_; }
    client::TransportError error() const { return error_; }
    client::Clock& clock() const { return clock_; }

    // For every engine made from now on; 0 retries suits a search.
    void setAllowanceUs(std::int64_t us) { allowanceUs_ = us; }
    void setRetries(int reads, int writes);
    // Called with each new engine, for a trace.
    std::function<void(client::Engine&)> onEngine;

private:
    struct Open;
    QString label_;
    TransportFactory factory_;
    client::Clock& clock_;
    ModuleKeys keys_;
    ModuleSettings settings_;
    client::TransportError error_;
    std::int64_t allowanceUs_ = client::Engine::kDefaultAllowanceUs;
    int readRetries_ = client::Engine::kDefaultReadRetries;
    int writeRetries_ = client::Engine::kDefaultWriteRetries;
    std::unique_ptr<Open> current_;
    std::unique_ptr<Open> retired_; // the one replaced last: its callback may still be running
    client::ModuleClient* module_ = nullptr;
    client::Engine* engine_ = nullptr;
};

// Reads the entries in order, the first alone as a probe: when it gets no answer at all, the
// others are not asked (each would only wait out its timeout) and fail as it did.
void ReadProbed(client::ModuleClient& module, std::vector<const catalogue::Entry*> entries,
                client::ModuleClient::ManyDone done);

} // namespace kt26::commission
