// SPDX-License-Identifier: MIT
#pragma once
// What became of one request: the reply, or a named failure.

#include "codec/frame.h"

#include <cstdint>
#include <string_view>

namespace kt26::client {

enum class Failure {
    None,
    NotOpen,        // the transport was not open
    WriteFailed,    // the request could not be handed to the transport
    PortLost,       // the transport went away while the request was out
    NoReply,        // nothing arrived within the timeout
    TooShort,       // something arrived, but less than a whole reply
    BadCrc,         // a whole reply whose CRC does not check
    Exception,      // the module refused the request: `exceptionCode` says why
    WrongStation,   // a good frame from another station
    WrongReply,     // a good frame that does not answer this request (function, byte count)
    TwoReplies,     // two different good frames that both answer it: which one does is unknown
    EchoMismatch,   // a write's echo differs from the request
    VerifyMismatch, // a written value reads back as something else
    // The module sends by itself and its frames have this reply's shape: no two answers
    // proved which frame answered the request.
    AutoSendUntold,
    OutOfRange, // a value read that its own range does not allow: not the module's answer
};

// "no reply", "bad CRC", "exception", ... for messages and machine output.
std::string_view FailureName(Failure failure);

struct [[nodiscard]] Result {
    Failure failure = Failure::None;
    ByteFrame reply;                // the reply, CRC included; what arrived, for a failure
    std::uint8_t exceptionCode = 0; // for Exception
    std::uint8_t station = 0;       // the station that answered, for WrongStation
    int attempts = 0;
    std::int64_t elapsedUs = 0; // from the first write to the end
    std::int64_t answerUs = 0;  // from the last write to the end: how late the module answers
    // The reply stood a settle time alone (see Engine::settleUs): no frame heard unasked can
    // have taken its place.
    bool settled = false;
    // A second request got the same answer at a spacing no two unasked frames can have (see
    // Engine::spacingRulesOutAutoSend): it is the module's answer whatever the line carries.
    bool proven = false;

    static Result of(Failure f) {
        Result r;
        r.failure = f;
        return r;
    }
    bool ok() const { return failure == Failure::None; }
};

// "illegal data address" for 02; empty for codes without a name.
std::string_view ExceptionName(std::uint8_t code);

} // namespace kt26::client
