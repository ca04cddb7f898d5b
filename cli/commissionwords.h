// SPDX-License-Identifier: MIT
#pragma once
// The commissioning work's faults and finds in kt26ctl's English: a port lost, a port that
// could not be searched, a module found, a profile refused, a file not written.

#include "commission/connection.h"
#include "commission/filefault.h"
#include "commission/finder.h"
#include "commission/profile.h"

#include <QString>

namespace kt26::cli {

// "the connection to rfc2217://10.0.0.7:4001 was lost WHEN (the server closed the
// connection)", or "the port COM3 (/dev/ttyUSB0) was lost WHEN (...)"; empty for none.
QString LostText(const commission::PortLoss& loss, const QString& when = {});
// "COM3: 9600 8N1, station 1, hardware ID 0x1234".
QString HitText(const commission::FindHit& hit);
// "COM9: no such device", "the port COM3 (...) was lost after 3 of 60 tries (...); ...".
QString FindFaultText(const commission::FindPortFault& fault);
// "site.json: values.offset: "13" is out of range (-12.8 to 12.7)".
QString ProfileFaultText(const commission::ProfileFault& fault);
// "record FILE cannot be written: No space left on device".
QString FileFaultText(const commission::FileFault& fault);

} // namespace kt26::cli
