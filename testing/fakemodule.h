// SPDX-License-Identifier: MIT
#pragma once
// A module on virtual time for the commissioning tests: it answers a fake transport only when
// the transport was made at the line settings it uses, keeps written line settings until a
// restart, and takes the reset only in its first 2 s. Its misbehaviour is chosen per test.

#include "client/serialtransport.h"
#include "testing/faketransport.h"

#include <QList>
#include <map>
#include <memory>

namespace kt26::testing {

class FakeModule {
public:
    static constexpr std::int64_t kResetWindowUs = 2'000'000;
    static constexpr std::uint16_t kRestartKey = 0x55AA;
    static constexpr std::uint16_t kResetKey = 0xA55A;

    struct Line {
        LineSettings line;
        std::uint8_t station = 1;
    };

    FakeModule(VirtualClock& clock, Line inUse, std::uint16_t hardwareId = 0x1234);

    // A transport to this module at `line`, as a port opened at those settings; the module
    // outlives it.
    std::unique_ptr<client::Transport> transportAt(const LineSettings& line);

    const Line& inUse() const { return inUse_; }
    std::uint16_t reg(std::uint16_t address) const;
    void setReg(std::uint16_t address, std::uint16_t value) { regs_[address] = value; }

    // Every port opening, in order, and every request it answered or heard.
    QList<LineSettings> opened;
    QList<QByteArray> heard; // requests for it at the settings it uses, answered or not

    // Misbehaviour.
    int answersLeft = -1;                       // answers this many more, then none (-1: no end)
    bool keepsOldSettings = false;              // a restart leaves the line settings as they were
    bool silentAfterRestart = false;            // never answers again after a restart
    std::int64_t restartUs = 200'000;           // deaf for this long after a restart
    std::optional<std::uint16_t> storesInstead; // a write of any setting stores this value
    std::int64_t turnaroundUs = 2'000;          // from the request's last byte to the reply's first

private:
    void onRequest(FakeTransport& t, const LineSettings& line, const QByteArray& bytes);
    QByteArray answer(const QByteArray& request);
    void restart();
    bool matches(const LineSettings& line) const;

    VirtualClock& clock_;
    Line inUse_;
    std::map<std::uint16_t, std::uint16_t> regs_;
    std::int64_t poweredUpUs_ = 0;
    std::int64_t deafUntilUs_ = 0;
    bool dead_ = false;
    std::function<void()> afterReply_;
};

} // namespace kt26::testing
