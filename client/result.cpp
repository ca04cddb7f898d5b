// SPDX-License-Identifier: MIT
#include "client/result.h"

namespace kt26::client {

// Gives the wording for a failed request and for a Modbus exception code. Both functions return
// views of string literals, which stay valid for the whole run, so callers may keep them. They
// treat unlisted values differently: a failure becomes "unknown", an exception code an empty view.
std::string_view FailureName(Failure failure) {
    switch (failure) {
    case Failure::None:
        return "ok";
    case Failure::NotOpen:
        return "port not open";
    case Failure::WriteFailed:
        return "write failed";
    case Failure::PortLost:
        return "port lost";
    case Failure::NoReply:
        return "no reply";
    case Failure::TooShort:
        return "reply too short";
    case Failure::BadCrc:
        return "bad CRC";
    case Failure::Exception:
        return "exception";
    case Failure::WrongStation:
        return "reply from another station";
    case Failure::WrongReply:
        return "reply does not match the request";
    case Failure::TwoReplies:
        return "two different replies";
    case Failure::EchoMismatch:
        return "echo differs from the request";
    case Failure::VerifyMismatch:
        return "read back differs from the value written";
    case Failure::AutoSendUntold:
        return "the module is sending by itself; this value could not be told from its "
               "auto-send frame";
    case Failure::OutOfRange:
        return "value outside its range";
    }
    // Reached only by a value without a case. The switch has no default, so a compiler can warn
    // when a new Failure is not named above.
    return "unknown";
}

std::string_view ExceptionName(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return "illegal function";
    case 0x02:
        return "illegal data address";
    case 0x03:
        return "illegal data value";
    case 0x04:
        return "server device failure";
    case 0x05:
        return "acknowledge";
    case 0x06:
        return "server device busy";
    case 0x08:
        return "memory parity error";
    case 0x0A:
        return "gateway path unavailable";
    case 0x0B:
        return "gateway target device failed to respond";
    // Codes with no case, such as 0x07 and 0x09, give an empty view, so the caller can test for it
    // and show the number instead.
    default:
        return {};
    }
}

} // namespace kt26::client
