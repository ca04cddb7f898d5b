// SPDX-License-Identifier: MIT
#include "sim/framer.h"

#include <algorithm>

namespace kt26::sim {

void Framer::add(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
    if (bytes.empty())
        return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() > kMaxFrame) // noise; keep the tail, it may start a frame
        pending_.erase(pending_.begin(), pending_.end() - kMaxFrame);
    lastByteMs_ = nowMs;
}

std::optional<Bytes> Framer::take(std::int64_t nowMs, std::int64_t silenceMs) {
    if (pending_.empty() || nowMs - lastByteMs_ < silenceMs)
        return std::nullopt;
    Bytes frame;
    frame.swap(pending_);
    return frame;
}

std::optional<std::int64_t> Framer::lastByteAt() const {
    if (pending_.empty())
        return std::nullopt;
    return lastByteMs_;
}

std::int64_t silenceMsAt(unsigned baud) {
    if (baud == 0)
        return 5;
    const std::int64_t charTimesMicros = 35LL * 11 * 1000000 / (10LL * baud);
    return std::max<std::int64_t>(5, (charTimesMicros + 999) / 1000);
}

} // namespace kt26::sim
