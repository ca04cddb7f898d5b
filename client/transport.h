// SPDX-License-Identifier: MIT
#pragma once
// The byte pipe the engine talks through: a serial port here; raw TCP, RFC 2217 or Modbus TCP
// can be added beside it without touching the engine.
//
// A transport carries one of two framings. Rtu: the engine writes whole RTU frames (station,
// PDU, CRC-16 low byte first), checks the CRC of what comes back, and keeps 3.5 characters
// of silence between frames by characterTimeUs(); a raw TCP or RFC 2217 link to a serial
// server carries RTU too, with characterTimeUs() of the far line or 0. Mbap: the engine
// writes station and PDU without a CRC and expects the same back; the transport adds and
// strips Modbus TCP's MBAP header (transaction id, protocol 0, length) itself, and the
// engine neither adds nor checks a CRC.

#include "port/adapter.h"
#include "port/porterror.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kt26::client {

class Transport : public QObject {
    Q_OBJECT

public:
    enum class Framing { Rtu, Mbap };
    // Pending: the transport is still connecting; opened() or failed() follows.
    enum class OpenResult { Open, Pending, Failed };

    using QObject::QObject;

    virtual Framing framing() const = 0;
    // Failed: error() says why.
    [[nodiscard]] virtual OpenResult open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands the bytes to the system without waiting; false when they cannot go (error()).
    [[nodiscard]] virtual bool write(const QByteArray& bytes) = 0;
    virtual PortError error() const = 0;
    // Microseconds one character takes on the wire: start bit, 8 data bits, parity, stop
    // bits at the line's rate (1042 at 9600 8N1); 0 when the transport has no wire of its own.
    virtual std::int64_t characterTimeUs() const = 0;
    // What it is connected to, for messages: "/dev/ttyUSB0", "COM3 (/dev/pts/4)".
    virtual QString name() const = 0;
    // Bytes the system already holds for this transport that received() has not brought yet.
    // 0 says that, as of now, nothing has come that was not delivered; -1 that it cannot tell.
    virtual qint64 bytesWaiting() const { return -1; }
    // Whether the line gives back each request's own bytes ahead of the reply (a two-wire
    // adapter), which the transport then takes off; nullopt while that is still to be found.
    virtual std::optional<bool> echoes() const { return false; }
    // A serial port's adapter, before open(); a transport without a serial line of its own
    // keeps none.
    virtual void setAdapter(const AdapterSettings& adapter) { (void)adapter; }

signals:
    void opened();
    // Bytes as they arrive, in order; never emitted while nothing arrives.
    void received(const QByteArray& bytes);
    // A pending open failed, or an open transport went away; it is closed now.
    void failed(const kt26::PortError& error);
};

} // namespace kt26::client
