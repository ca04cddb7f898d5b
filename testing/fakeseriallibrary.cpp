// SPDX-License-Identifier: MIT
#include "testing/fakeseriallibrary.h"

#include "link/ratetable.h"
#include "port/linemode.h"

#include <algorithm>

namespace kt26 {

// Simulates numbered serial ports in memory, with arrivals timed by the virtual clock. A test adds
// a port, and the code under test opens it, sets its line, reads and writes; a successful write is
// recorded and passed to onWrite, which can script an answer through arrive for a later sio_read.
// ports_ holds the state of each number. The scripting calls that set something create a missing
// entry, while the library calls only look one up and fail without it. Line and data calls go
// through usable, which also refuses a lost device.
FakeSerialLibrary::FakeSerialLibrary(testing::VirtualClock& clock) : clock_(clock) {
    InitCodeTables();
}

void FakeSerialLibrary::addPort(int port, PortDescription description) {
    // Port 3 without a device name becomes COM3. Adding a number again replaces only its
    // description; its open state, queue and records stay.
    if (description.device.isEmpty()) {
        description.device = QStringLiteral("COM%1").arg(port);
    }
    ports_[port].description = std::move(description);
}

void FakeSerialLibrary::removePort(int port) {
    ports_.erase(port);
}

void FakeSerialLibrary::setOpenError(int port, PortError::Kind kind) {
    ports_[port].openError = kind;
}

void FakeSerialLibrary::arrive(int port, const Bytes& bytes, std::int64_t delayMs) {
    // The due moment is fixed here, and a negative delay counts as 0. Arrivals may be queued out
    // of order, since sio_read sorts them.
    ports_[port].pending.push_back({clock_.nowMs() + std::max<std::int64_t>(0, delayMs), bytes});
}

void FakeSerialLibrary::setWriteFails(int port, bool fails) {
    ports_[port].writeFails = fails;
}

void FakeSerialLibrary::loseDevice(int port) {
    Port& p = ports_[port];
    // The open flag is left alone: lastError gives Lost while the port is open and NoSuchDevice
    // once it is closed. Bytes not yet read go with the device.
    p.lost = true;
    p.pending.clear();
    p.error = {PortError::Kind::Lost, p.description.device, {}, QStringLiteral("device gone")};
}

std::vector<FakeSerialLibrary::Bytes> FakeSerialLibrary::written(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? std::vector<Bytes>{} : it->second.written;
}

bool FakeSerialLibrary::isOpen(int port) const {
    const auto it = ports_.find(port);
    return it != ports_.end() && it->second.open;
}

// Counts successful opens only; a refused attempt adds nothing.
int FakeSerialLibrary::openCount(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? 0 : it->second.opens;
}

// Gives -1 only for an unknown number, since a port starts at 9600 and sio_ioctl refuses negative
// rates.
int FakeSerialLibrary::baud(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? -1 : it->second.baud;
}

int FakeSerialLibrary::mode(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? -1 : it->second.mode;
}

std::uint32_t FakeSerialLibrary::writeTimeout(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? 0 : it->second.writeTimeout;
}

int FakeSerialLibrary::sio_open(int port) {
    const auto it = ports_.find(port);
    if (it == ports_.end() || it->second.lost) {
        return -1; // nothing behind the number: lastError says NoSuchDevice
    }
    Port& p = it->second;
    // Tested before openError, so a second open reports InUse whatever error the test has set.
    if (p.open) {
        p.error = {
            PortError::Kind::InUse, p.description.device, {}, QStringLiteral("already open")};
        return -1;
    }
    if (p.openError != PortError::Kind::None) {
        p.error = {p.openError, p.description.device, {}, QStringLiteral("refused")};
        return -1;
    }
    p.open = true;
    ++p.opens;
    // A successful open clears the earlier error, but the rate, mode and write timeout of the last
    // opening stay.
    p.error = {};
    return 0;
}

// Like a driver flushing its input queue: bytes not read by now are gone.
int FakeSerialLibrary::sio_close(int port) {
    const auto it = ports_.find(port);
    // The lost flag is not tested here, so a port whose device has gone can still be closed. A
    // second close gives -1.
    if (it == ports_.end() || !it->second.open) {
        return -1;
    }
    it->second.open = false;
    it->second.pending.clear();
    return 0;
}

// On null the callers return -1 and leave the stored error as it was, so after a loss lastError
// still tells the cause.
FakeSerialLibrary::Port* FakeSerialLibrary::usable(int port) {
    const auto it = ports_.find(port);
    if (it == ports_.end() || !it->second.open || it->second.lost) {
        return nullptr;
    }
    return &it->second;
}

int FakeSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
    Port* p = usable(port);
    if (!p) {
        return -1;
    }
    const int rate = BaudrateOf(static_cast<std::int16_t>(baudCode));
    // Both codes are checked before either is stored, so a refused call leaves the old rate and
    // mode in force.
    if (rate < 0 || !DecodeLineMode(mode)) {
        p->error = {PortError::Kind::UnsupportedSetting,
                    p->description.device,
                    {},
                    QStringLiteral("rate code %1, mode %2").arg(baudCode).arg(mode)};
        return -1;
    }
    p->baud = rate;
    p->mode = mode;
    return 0;
}

