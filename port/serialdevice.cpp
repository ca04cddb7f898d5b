// SPDX-License-Identifier: MIT
#include "port/serialdevice.h"

#include "port/portfailure.h"
#include "port/portlock.h"
#include "port/porttable.h"

#include <QSerialPort>

namespace kt26 {

namespace {

QSerialPort::Parity QtParity(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl QtFlow(FlowControl flow) {
    switch (flow) {
    case FlowControl::Hardware:
        return QSerialPort::HardwareControl;
    case FlowControl::Software:
        return QSerialPort::SoftwareControl;
    case FlowControl::None:
        break;
    }
    return QSerialPort::NoFlowControl;
}

} // namespace

PortError OpenSerialDevice(QSerialPort& serial, const QString& name, qint32 rate,
                           const LineMode& mode, FlowControl flow) {
    // The device itself is opened, not the link: the lock file is the device's own
    // (LCK..ttyUSB0), which every road and other serial programs see.
    const PortLock lock = PreparePortLock(name);
    if (lock.held()) {
        if (IsNoTerminal(lock.device)) {
            return PortError(PortError::Kind::NotSerial, lock.device, {},
                             QStringLiteral("no terminal"));
        }
        return InUseError(lock);
    }
    serial.setPortName(lock.device);
    // Set before open(): a pseudo-terminal may refuse a parity change on an open descriptor.
    serial.setBaudRate(rate);
    serial.setDataBits(static_cast<QSerialPort::DataBits>(mode.dataBits));
    serial.setParity(QtParity(mode.parity));
    serial.setStopBits(mode.twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial.setFlowControl(QtFlow(flow));
    bool opened = serial.open(QIODevice::ReadWrite);
    if (!opened && mode.parity != Parity::None &&
        serial.error() == QSerialPort::UnsupportedOperationError && IsPseudoTerminal(lock.device)) {
        // The kernel keeps no parity on a pseudo-terminal, so the module behind it never
        // sees one: a refusal changes nothing on the line.
        serial.setParity(QSerialPort::NoParity);
        opened = serial.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        return DescribeOpenFailure(serial, lock.device);
    }
    // What the line carried before this open (a late reply to the last program that had the
    // port, an auto-send frame) answers nothing asked now.
    serial.clear(QSerialPort::Input);
    return {};
}

} // namespace kt26
