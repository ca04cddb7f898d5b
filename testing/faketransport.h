// SPDX-License-Identifier: MIT
#pragma once
// A transport on virtual time: it records what the engine writes, and a test (or its
// responder) hands bytes back at chosen moments of the virtual clock.

#include "client/transport.h"
#include "testing/virtualclock.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

namespace kt26::testing {

class FakeTransport final : public client::Transport {
    Q_OBJECT

public:
    // 1042 us a character: 9600 bit/s, 8N1.
    static constexpr std::int64_t kCharacter9600Us = 1042;

    explicit FakeTransport(VirtualClock& clock, Framing framing = Framing::Rtu,
                           std::int64_t characterUs = kCharacter9600Us);
    ~FakeTransport() override;

    Framing framing() const override { return framing_; }
    OpenResult open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override;
    PortError error() const override { return error_; }
    std::int64_t characterTimeUs() const override { return characterUs_; }
    QString name() const override { return QStringLiteral("fake"); }
    // Bytes wait undelivered between arriveAfter()'s two moments, and `neverDelivered` always.
    qint64 bytesWaiting() const override { return open_ ? waiting_ + neverDelivered : -1; }

    // Called with each write, at the virtual moment it happens.
    std::function<void(const QByteArray&)> onWrite;
    // What open() gives; a failure reports `error`.
    OpenResult openResult = OpenResult::Open;
    PortError openError;
    bool refuseWrites = false;
    // Bytes the system tells of and never passes on, as an emulated port may.
    qint64 neverDelivered = 0;

    // Bytes as they would arrive, now or after a delay on the virtual clock; lost while the
    // transport is not open.
    void deliver(const QByteArray& bytes);
    void deliverAfter(std::int64_t delayUs, const QByteArray& bytes);
    // Bytes that reach the system after `arriveUs` but are taken only `lateUs` later, as by
    // a process that did not run in between.
    void arriveAfter(std::int64_t arriveUs, std::int64_t lateUs, const QByteArray& bytes);
    // The device goes away.
    void lose();
    // A Pending open completes: the transport is open, and says so.
    void completeOpen();

    const QList<QByteArray>& written() const { return written_; }
    // Virtual moments of each write, in microseconds.
    const QList<std::int64_t>& writtenAtUs() const { return writtenAt_; }

private:
    VirtualClock& clock_;
    Framing framing_;
    std::int64_t characterUs_;
    bool open_ = false;
    PortError error_;
    QList<QByteArray> written_;
    QList<std::int64_t> writtenAt_;
    std::vector<std::unique_ptr<PendingCall>> deliveries_;
    qint64 waiting_ = 0;
};

} // namespace kt26::testing
