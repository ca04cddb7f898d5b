// SPDX-License-Identifier: MIT
#pragma once
// The module's values by name over the engine: a read gives the catalogue's reading, a write
// is checked by its echo and, with verify, read back.

#include "client/engine.h"
#include "protocol/catalogue.h"
#include "protocol/protocol.h"

#include <functional>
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

// A value read that the entry's own range does not hold (station 135 is, 253 is not): the
// catalogue's range of a written value is the module's range of a kept one.
bool OutsideItsRange(const catalogue::Entry& entry, std::int64_t raw);

// How long one request waits for its reply and how often it goes again, where it is not to be
// the engine's: carried by the request, so the engine's settings stay as they are.
struct Patience {
    int retries = -1;             // -1: the engine's
    std::int64_t allowanceUs = 0; // past the reply's wire time, as the engine counts; 0: its own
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
    void read(const catalogue::Entry& entry, std::optional<std::uint8_t> sensorCode, Done done,
              Patience patience = {});
    // In order, each after the one before; the sensor type is read first when an AD reading
    // is among them and the sensor type is not, so the readings come scaled. Whether a reply
    // is the module's answer or its auto-send frame the engine decides for every read.
    void readMany(std::vector<const catalogue::Entry*> entries, ManyDone done);
    // With `verify`, a readable value is read back after its echo; a different value read
    // back fails with VerifyMismatch.
    void write(const catalogue::Entry& entry, std::uint16_t value, bool verify, Done done);
    // The restart or reset key, checked by its echo.
    void command(catalogue::Command command, Done done);

private:
    void readNext(std::shared_ptr<struct ManyState> state);

    Engine& engine_;
    std::uint8_t station_;
    ModuleKeys keys_;
};

} // namespace kt26::client
