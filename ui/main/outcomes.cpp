// SPDX-License-Identifier: MIT
#include "ui/main/outcomes.h"

#include "codec/frame.h"
#include "ui/main/texts.h"

namespace kt26 {

namespace {

constexpr int kBitsPerCharacter = 11;    // start, 8 data, parity, 1 stop; or 8 data and 2 stops
constexpr std::size_t kLongestReply = 9; // the 32-bit CH1 read: two registers
constexpr int kAnnounceMs = 150;         // the link's 100 ms idle gap, seen by a 50 ms poll
constexpr int kReplyTimerMs = 300;
constexpr int kMarginMs = 500;

int wireMs(std::size_t bytes, int rate) {
    const auto bits = static_cast<long long>(bytes) * kBitsPerCharacter * 1000;
    return static_cast<int>((bits + rate - 1) / rate);
}

} // namespace

int NoReplyWaitMs(int rate, std::size_t requestBytes) {
    const int r = rate > 0 ? rate : 1;
    return wireMs(requestBytes, r) + wireMs(kLongestReply, r) + kAnnounceMs + kReplyTimerMs +
           kMarginMs;
}

QString NoReplyText(int waitedMs, int rate, const QString& parity, int station) {
    return text::Tr(text::kNoReply)
        .arg(QString::number(waitedMs), QString::number(rate), parity, QString::number(station));
}

QString BadCrcText(const std::vector<std::uint8_t>& bytes) {
    return text::Tr(text::kBadCrc) + QString::fromStdString(GetHEXString(bytes));
}

QString TimeStamp(const QDateTime& when) {
    return when.toString(QString::fromUtf8(text::kTimeStampFormat));
}

} // namespace kt26
