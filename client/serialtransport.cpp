// SPDX-License-Identifier: MIT
#include "client/serialtransport.h"

#include "port/portfailure.h"
#include "port/porttable.h"
#include "port/rs485.h"
#include "port/serialdevice.h"

#include <QSerialPort>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

namespace kt26::client {

namespace {

int DescriptorOf(const QSerialPort& serial) {
#ifdef Q_OS_WIN
    Q_UNUSED(serial);
    return -1; // a HANDLE, for which RS-485 mode is not offered anyway
#else
    return serial.handle();
#endif
}

} // namespace

SerialTransport::SerialTransport(QString device, LineSettings settings, QString label,
                                 QObject* parent)
    : Transport(parent), device_(std::move(device)), label_(std::move(label)), settings_(settings) {
}

SerialTransport::~SerialTransport() {
    close();
}

Transport::OpenResult SerialTransport::open() {
    close();
    // The device behind a comN link, under the device's own lock as the window takes it.
    serial_ = std::make_unique<QSerialPort>();
    error_ = OpenSerialDevice(*serial_, device_, settings_.rate, ModeOf(settings_));
    if (error_.kind != PortError::Kind::None) {
        serial_.reset();
        return OpenResult::Failed;
    }
    QSerialPort& serial = *serial_;
    if (adapter_.rs485) {
        const Rs485Outcome rs485 = EnableRs485(DescriptorOf(serial));
        if (!rs485.on) {
            // Without the direction line a half-duplex adapter never sends: say so, not
            // "no reply" for every request.
            error_ = {PortError::Kind::UnsupportedSetting, DeviceBehind(device_), {}, rs485.detail};
            error_.rs485Refused = true;
            serial.close();
            serial_.reset();
            return OpenResult::Failed;
        }
    }
    echo_.setMode(adapter_.echo); // a new connection: auto finds afresh
    connect(&serial, &QSerialPort::readyRead, this, &SerialTransport::onReadyRead);
    connect(&serial, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError code) { onError(static_cast<int>(code)); });
    return OpenResult::Open;
}

void SerialTransport::close() {
    if (!serial_) {
        return;
    }
    QObject::disconnect(serial_.get(), nullptr, this, nullptr);
    if (serial_->isOpen()) {
        serial_->close();
    }
    // Not destroyed from inside its own signal.
    serial_.release()->deleteLater();
}

bool SerialTransport::isOpen() const {
    return serial_ && serial_->isOpen();
}

bool SerialTransport::write(const QByteArray& bytes) {
    if (!isOpen()) {
        error_ = {PortError::Kind::Other, device_, {}, QStringLiteral("port not open")};
        return false;
    }
    echo_.sent(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())));
    if (serial_->write(bytes) != bytes.size()) {
        error_ = {PortError::Kind::Other, device_, {}, serial_->errorString()};
        return false;
    }
    // Out now, not at the next turn of the event loop.
    serial_->flush();
    return true;
}

std::int64_t SerialTransport::characterTimeUs() const {
    return settings_.bitsPerCharacter() * std::int64_t{1'000'000} / settings_.rate;
}

QString SerialTransport::name() const {
    return label_.isEmpty() ? device_ : label_;
}

qint64 SerialTransport::bytesWaiting() const {
    if (!isOpen()) {
        return -1;
    }
    // Bytes the echo filter holds have come but are not passed on yet: they may be the reply's.
    const qint64 buffered = serial_->bytesAvailable() + qint64(echo_.held());
#ifdef Q_OS_WIN
    // The driver's input queue, asked as QSerialPort asks it after each read (no error flags
    // taken). Bytes stay there while this process does not run: the read that takes them is
    // started from the event loop. A read started and not yet completed is not counted; it
    // completes in the next turn of the loop.
    COMSTAT stat{};
    if (::ClearCommError(reinterpret_cast<HANDLE>(serial_->handle()), nullptr, &stat) == 0) {
        return buffered > 0 ? buffered : -1;
    }
    return buffered + qint64(stat.cbInQue);
#else
    int inKernel = 0;
    if (::ioctl(static_cast<int>(serial_->handle()), FIONREAD, &inKernel) != 0) {
        return -1;
    }
    return buffered + inKernel;
#endif
}

void SerialTransport::onReadyRead() {
    const QByteArray all = serial_->readAll();
    const std::vector<std::uint8_t> kept =
        echo_.received(std::span(reinterpret_cast<const std::uint8_t*>(all.constData()),
                                 static_cast<std::size_t>(all.size())));
    if (!kept.empty()) {
        emit received(QByteArray(reinterpret_cast<const char*>(kept.data()),
                                 static_cast<qsizetype>(kept.size())));
    }
}

// A device that goes away gives ResourceError, or a ReadError storm while it stays open: the
// first one of a hung-up device ends it.
void SerialTransport::onError(int code) {
    const auto error = static_cast<QSerialPort::SerialPortError>(code);
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) {
        return;
    }
    if (!DeviceHungUp(*serial_)) {
        // A read finds the port's notices stopped after a ResourceError and starts them again.
        serial_->clearError();
        onReadyRead();
        return;
    }
    error_ = {PortError::Kind::Lost,
              DeviceBehind(device_),
              {},
              error == QSerialPort::ResourceError
                  ? serial_->errorString()
                  : QStringLiteral("read failed: the device went away")};
    const PortError lost = error_;
    close();
    emit failed(lost);
}

} // namespace kt26::client
