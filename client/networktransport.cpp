// SPDX-License-Identifier: MIT
#include "client/networktransport.h"

#include "port/networkport.h"
#include "toolkit/clock.h"

#include <QCoreApplication>

namespace kt26::client {

// Runs one network connection at a time and turns its port's events into the transport's signals.
// open() builds a new port, hooks up its three events and starts the connection; arriving bytes go
// out through received(), and a failure is recorded, closes the transport and is then signalled.
// close() unhooks the port and moves it to a retired list, because the call may come from inside
// that port's own event. Retired ports are freed by a queued call, so this relies on a running
// event loop, with the destructor as the last resort.
NetworkTransport::NetworkTransport(NetworkAddress address, LineSettings settings, Clock& clock,
                                   QString label, QObject* parent)
    : Transport(parent), address_(std::move(address)), settings_(settings),
      label_(std::move(label)), clock_(clock) {}

NetworkTransport::~NetworkTransport() {
    close();
    // Deleted by a receiver of a port's own event: that port goes once the event is over.
    for (std::unique_ptr<NetworkPort>& p : retired_) {
        // A port that is raising an event still has frames on the stack below this destructor. Its
        // deletion is queued on the application object because this one will be gone; the other
        // ports go with the vector.
        if (p->raising()) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [p = p.release()] { delete p; },
                Qt::QueuedConnection);
        }
    }
}

void NetworkTransport::dropRetired() {
    // A port still raising, for instance under a nested event loop, stays until the next close()
    // or the destructor.
    std::erase_if(retired_, [](const std::unique_ptr<NetworkPort>& p) { return !p->raising(); });
}

Transport::Framing NetworkTransport::framing() const {
    return address_.kind == NetworkAddress::Kind::ModbusTcp ? Framing::Mbap : Framing::Rtu;
}

Transport::OpenResult NetworkTransport::open() {
    close();
    error_ = {};
    port_ = std::make_unique<NetworkPort>(address_, clock_);
    NetworkPort& p = *port_;
    p.setPduFraming(framing() == Framing::Mbap);
    p.setLine(settings_.rate, ModeOf(settings_));
    bytesId_ = p.BytesArrived.connect([this] {
        QByteArray bytes(static_cast<qsizetype>(port_->available()), Qt::Uninitialized);
        // The read may give less than was available, so the buffer is cut to what came and its
        // uninitialized tail never leaves.
        const int n = port_->read(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
        if (n > 0) {
            bytes.truncate(n);
            emit received(bytes);
        }
    });
    openedId_ = p.Opened.connect([this] { emit opened(); });
    failedId_ = p.Failed.connect([this](const PortError&) { onFailed(); });
    // Comes last, so an event raised during the call already finds its handlers, framing and line
    // settings in place.
    p.connectIfIdle();
    return OpenResult::Pending;
}

// A connection that never came to be is unreachable; one that was up and went is lost.
void NetworkTransport::onFailed() {
    // The connect time and the cause must be taken before close(), which gives the port away.
    const bool wasOpen = port_->connectMs() >= 0;
    error_ = {wasOpen ? PortError::Kind::Lost : PortError::Kind::Unreachable,
              address_.text(),
              {},
              port_->cause()};
    // A receiver of failed() may call open(), which clears error_, so the signal carries a copy.
    // Closing before the signal also keeps a connection opened by the receiver from being closed
    // here.
    const PortError e = error_;
    close();
    emit failed(e);
}

// A failure closes the transport from inside the port's own event, so the port is cut off
// from us now and deleted later, when its event is over.
void NetworkTransport::close() {
    if (!port_) {
        return;
    }
    // Unhooked before abandon(), so nothing the port raises from then on reaches this object.
    port_->BytesArrived.disconnect(bytesId_);
    port_->Opened.disconnect(openedId_);
    port_->Failed.disconnect(failedId_);
    port_->abandon();
    retired_.push_back(std::move(port_));
    // Queued on this object: if the transport is deleted first, the call is dropped and the
    // destructor deals with the list.
    QMetaObject::invokeMethod(
        this, [this] { dropRetired(); }, Qt::QueuedConnection);
}

bool NetworkTransport::isOpen() const {
    return port_ && port_->state() == NetworkPort::State::Open;
}

bool NetworkTransport::write(const QByteArray& bytes) {
    if (!port_ || port_->state() == NetworkPort::State::Failed) {
        error_ = {PortError::Kind::Other, address_.text(), {}, QStringLiteral("not open")};
        return false;
    }
    // A port that is still connecting is given the bytes too; a partly accepted frame counts as a
    // failed write.
    return port_->write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<int>(bytes.size())) == bytes.size();
}

std::int64_t NetworkTransport::characterTimeUs() const {
    if (framing() == Framing::Mbap) {
        return 0;
    }
    // Rounded down: 10 bits at 9600 baud give 1041 us. The rate must not be 0.
    return settings_.bitsPerCharacter() * std::int64_t{1'000'000} / settings_.rate;
}

QString NetworkTransport::name() const {
    return label_.isEmpty() ? address_.text()
                            : QStringLiteral("%1 (%2)").arg(label_, address_.text());
}

bool NetworkTransport::setSettings(const LineSettings& settings) {
    if (address_.kind != NetworkAddress::Kind::Rfc2217 || !port_) {
        return false;
    }
    // Kept so that characterTimeUs() and a later open() use the new line; a refused call leaves
    // the old settings.
    settings_ = settings;
    port_->setLine(settings.rate, ModeOf(settings));
    return true;
}

int NetworkTransport::connectMs() const {
    return port_ ? port_->connectMs() : -1;
}

} // namespace kt26::client
