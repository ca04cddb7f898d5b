// SPDX-License-Identifier: MIT
#include "client/moduleclient.h"

#include <algorithm>
#include <memory>

namespace kt26::client {

struct ManyState {
    std::vector<const catalogue::Entry*> entries;
    std::vector<ValueResult> results;
    std::optional<std::uint8_t> sensorCode;
    std::size_t next = 0;
    ModuleClient::ManyDone done;
    std::vector<std::size_t> again; // results read once more, after an auto-send was heard
    bool lingered = false;
};

ModuleClient::ModuleClient(Engine& engine, std::uint8_t station, ModuleKeys keys)
    : engine_(engine), station_(station), keys_(keys) {}

void ModuleClient::read(const catalogue::Entry& entry, std::optional<std::uint8_t> sensorCode,
                        Done done) {
    Request request{catalogue::ReadRequest(entry, station_), catalogue::ReadReplyLength(entry), -1,
                    0};
    engine_.submit(std::move(request), [&entry, sensorCode, done](const Result& io) {
        ValueResult v;
        v.entry = &entry;
        v.io = io;
        if (io.ok()) {
            v.reading =
                catalogue::Decode(entry, catalogue::RawOfReply(entry, io.reply), sensorCode);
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
        if (e == sensor && !analog) {
            sensorFirst = true;
        }
        analog = analog || e->type == catalogue::Type::Analog;
        hasSensor = hasSensor || e == sensor;
    }
    // The sensor type goes first, so the AD readings after it are scaled by it.
    if (analog && !sensorFirst) {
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
            state->next = 1;
            readNext(state);
        });
        return;
    }
    readNext(state);
}

void ModuleClient::readNext(std::shared_ptr<ManyState> state) {
    if (state->next >= state->entries.size()) {
        checkUnsettled(std::move(state));
        return;
    }
    const catalogue::Entry& entry = *state->entries[state->next++];
    read(entry, state->sensorCode, [this, state, &entry](const ValueResult& v) {
        if (v.ok() && entry.name == "sensor_type") {
            state->sensorCode = static_cast<std::uint8_t>(v.reading->raw);
        }
        state->results.push_back(v);
        readNext(state);
    });
}

// An auto-send frame that crossed a request is taken for its reply, and the reply itself comes
// right behind it, unasked. Nothing tells the two apart before the first is heard; so after
// the last read the line is watched for a settle time, and once a frame has come unasked the
// replies that could have been one are read again, now with the engine's settle time.
void ModuleClient::checkUnsettled(std::shared_ptr<ManyState> state) {
    const auto requestOf = [this](const ValueResult& v) {
        return Request{catalogue::ReadRequest(*v.entry, station_),
                       catalogue::ReadReplyLength(*v.entry), -1, 0};
    };
    bool unknown = false; // a reply no frame heard unasked could have stood in for, so far
    for (std::size_t i = 0; i < state->results.size(); ++i) {
        const ValueResult& v = state->results[i];
        if (MayBeUnaskedFrame(v.io)) {
            if (engine_.unaskedCouldAnswer(requestOf(v))) {
                state->again.push_back(i);
            } else {
                unknown = true;
            }
        }
    }
    if (unknown && !state->lingered) {
        state->again.clear();
        state->lingered = true;
        const Request last = requestOf(state->results.back());
        ManyState* key = state.get();
        // Held by the client, so a client gone before it fires takes the call with it.
        lingers_[key] = engine_.clock().callAfter(engine_.settleUs(last), [this, key, state] {
            const auto call = std::move(lingers_[key]);
            lingers_.erase(key);
            checkUnsettled(state);
        });
        return;
    }
    readAgain(std::move(state));
}

void ModuleClient::readAgain(std::shared_ptr<ManyState> state) {
    if (state->again.empty()) {
        state->done(state->results);
        return;
    }
    const std::size_t i = state->again.front();
    state->again.erase(state->again.begin());
    const catalogue::Entry& entry = *state->results[i].entry;
    read(entry, state->sensorCode, [this, state, i, &entry](const ValueResult& v) {
        if (v.ok() && entry.name == "sensor_type") {
            state->sensorCode = static_cast<std::uint8_t>(v.reading->raw);
        }
        state->results[i] = v;
        readAgain(state);
    });
}

void ModuleClient::write(const catalogue::Entry& entry, std::uint16_t value, bool verify,
                         Done done) {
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
        read(entry, std::nullopt, [value, done, v](const ValueResult& back) {
            ValueResult out = v;
            out.io = back.io;
            out.reading = back.reading;
            if (back.ok() && static_cast<std::uint16_t>(back.reading->raw) != value) {
                out.io.failure = Failure::VerifyMismatch;
            }
            done(out);
        });
    });
}

void ModuleClient::command(catalogue::Command command, Done done) {
    const catalogue::Entry& entry = catalogue::CommandEntry(command);
    write(entry, catalogue::CommandKey(command, keys_), false, std::move(done));
}

} // namespace kt26::client
