// SPDX-License-Identifier: MIT
#include "commission/connection.h"

#include "client/networktransport.h"

namespace kt26::commission {

// Opens one port at a line setting and station, and holds transport, engine and module client as
// one set. open() takes one of two paths: a network transport that is already there is kept and
// gets a new module client, while in any other case the old set is closed and a new one is built.
// A replaced set is parked instead of destroyed, because the call may come from a callback of its
// own engine. Loss is read from the current transport, or for a serial port from the fault
// remembered when that transport was replaced.
struct Connection::Open {
    std::unique_ptr<client::Transport> transport;
    std::unique_ptr<client::Engine> engine;
    std::unique_ptr<client::ModuleClient> module;

    ~Open() {
        // The client uses the engine and the engine uses the transport, so they go in that order
        // and the transport closes with nothing left on it. It is null when the factory made none.
        module.reset();
        engine.reset();
        if (transport) {
            transport->close();
        }
    }
};

Connection::Connection(QString label, TransportFactory factory, Clock& clock, ModuleKeys keys)
    : label_(std::move(label)), factory_(std::move(factory)), clock_(clock), keys_(keys) {}

Connection::~Connection() = default;

void Connection::setRetries(int reads, int writes) {
    readRetries_ = reads;
    writeRetries_ = writes;
}

// The set moved to retired_ stays alive until the next open set is closed, which destroys it
// there. With nothing open, retired_ is left as it is.
void Connection::close() {
    if (current_) {
        current_->transport->close();
        retired_ = std::move(current_);
    }
    module_ = nullptr;
    engine_ = nullptr;
}

client::Transport* Connection::transport() const {
    return current_ ? current_->transport.get() : nullptr;
}

// False once closed, as there is then no transport to ask.
bool Connection::connectionLost() const {
    const auto* net = dynamic_cast<const client::NetworkTransport*>(transport());
    return net && !net->isLive();
}

namespace {

// A serial transport that ended itself because its device went away.
bool SerialGone(const client::Transport* t) {
    // Not being open is not enough: only the Lost error marks a device that went away.
    return t && !dynamic_cast<const client::NetworkTransport*>(t) && !t->isOpen() &&
           t->error().kind == PortError::Kind::Lost;
}

} // namespace

bool Connection::deviceLost() const {
    return deviceLost_.kind != PortError::Kind::None || SerialGone(transport());
}

PortLoss Connection::loss() const {
    const auto* net = dynamic_cast<const client::NetworkTransport*>(transport());
    if (!net) {
        if (!deviceLost()) {
            return {};
        }
        // The current transport's own error comes first; deviceLost_ serves once that transport
        // has been replaced. A label "COM3" with device "/dev/ttyUSB0" gives "COM3
        // (/dev/ttyUSB0)"; an empty device, or one equal to the label, gives "COM3" alone.
        const PortError e = SerialGone(transport()) ? transport()->error() : deviceLost_;
        const QString where = e.device.isEmpty() || e.device == label_
                                  ? label_
                                  : QStringLiteral("%1 (%2)").arg(label_, e.device);
        return {PortLoss::Kind::Device, where, e.detail};
    }
    // Whether the connection is still live is not tested here, so for a network port the result
    // has meaning only while portLost() is true.
    const PortError e = net->error();
    const QString address = net->address().text();
    const QString where =
        label_ == address ? address : QStringLiteral("%1 (%2)").arg(label_, address);
    return {e.kind == PortError::Kind::Unreachable ? PortLoss::Kind::Unreachable
                                                   : PortLoss::Kind::Connection,
            where, e.detail};
}

std::int64_t Connection::roundTripUs() const {
    const auto* net = dynamic_cast<const client::NetworkTransport*>(transport());
    // Widened before multiplying, so the product cannot overflow an int: 12 ms gives 12000 us. A
    // negative time counts as 0.
    return net ? std::int64_t{std::max(net->connectMs(), 0)} * 1000 : 0;
}

// A network port at new settings, on the connection it has.
bool Connection::keep(const ModuleSettings& settings) {
    // Valid only because open() has just checked the transport's type with a dynamic_cast.
    auto& net = static_cast<client::NetworkTransport&>(*current_->transport);
    if (!net.isLive()) {
        error_ = net.error();
        return false;
    }
    if (!SameLine(settings_.line, settings.line)) {
        // A fixed line is refused without asking the server. The kind UnsupportedSetting matters
        // to PortFinder, which then skips this one setting and goes on with the port. The old
        // client and settings_ stay in place.
        if (!fixedLine_.isEmpty() || !net.setSettings(settings.line)) {
            error_ = {PortError::Kind::UnsupportedSetting,
                      label_,
                      {},
                      fixedLine_.isEmpty() ? QStringLiteral("the line settings are the server's")
                                           : fixedLine_};
            return false;
        }
        // Requests made from here on belong to the new line setting, so the engine holds them as
        // it does for a first connection.
        engine_->holdUntilOpened();
    }
    settings_ = settings;
    error_ = {};
    retiredModule_ = std::move(current_->module);
    current_->module = std::make_unique<client::ModuleClient>(*engine_, settings.station, keys_);
    module_ = current_->module.get();
    // Computed from the base allowance each time, so repeated calls do not pile up: 30000 us with
    // a 12 ms connection gives 42000 however often the station changes.
    engine_->setAllowanceUs(allowanceUs_ + roundTripUs());
    engine_->setRetries(readRetries_, writeRetries_);
    return true;
}

bool Connection::open(const ModuleSettings& settings) {
    if (current_ && dynamic_cast<client::NetworkTransport*>(current_->transport.get())) {
        return keep(settings);
    }
    // Must come before close(), after which transport() is null and the reason for the loss could
    // no longer be read.
    if (SerialGone(transport())) {
        deviceLost_ = transport()->error();
    }
    close();
    settings_ = settings;
    auto next = std::make_unique<Open>();
    next->transport = factory_(settings.line);
    // Nothing is current at this point, so on this and the next failure isOpen() is false and the
    // half-built set is destroyed on return.
    if (!next->transport) {
        error_ = {PortError::Kind::NoSuchDevice, label_, {}, {}};
        return false;
    }
    const auto opened = next->transport->open();
    if (opened == client::Transport::OpenResult::Failed) {
        error_ = next->transport->error();
        // The device was there when this port opened before: it has gone since.
        if (opened_ && error_.kind == PortError::Kind::NoSuchDevice &&
            deviceLost_.kind == PortError::Kind::None) {
            // Only the first such fault is kept, until a successful open clears it.
            deviceLost_ = error_;
        }
        return false;
    }
    error_ = {};
    deviceLost_ = {};
    opened_ = true;
    next->engine = std::make_unique<client::Engine>(*next->transport, clock_);
    next->engine->setAllowanceUs(allowanceUs_);
    next->engine->setRetries(readRetries_, writeRetries_);
    if (opened == client::Transport::OpenResult::Pending) {
        next->engine->holdUntilOpened();
        // Each request and its reply cross the network once more than the line: the
        // connection's own time, known once it is up, is added to the wait for each reply.
        client::Engine* engine = next->engine.get();
        // The engine is the context object, so the connection goes when the engine does and the
        // captured pointer is not used after that. Being single-shot, it adds the round trip once.
        QObject::connect(
            next->transport.get(), &client::Transport::opened, engine,
            [this, engine] { engine->setAllowanceUs(engine->allowanceUs() + roundTripUs()); },
            Qt::SingleShotConnection);
    }
    next->module = std::make_unique<client::ModuleClient>(*next->engine, settings.station, keys_);
    // module_ and engine_ are still null here, so a receiver must use the engine it is handed, not
    // engine().
    if (onEngine) {
        onEngine(*next->engine);
    }
    current_ = std::move(next);
    module_ = current_->module.get();
    engine_ = current_->engine.get();
    return true;
}

bool Unanswered(const client::Result& io) {
    constexpr std::uint8_t kPathUnavailable = 0x0A;
    constexpr std::uint8_t kTargetSilent = 0x0B;
    // Other exceptions count as answers: code 0x02 gives false, 0x0B gives true.
    const client::Failure f = io.failure;
    return f == client::Failure::NoReply || f == client::Failure::PortLost ||
           f == client::Failure::NotOpen || f == client::Failure::WriteFailed ||
           (f == client::Failure::Exception &&
            (io.exceptionCode == kPathUnavailable || io.exceptionCode == kTargetSilent));
}

void ReadProbed(client::ModuleClient& module, std::vector<const catalogue::Entry*> entries,
                client::ModuleClient::ManyDone done) {
    if (entries.empty()) {
        // Here done runs before ReadProbed() returns.
        done({});
        return;
    }
    const catalogue::Entry& first = *entries.front();
    // The module is captured by reference and must outlive the reads; the entries and done are
    // copied.
    module.read(first, std::nullopt, [&module, entries, done](const client::ValueResult& probe) {
        const client::Failure f = probe.io.failure;
        if (Unanswered(probe.io) || entries.size() == 1) {
            std::vector<client::ValueResult> out{probe};
            // Fills in the entries that were not asked, so done still gets one result per entry,
            // in order: four entries with a silent probe give four failures for one read. With a
            // single entry the loop does not run.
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
