// SPDX-License-Identifier: MIT
#pragma once
// The module's values by name over the engine: a read gives the catalogue's reading, a write
// is checked by its echo and, with verify, read back.

#include "client/engine.h"
#include "protocol/catalogue.h"
#include "protocol/protocol.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kt26::client {

struct [[nodiscard]] ValueResult {
    const catalogue::Entry* entry = nullptr;
    Result io;                                 // the last request's result
    std::optional<catalogue::Reading> reading; // a value read, or read back
    std::optional<std::uint16_t> written;      // the value a write sent

    bool ok() const { return io.ok(); }
};

class ModuleClient {
public:
    using Done = std::function<void(const ValueResult&)>;
    using ManyDone = std::function<void(const std::vector<ValueResult>&)>;

    // The engine outlives the client.
    ModuleClient(Engine& engine, std::uint8_t station, ModuleKeys keys = {});

    std::uint8_t station() const { return station_; }
    const ModuleKeys& keys() const { return keys_; }

    // `sensorCode` scales an AD reading; without it the reading has no scaled value.
    void read(const catalogue::Entry& entry, std::optional<std::uint8_t> sensorCode, Done done);
    // In order, each after the one before; the sensor type is read first when an AD reading
    // is among them and the sensor type is not, so the readings come scaled. A reply that an
    // auto-send frame could have stood in for is checked after the last read (see the .cpp).
    void readMany(std::vector<const catalogue::Entry*> entries, ManyDone done);
    // With `verify`, a readable value is read back after its echo; a different value read
    // back fails with VerifyMismatch.
    void write(const catalogue::Entry& entry, std::uint16_t value, bool verify, Done done);
    // The restart or reset key, checked by its echo.
    void command(catalogue::Command command, Done done);

private:
    void readNext(std::shared_ptr<struct ManyState> state);
    void checkUnsettled(std::shared_ptr<struct ManyState> state);
    void readAgain(std::shared_ptr<struct ManyState> state);

    Engine& engine_;
    std::map<struct ManyState*, std::unique_ptr<PendingCall>> lingers_;
    std::uint8_t station_;
    ModuleKeys keys_;
};

} // namespace kt26::client
