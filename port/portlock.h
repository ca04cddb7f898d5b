// SPDX-License-Identifier: MIT
#pragma once
// One lock per serial device, whatever name it was opened by: the lock file LCK..<name> of the
// device the name resolves to, links followed (a comN link of the ports folder, a by-id name:
// LCK..ttyUSB0, LCK..pts_2), in the lock folder QSerialPort uses (/var/lock on most systems),
// so the window, its tools, kt26ctl and other serial programs see each other's. QSerialPort
// takes the lock as it opens the device and drops it as it closes; this says what to open,
// clears a lock its holder left behind, and names the program that holds one. Every road that
// opens a serial device calls PreparePortLock() first and opens the device it gives. There are
// no lock files on Windows: there the system refuses a second open itself.

#include "port/porterror.h"

#include <QString>

namespace kt26 {

struct PortLock {
    QString device; // what to open: the device the name resolves to
    QString file;   // its lock file; empty where there are none
    // Who holds it: the PID of a live program, -1 for one that has not written its PID yet, 0
    // for nobody.
    qint64 holder = 0;
    bool held() const { return holder != 0; }
};

// Before opening `name`. A lock left by a program that has ended (its PID gone, or never
// written: a program killed while opening) is removed; a lock that is held is left alone and
// its holder named.
PortLock PreparePortLock(const QString& name);

// "in use": the holder's PID in `error.holder` and the lock file in its detail.
PortError InUseError(const PortLock& lock);

// The holder of `device`'s lock after an open failed; 0 when there is none or it has ended.
qint64 PortLockHolder(const QString& device);

// Where the lock of `name` is, without looking at it: /var/lock/LCK..pts_2.
QString PortLockFile(const QString& name);

} // namespace kt26
