// SPDX-License-Identifier: MIT
#include "codec/echofilter.h"

#include <array>
#include <utility>

namespace kt26 {

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;

constexpr std::array<std::pair<EchoMode, std::string_view>, 3> kNames{{
    {EchoMode::Off, "off"},
    {EchoMode::On, "on"},
    {EchoMode::Auto, "auto"},
}};

bool IsRead(std::span<const std::uint8_t> frame) {
    return frame.size() >= 2 && (frame[1] == kReadHolding || frame[1] == kReadInput);
}

} // namespace

std::optional<EchoMode> EchoModeByName(std::string_view name) {
    for (const auto& [mode, text] : kNames) {
        if (text == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view EchoModeName(EchoMode mode) {
    for (const auto& [m, text] : kNames) {
        if (m == mode) {
            return text;
        }
    }
    return "off";
}

void EchoFilter::setMode(EchoMode mode) {
    mode_ = mode;
    reset();
}

void EchoFilter::reset() {
    found_.reset();
    sent_.clear();
    matched_ = 0;
    watching_ = probing_ = confirming_ = false;
    confirmed_ = 0;
}

std::optional<bool> EchoFilter::echoes() const {
    switch (mode_) {
    case EchoMode::Off:
        return false;
    case EchoMode::On:
        return true;
    case EchoMode::Auto:
        break;
    }
    return found_;
}

void EchoFilter::sent(std::span<const std::uint8_t> frame) {
    // An echo cut short by this frame is not the module's: what came of it stays dropped.
    sent_.assign(frame.begin(), frame.end());
    matched_ = 0;
    confirming_ = false;
    confirmed_ = 0;
    probing_ = false;
    const std::optional<bool> echoing = echoes();
    if (echoing) {
        watching_ = *echoing && !sent_.empty();
        return;
    }
    // Auto before its first read: a read decides. A write is taken as echoing, since its
    // echo must never pass for its reply; a second copy after the first then decides too.
    watching_ = !sent_.empty();
    probing_ = IsRead(sent_);
}

void EchoFilter::echoEnded(bool whole) {
    watching_ = false;
    if (probing_) {
        found_ = whole;
        probing_ = false;
    } else if (whole && !found_ && mode_ == EchoMode::Auto) {
        confirming_ = true;
        confirmed_ = 0;
    }
}

std::vector<std::uint8_t> EchoFilter::received(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + matched_);
    for (const std::uint8_t b : bytes) {
        if (watching_) {
            if (b == sent_[matched_]) {
                if (++matched_ == sent_.size()) {
                    echoEnded(true);
                }
                continue;
            }
            // Not the echo after all: what was held belongs to the reply.
            out.insert(out.end(), sent_.begin(),
                       sent_.begin() + static_cast<std::ptrdiff_t>(matched_));
            echoEnded(false);
        }
        out.push_back(b);
        if (confirming_) {
            if (b != sent_[confirmed_]) {
                confirming_ = false;
            } else if (++confirmed_ == sent_.size()) {
                found_ = true;
                confirming_ = false;
            }
        }
    }
    return out;
}

} // namespace kt26
