// SPDX-License-Identifier: MIT
#include "commission/connection.h"

namespace kt26::commission {

struct Connection::Open {
    std::unique_ptr<client::Transport> transport;
    std::unique_ptr<client::Engine> engine;
    std::unique_ptr<client::ModuleClient> module;

    ~Open() {
        module.reset();
        engine.reset();
        if (transport) {
            transport->close();
        }
    }
};

Connection::Connection(QString label, TransportFactory factory, client::Clock& clock,
                       ModuleKeys keys)
    : label_(std::move(label)), factory_(std::move(factory)), clock_(clock), keys_(keys) {}

Connection::~Connection() = default;

void Connection::setRetries(int reads, int writes) {
    readRetries_ = reads;
    writeRetries_ = writes;
}

void Connection::close() {
    if (current_) {
        current_->transport->close();
        retired_ = std::move(current_);
    }
    module_ = nullptr;
    engine_ = nullptr;
}

bool Connection::open(const ModuleSettings& settings) {
    close();
    settings_ = settings;
    auto next = std::make_unique<Open>();
    next->transport = factory_(settings.line);
    if (!next->transport) {
        error_ = {client::TransportError::Kind::NoSuchDevice, label_, {}, {}};
        return false;
    }
    if (next->transport->open() == client::Transport::OpenResult::Failed) {
        error_ = next->transport->error();
        return false;
    }
    error_ = {};
    next->engine = std::make_unique<client::Engine>(*next->transport, clock_);
    next->engine->setAllowanceUs(allowanceUs_);
    next->engine->setRetries(readRetries_, writeRetries_);
    next->module = std::make_unique<client::ModuleClient>(*next->engine, settings.station, keys_);
    if (onEngine) {
        onEngine(*next->engine);
    }
    current_ = std::move(next);
    module_ = current_->module.get();
    engine_ = current_->engine.get();
    return true;
}

void ReadProbed(client::ModuleClient& module, std::vector<const catalogue::Entry*> entries,
                client::ModuleClient::ManyDone done) {
    if (entries.empty()) {
        done({});
        return;
    }
    const catalogue::Entry& first = *entries.front();
    module.read(first, std::nullopt, [&module, entries, done](const client::ValueResult& probe) {
        const client::Failure f = probe.io.failure;
        const bool silent = f == client::Failure::NoReply || f == client::Failure::PortLost ||
                            f == client::Failure::NotOpen || f == client::Failure::WriteFailed;
        if (silent || entries.size() == 1) {
            std::vector<client::ValueResult> out{probe};
            for (std::size_t i = 1; i < entries.size(); ++i) {
                client::ValueResult v;
                v.entry = entries[i];
                v.io = client::Result::of(f);
                out.push_back(v);
            }
            done(out);
            return;
        }
        module.readMany({entries.begin() + 1, entries.end()},
                        [probe, done](const std::vector<client::ValueResult>& rest) {
                            std::vector<client::ValueResult> out{probe};
                            out.insert(out.end(), rest.begin(), rest.end());
                            done(out);
                        });
    });
}

} // namespace kt26::commission
