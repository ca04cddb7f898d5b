// SPDX-License-Identifier: MIT
#pragma once
// The serial port as a transport: QSerialPort, read as its readyRead says, so nothing wakes
// while the line is quiet.

#include "client/transport.h"
#include "codec/echofilter.h"
#include "port/linesettings.h"

#include <QString>
#include <memory>

class QSerialPort;

namespace kt26::client {

class SerialTransport final : public Transport {
    Q_OBJECT

public:
    // `device` is what to open ("/dev/ttyUSB0", a comN link); `label` names it in messages
    // ("COM3"), empty for the device itself.
    SerialTransport(QString device, LineSettings settings, QString label = {},
                    QObject* parent = nullptr);
    ~SerialTransport() override;

    Framing framing() const override { return Framing::Rtu; }
    OpenResult open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    PortError error() const override { return error_; }
    std::int64_t characterTimeUs() const override;
    QString name() const override;
    qint64 bytesWaiting() const override;
    std::optional<bool> echoes() const override { return echo_.echoes(); }
    void setAdapter(const AdapterSettings& adapter) override { adapter_ = adapter; }

    const LineSettings& settings() const { return settings_; }

private:
    void onReadyRead();
    void onError(int code);

    QString device_;
    QString label_;
    LineSettings settings_;
    std::unique_ptr<QSerialPort> serial_;
    PortError error_;
    AdapterSettings adapter_;
    EchoFilter echo_;
};

} // namespace kt26::client
