// SPDX-License-Identifier: MIT
#include "client/moduleclient.h"

#include <algorithm>
#include <memory>

namespace kt26::client {

// Turns catalogue entries into requests on the engine and hands the decoded replies back through
// callbacks. A list of reads runs as a chain: each reply stores its result in one shared state and
// starts the next read, and the pending callback keeps that state alive. A sensor type read along
// the way is kept there and scales the AD readings that follow. A verified write is a write
// followed by a read of the same entry. The callbacks hold the client and the entries by address,
// so both must outlive the requests.
struct ManyState {
    std::vector<const catalogue::Entry*> entries;
    std::vector<ValueResult> results;
    std::optional<std::uint8_t> sensorCode;
    std::size_t next = 0;
    ModuleClient::ManyDone done;
};

// Both limits belong to the range. Other types, and entries whose min is not below max, count as
// having no range and pass with any value.
bool OutsideItsRange(const catalogue::Entry& entry, std::int64_t raw) {
    const bool ranged =
        (entry.type == catalogue::Type::Tenths || entry.type == catalogue::Type::Unsigned) &&
        entry.min < entry.max;
    return ranged && (raw < entry.min || raw > entry.max);
}

ModuleClient::ModuleClient(Engine& engine, std::uint8_t station, ModuleKeys keys)
    : engine_(engine), station_(station), keys_(keys) {}

void ModuleClient::read(const catalogue::Entry& entry, std::optional<std::uint8_t> sensorCode,
                        Done done, Patience patience) {
    // The reply length serves twice: as the length the request expects and as the wire time in the
    // timeout. With 7 bytes, 1000 us a character and an allowance of 20000 us, the wait is 27000
    // us; where the character time is 0, only the allowance remains.
    const std::size_t length = catalogue::ReadReplyLength(entry);
    // The engine's own timeout with this allowance in place of its own.
    const std::int64_t timeoutUs =
        patience.allowanceUs > 0
            ? std::int64_t(length) * engine_.transport().characterTimeUs() + patience.allowanceUs
            : 0;
    Request request{catalogue::ReadRequest(entry, station_), length, patience.retries, timeoutUs};
    engine_.submit(std::move(request), [&entry, sensorCode, done](const Result& io) {
        ValueResult v;
        v.entry = &entry;
        v.io = io;
        if (io.ok()) {
            const std::int64_t raw = catalogue::RawOfReply(entry, io.reply);
            v.reading = catalogue::Decode(entry, raw, sensorCode);
            // The reading stays in the result although ok() turns false, so a caller must test
            // ok() before using it.
            if (OutsideItsRange(entry, raw)) {
                // The module keeps no such value: the frame answered something else.
                v.io.failure = Failure::OutOfRange;
            }
        }
        done(v);
    });
}

void ModuleClient::readMany(std::vector<const catalogue::Entry*> entries, ManyDone done) {
    auto state = std::make_shared<ManyState>();
    const catalogue::Entry* sensor = catalogue::Find("sensor_type");
    bool analog = false;
    bool hasSensor = false;
    bool sensorFirst = false; // read before every AD reading
    for (const catalogue::Entry* e : entries) {
        // Counts only while no AD entry has been seen. For AD, sensor the flag stays false and the
        // sensor is moved; for sensor, AD the list keeps its order.
        if (e == sensor && !analog) {
            sensorFirst = true;
        }
        analog = analog || e->type == catalogue::Type::Analog;
        hasSensor = hasSensor || e == sensor;
    }
    // The sensor type goes first, so the AD readings after it are scaled by it.
    if (analog && !sensorFirst) {
        // Removes every copy before putting one in front, so the results come in this new order,
        // not the caller's.
        std::erase(entries, sensor);
        entries.insert(entries.begin(), sensor);
    }
    state->entries = std::move(entries);
    state->done = std::move(done);
    state->results.reserve(state->entries.size());
    if (analog && !hasSensor) {
        // Read only for scaling: not among the results asked for.
        read(*sensor, std::nullopt, [this, state](const ValueResult& v) {
            if (v.ok()) {
                state->sensorCode = static_cast<std::uint8_t>(v.reading->raw);
            }
            // Steps over the sensor entry put in front, which has just been read. This happens
            // after a failed read too: the AD readings then go on without a scale.
            state->next = 1;
            readNext(state);
        });
        return;
    }
    readNext(state);
}

void ModuleClient::readNext(std::shared_ptr<ManyState> state) {
    if (state->next >= state->entries.size()) {
        state->done(state->results);
        return;
    }
    // The index moves on before the read starts, so the callback's readNext() finds the following
    // entry. The list is not changed after this point, which keeps the entry pointers valid.
    const catalogue::Entry& entry = *state->entries[state->next++];
    read(entry, state->sensorCode, [this, state, &entry](const ValueResult& v) {
        if (v.ok() && entry.name == "sensor_type") {
            state->sensorCode = static_cast<std::uint8_t>(v.reading->raw);
        }
        state->results.push_back(v);
        readNext(state);
    });
}

void ModuleClient::write(const catalogue::Entry& entry, std::uint16_t value, bool verify,
                         Done done) {
    // The -1 and 0 leave retries and timeout to the engine.
    Request request{catalogue::WriteRequest(entry, station_, value), catalogue::kWriteReplyLength,
                    -1, 0};
    engine_.submit(std::move(request), [this, &entry, value, verify, done](const Result& io) {
        ValueResult v;
        v.entry = &entry;
        v.io = io;
        v.written = value;
        if (!io.ok() || !verify || !entry.readable()) {
            done(v);
            return;
        }
        // No sensor code is needed, since the comparison uses the raw value and not the scaled
        // one.
        read(entry, std::nullopt, [value, done, v](const ValueResult& back) {
            ValueResult out = v;
            out.io = back.io;
            out.reading = back.reading;
            // The cast compares 16-bit patterns: a raw -5 matches a written 65531. A read back
            // that failed keeps its own failure, even though the write itself was echoed.
            if (back.ok() && static_cast<std::uint16_t>(back.reading->raw) != value) {
                out.io.failure = Failure::VerifyMismatch;
            }
            done(out);
        });
    });
}

void ModuleClient::command(catalogue::Command command, Done done) {
    const catalogue::Entry& entry = catalogue::CommandEntry(command);
    // Nothing is read back, so the result carries the key in written and has no reading.
    write(entry, catalogue::CommandKey(command, keys_), false, std::move(done));
}

} // namespace kt26::client
