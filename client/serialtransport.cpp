// SPDX-License-Identifier: MIT
#include "client/serialtransport.h"

#include "port/portfailure.h"
#include "port/porttable.h"
#include "port/serialdevice.h"

#include <QSerialPort>

#ifndef Q_OS_WIN
#include <sys/ioctl.h>
#endif

namespace kt26::client {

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
    const qint64 buffered = serial_->bytesAvailable();
#ifdef Q_OS_WIN
    // Overlapped reads take the driver's queue at their own pace, and asking the queue
    // (ClearCommError) would take the line's error flags from QSerialPort.
    return buffered > 0 ? buffered : -1;
#else
    int inKernel = 0;
    if (::ioctl(static_cast<int>(serial_->handle()), FIONREAD, &inKernel) != 0) {
        return -1;
    }
    return buffered + inKernel;
#endif
}

void SerialTransport::onReadyRead() {
    const QByteArray bytes = serial_->readAll();
    if (!bytes.isEmpty()) {
        emit received(bytes);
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
