// SPDX-License-Identifier: MIT
#pragma once

#include "sim/startstate.h"

#include <cstdint>
#include <vector>

namespace kt26::sim {

enum ExceptionCode : std::uint8_t {
    kNoException = 0,
    kIllegalFunction = 1,
    kIllegalDataAddress = 2,
    kIllegalDataValue = 3,
};

struct ReadResult {
    std::uint8_t exception = kNoException;
    std::vector<std::uint16_t> values;
};

// What a successful write asks for once its echo has gone out.
enum class AfterWrite { Nothing, Restart, Reset };

struct WriteResult {
    std::uint8_t exception = kNoException;
    AfterWrite after = AfterWrite::Nothing;
};

// The module's registers. Line settings written to it are stored at once but used only
// after a restart; the reset key is honoured only in the first 2 s after power-up.
class RegisterModel {
public:
    static constexpr std::int64_t kResetWindowMs = 2000;
    static constexpr std::int16_t kBrokenSensor = -2048;

    explicit RegisterModel(const StartState& start, std::int64_t poweredAtMs = 0);

    ReadResult read(std::uint8_t function, std::uint16_t first, std::uint16_t count) const;
    WriteResult write(std::uint16_t reg, std::uint16_t value, std::int64_t nowMs);

    void restart(std::int64_t nowMs);
    void resetComm();

    const CommSettings& active() const { return active_; }
    const CommSettings& stored() const { return stored_; }
    bool autoSendOn() const { return state_.autoSend; }
    std::uint16_t autoSendInterval() const { return state_.autoSendInterval; }
    std::uint16_t autoSendProtocol() const { return state_.autoSendProtocol; }
    std::int16_t shownTemperature() const;

private:
    bool readHolding(std::uint16_t reg, std::uint16_t& out) const;

    StartState state_;
    CommSettings stored_;
    CommSettings active_;
    std::int64_t poweredAtMs_;
};

} // namespace kt26::sim
