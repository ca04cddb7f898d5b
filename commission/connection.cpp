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

} // namespace kt26::commission