int FakeSerialLibrary::sio_flowctrl(int port, int mode) {
    Port* p = usable(port);
    if (!p) {
        return -1;
    }
    // The flow mode is only checked, not kept; it has no effect on reads or writes.
    if (!DecodeFlowMode(mode)) {
        p->error = {PortError::Kind::UnsupportedSetting,
                    p->description.device,
                    {},
                    QStringLiteral("flow mode %1").arg(mode)};
        return -1;
    }
    return 0;
}

// The requested state is ignored, here and in sio_RTS; the result only tells whether the port is
// usable.
int FakeSerialLibrary::sio_DTR(int port, int) {
    return usable(port) ? 0 : -1;
}

int FakeSerialLibrary::sio_RTS(int port, int) {
    return usable(port) ? 0 : -1;
}

int FakeSerialLibrary::sio_getbaud(int port) {
    const Port* p = usable(port);
    return p ? p->baud : -1;
}

// Hands out what has arrived by now, oldest first, cutting an arrival that does not fit.
int FakeSerialLibrary::sio_read(int port, std::uint8_t* buf, int len) {
    Port* p = usable(port);
    if (!p) {
        return -1;
    }
    int n = 0;
    auto& pending = p->pending;
    // The sort must be stable: arrivals due in the same millisecond keep the order in which they
    // were scripted.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
    // With arrivals of 5 and 4 bytes due and len 6, the first pass takes 5 bytes, the second takes
    // 1, and 3 stay queued for the next call. When nothing is due the result is 0, not an error.
    while (!pending.empty() && pending.front().at <= clock_.nowMs() && n < len) {
        Bytes& bytes = pending.front().bytes;
        const int take = std::min<int>(len - n, static_cast<int>(bytes.size()));
        std::copy_n(bytes.begin(), take, buf + n);
        n += take;
        bytes.erase(bytes.begin(), bytes.begin() + take);
        if (bytes.empty()) {
            pending.erase(pending.begin());
        }
    }
    return n;
}

int FakeSerialLibrary::sio_write(int port, const std::uint8_t* buf, int len) {
    Port* p = usable(port);
    if (!p) {
        return -1;
    }
    // A scripted failure returns 0 rather than -1: the port is usable but no byte went out. The
    // frame is not recorded and onWrite is not called.
    if (p->writeFails) {
        p->error = {PortError::Kind::Other,
                    p->description.device,
                    {},
                    QStringLiteral("write timed out after %1 ms").arg(p->writeTimeout)};
        return 0;
    }
    const Bytes bytes(buf, buf + std::max(0, len));
    // Recorded before the callback, so a responder that calls written() finds this frame in it.
    p->written.push_back(bytes);
    if (onWrite) {
        onWrite(port, bytes, p->baud, p->mode); // may add arrivals, so p is not used after
    }
    return len;
}

int FakeSerialLibrary::sio_GetWriteTimeouts(int port, std::uint32_t& ms) {
    const Port* p = usable(port);
    if (!p) {
        return -1;
    }
    ms = p->writeTimeout;
    return 0;
}

int FakeSerialLibrary::sio_SetWriteTimeouts(int port, std::uint32_t ms) {
    Port* p = usable(port);
    if (!p) {
        return -1;
    }
    // No write waits for this time; it is stored, and quoted in the message of a failed write.
    p->writeTimeout = ms;
    return 0;
}

PortError FakeSerialLibrary::lastError(int port) const {
    const auto it = ports_.find(port);
    if (it == ports_.end()) {
        return {PortError::Kind::NoSuchDevice,
                {},
                {},
                QStringLiteral("no device has number %1").arg(port)};
    }
    // sio_open refuses a lost port without storing an error, so the answer is made here, as for a
    // number that has no port.
    if (it->second.lost && !it->second.open) {
        return {PortError::Kind::NoSuchDevice,
                it->second.description.device,
                {},
                QStringLiteral("device gone")};
    }
    return it->second.error;
}

PortDescription FakeSerialLibrary::describe(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? PortDescription{} : it->second.description;
}

} // namespace kt26
