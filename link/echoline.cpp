// SPDX-License-Identifier: MIT
#include "link/echoline.h"

#include "link/logging.h"

#include <algorithm>

namespace kt26 {

// Sits between the link and another SerialLibrary and keeps a Line of settings and state per port.
// A write tells the port's filter what was sent, and a read passes the incoming bytes through that
// filter into a queue from which the caller is served. Each open that is not part of a port sweep
// refreshes the settings from the lookup, if one is set, and switches on RS-485 where wanted.
// Ports without a Line go straight to the inner library.
void EchoLine::setEcho(int port, EchoMode mode) {
    Line& line = lines_[port];
    line.mode = mode;
    line.filter.setMode(mode);
}

EchoMode EchoLine::echo(int port) const {
    const auto it = lines_.find(port);
    return it == lines_.end() ? EchoMode::Off : it->second.mode;
}

std::optional<bool> EchoLine::echoes(int port) const {
    const auto it = lines_.find(port);
    return it == lines_.end() ? std::optional<bool>(false) : it->second.filter.echoes();
}

void EchoLine::setRs485(int port, bool on) {
    lines_[port].rs485 = on;
}

bool EchoLine::rs485(int port) const {
    const auto it = lines_.find(port);
    return it != lines_.end() && it->second.rs485;
}

int EchoLine::sio_open(int port) {
    // The port list's sweep only looks whether a number opens: nothing to look up for it.
    if (lookup_ && !sweeping_) {
        // The store's settings replace whatever setEcho and setRs485 gave before.
        const AdapterSettings adapter = lookup_(port);
        Line& line = lines_[port];
        line.mode = adapter.echo;
        line.rs485 = adapter.rs485;
    }
    const int status = inner_.sio_open(port);
    // Looked up with find, not the index operator, so sweeping over unknown numbers creates no
    // lines.
    const auto it = lines_.find(port);
    if (it == lines_.end()) {
        if (status == 0) {
            open_.insert(port);
        }
        return status;
    }
    Line& line = it->second;
    // Cleared before the status is tested; otherwise lastError would answer a new failure with the
    // old refusal.
    line.refusal.reset();
    if (status != 0) {
        return status;
    }
    // A new connection: what came before it and what auto found are the last one's.
    line.filter.setMode(line.mode);
    line.readable.clear();
    if (line.rs485 && !sweeping_) {
        const Rs485Outcome outcome = inner_.enableRs485(port);
        if (!outcome.on) {
            PortError refusal(PortError::Kind::UnsupportedSetting, inner_.describe(port).device, {},
                              outcome.detail);
            refusal.rs485Refused = true;
            // Kept in the line because the inner open itself succeeded: lastError returns this in
            // place of the inner library's error. The inner port is closed again, so the caller
            // sees a plain failed open.
            line.refusal = refusal;
            inner_.sio_close(port);
            qCDebug(lcLink, "COM%d: RS-485 mode refused: %s", port, qUtf8Printable(outcome.detail));
            return -1;
        }
    }
    open_.insert(port);
    return 0;
}

int EchoLine::sio_close(int port) {
    open_.erase(port);
    return inner_.sio_close(port);
}

int EchoLine::sio_write(int port, const std::uint8_t* buf, int len) {
    if (const auto it = lines_.find(port); it != lines_.end() && len > 0) {
        // The filter hears of the bytes before they go out, so it already knows them when their
        // echo can first be read.
        it->second.filter.sent(std::span(buf, static_cast<std::size_t>(len)));
    }
    return inner_.sio_write(port, buf, len);
}

// Bytes the filter held and then gave back come out with the next read's; what does not fit
// the caller's buffer waits for the read after.
int EchoLine::sio_read(int port, std::uint8_t* buf, int len) {
    const auto it = lines_.find(port);
    // With echo off, bytes still queued from before must be handed out first, or newer ones would
    // overtake them.
    if (it == lines_.end() || (it->second.mode == EchoMode::Off && it->second.readable.empty())) {
        return inner_.sio_read(port, buf, len);
    }
    Line& line = it->second;
    const int n = inner_.sio_read(port, buf, len);
    if (n > 0) {
        const std::vector<std::uint8_t> kept =
            line.filter.received(std::span(buf, static_cast<std::size_t>(n)));
        if (kept.size() < static_cast<std::size_t>(n)) {
            qCDebug(lcLink, "COM%d: %d echoed bytes taken off", port,
                    n - static_cast<int>(kept.size()));
        }
        line.readable.insert(line.readable.end(), kept.begin(), kept.end());
    }
    // With 8 bytes queued, 15 passed by the filter and room for 20, the caller gets 20 and 3 wait.
    // If all 8 bytes read were echo, the result is 0, as if nothing had come.
    const auto count = std::min<std::size_t>(line.readable.size(), static_cast<std::size_t>(len));
    std::copy_n(line.readable.begin(), count, buf);
    line.readable.erase(line.readable.begin(),
                        line.readable.begin() + static_cast<std::ptrdiff_t>(count));
    // A failed read still says so when nothing is waiting.
    return count > 0 ? static_cast<int>(count) : std::min(n, 0);
}

PortError EchoLine::lastError(int port) const {
    if (const auto it = lines_.find(port); it != lines_.end() && it->second.refusal) {
        return *it->second.refusal;
    }
    return inner_.lastError(port);
}

void EchoLine::rescanPorts() {
    // Stays set until endSweep; opens in between skip the settings lookup and the RS-485 switch.
    sweeping_ = true;
    inner_.rescanPorts();
}

void EchoLine::endSweep() {
    sweeping_ = false;
    inner_.endSweep();
}

} // namespace kt26
