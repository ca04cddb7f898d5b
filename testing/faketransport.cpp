// SPDX-License-Identifier: MIT
#include "testing/faketransport.h"

namespace kt26::testing {

// Stands in for a real transport: it records writes with their virtual moments and emits opened,
// received and failed when a test asks for it. Scheduled bytes end in deliver, which drops them
// unless the transport is open at that moment, not when they were scheduled.
FakeTransport::FakeTransport(VirtualClock& clock, Framing framing, std::int64_t characterUs)
    : clock_(clock), framing_(framing), characterUs_(characterUs) {}

FakeTransport::~FakeTransport() = default;

client::Transport::OpenResult FakeTransport::open() {
    if (openResult == OpenResult::Failed) {
        error_ = openError;
        return openResult;
    }
    // A Pending result leaves the transport closed, and writes refused, until completeOpen.
    open_ = openResult == OpenResult::Open;
    return openResult;
}

void FakeTransport::completeOpen() {
    open_ = true;
    emit opened();
}

bool FakeTransport::write(const QByteArray& bytes) {
    if (!open_ || refuseWrites) {
        error_ = {
            PortError::Kind::Other, QStringLiteral("fake"), {}, QStringLiteral("write refused")};
        return false;
    }
    written_.append(bytes);
    writtenAt_.append(clock_.nowUs());
    if (onWrite) {
        onWrite(bytes);
    }
    return true;
}

// A closed transport hears nothing, as a closed port or connection does.
void FakeTransport::deliver(const QByteArray& bytes) {
    if (open_) {
        emit received(bytes);
    }
}

void FakeTransport::deliverAfter(std::int64_t delayUs, const QByteArray& bytes) {
    // The handle is kept in deliveries_, beside the object its callback refers to.
    deliveries_.push_back(clock_.callAfter(delayUs, [this, bytes] { deliver(bytes); }));
}

void FakeTransport::arriveAfter(std::int64_t arriveUs, std::int64_t lateUs,
                                const QByteArray& bytes) {
    // With 1000 and 500, the bytes count as waiting from 1000 us and are delivered at 1500 us.
    deliveries_.push_back(clock_.callAfter(arriveUs, [this, bytes] { waiting_ += bytes.size(); }));
    deliveries_.push_back(clock_.callAfter(arriveUs + lateUs, [this, bytes] {
        // Subtracted first, so that a receiver asking bytesWaiting does not count the bytes it is
        // being handed.
        waiting_ -= bytes.size();
        deliver(bytes);
    }));
}

void FakeTransport::lose() {
    open_ = false;
    error_ = {PortError::Kind::Lost, QStringLiteral("fake"), {}, QStringLiteral("gone")};
    emit failed(error_);
}

} // namespace kt26::testing
