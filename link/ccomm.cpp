// SPDX-License-Identifier: MIT
#include "link/ccomm.h"

#include "link/logging.h"

#include <algorithm>
#include <cmath>

namespace kt26 {

namespace {
// Runs one serial port through a SerialLibrary: OpenComm opens and configures it, SendData writes
// to it, and the bound timer's tick moves what has arrived into RxBuffer_. A tick that gets bytes
// restarts the idle clock; once that clock passes IdleTimeoutMs_, OnComm fires once and the
// receiver collects the bytes with GetData. InitObject comes before OpenComm, since the timer does
// all the reading and OpenComm is what starts it. CloseComm leaves the timer running, so bytes
// already stored are still announced after a close.
constexpr int kPollIntervalMs = 50;
constexpr int kPortListSize = 100;
constexpr int kFirstPort = 1;
constexpr int kLastPort = 100;
constexpr int kMinWriteTimeoutMs = 100;
constexpr double kSendBitTimes = 256.0 * 2.0;

// Milliseconds per bit, at least 1: 1000 / 9600 = 0.10 becomes 1, 1000 / 300 = 3.33 stays.
double BitTimeMs(int baud) {
    const double t = baud > 0 ? 1000.0 / baud : 1.0;
    return t < 1.0 ? 1.0 : t;
}
} // namespace

// Both buffers get their full size once and keep it; DataLen_, not the vector's size, tells how
// much of RxBuffer_ holds received bytes.
cComm::cComm(SerialLibrary& library, Clock& time)
    : library_(library), time_(time), RxChunk_(kRxChunkSize, 0), RxBuffer_(kRxBufferSize, 0) {
    InitCodeTables();
}

// The tick handler captures this object, so it is disconnected before the members go. The timer is
// borrowed and therefore only stopped.
cComm::~cComm() {
    if (oTimer_) {
        oTimer_->setEnabled(false);
        oTimer_->Tick.disconnect(tickConnection_);
    }
    CloseComm();
}

// Binding again first drops the old connection, so a tick never polls twice. The timer is left
// stopped here until an open succeeds.
void cComm::InitObject(Timer& oFrmTimer) {
    if (oTimer_) {
        oTimer_->Tick.disconnect(tickConnection_);
    }
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kPollIntervalMs);
    oTimer_ = &oFrmTimer;
    tickConnection_ = oTimer_->Tick.connect([this] { PollTick(); });
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    // This call and endSweep below bracket the probing; a library such as EchoLine treats the
    // opens in between as mere looks. With COM3 and COM7 present the list becomes 3, 7, 0, 0 and
    // so on, and 2 is returned.
    library_.rescanPorts();
    sweepRefusals_.clear();
    outComPortList.assign(kPortListSize, 0);
    std::int32_t count = 0;
    for (int n = kFirstPort; n <= kLastPort; ++n) {
        if (PortOpen_ && n == Port_) {
            outComPortList[static_cast<std::size_t>(count++)] = n;
            continue;
        }
        if (library_.sio_open(n) == 0) {
            outComPortList[static_cast<std::size_t>(count++)] = n;
        } else if (PortError e = library_.lastError(n);
                   e.kind != PortError::Kind::None && e.kind != PortError::Kind::NoSuchDevice) {
            // A number with no device behind it is no refusal and is left out; a port that exists
            // but would not open is kept with its reason.
            sweepRefusals_.emplace(n, std::move(e));
        }
        library_.sio_close(n);
    }
    library_.endSweep();
    return count;
}

OpenStatus cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                           std::int32_t Parity) {
    if (PortOpen_) {
        return OpenStatus::AlreadyOpen;
    }
    // Port and codes are stored before the open is tried, so after a failure Port() names the port
    // last asked for.
    Port_ = ComPort;
    BaudCode_ = BaudCodeOf(Baudrate);
    // An index outside its list leaves the code as it was.
    if (StopBit >= 0 && StopBit < std::ssize(kStopBitsList)) {
        StopBitsCode_ = static_cast<std::int16_t>(kStopBitsList[std::size_t(StopBit)].code);
    }
    if (Parity >= 0 && Parity < std::ssize(kParityList)) {
        ParityCode_ = static_cast<std::int16_t>(kParityList[std::size_t(Parity)].code);
    }
    if (BaudCode_ == -1) {
        qCDebug(lcLink, "COM%d: %d bit/s is not in the rate table", Port_, Baudrate);
        return OpenStatus::UnknownRate;
    }
    // No tick may read while the port is being opened and configured; a failed open leaves the
    // timer stopped.
    if (oTimer_) {
        oTimer_->setEnabled(false);
    }
    // ConfigurePort runs only if the open gave 0. The close below covers both failures, and the
    // error is fetched before it.
    if (library_.sio_open(Port_) != 0 || !ConfigurePort()) {
        lastError_ = library_.lastError(Port_);
        library_.sio_close(Port_);
        qCDebug(lcLink, "COM%d did not open: %s", Port_, qUtf8Printable(lastError_.detail));
        return OpenStatus::LibraryFailed;
    }
    lastError_ = {};
    PortOpen_ = true;
    qCDebug(lcLink, "COM%d open at %d bit/s, mode word 0x%02X", Port_, Baudrate,
            static_cast<unsigned>(ParityCode_ | DataBitsCode_ | StopBitsCode_));
    if (oTimer_) {
        oTimer_->setEnabled(true);
    }
    return OpenStatus::Opened;
}

void cComm::CloseComm() {
    library_.sio_close(Port_);
    PortOpen_ = false;
}

bool cComm::ConfigurePort() {
    if (library_.sio_ioctl(Port_, BaudCode_, ParityCode_ | DataBitsCode_ | StopBitsCode_) != 0) {
        return false;
    }
    const int flowMode = (HwFlow_ == 1 ? kFlowHardware : 0) + (SwFlow_ == 1 ? kFlowSoftware : 0);
    if (library_.sio_flowctrl(Port_, flowMode) != 0) {
        return false;
    }
    if (library_.sio_DTR(Port_, DtrState_) != 0) {
        return false;
    }
    // Under hardware flow control the driver works RTS itself, so it is set by hand only without
    // it.
    if (HwFlow_ == 0 && library_.sio_RTS(Port_, RtsState_) != 0) {
        return false;
    }
    // Three bit times, at least 100 ms: 1000 / 9600 rounds to 0, becomes 1, times 3 is 3,
    // raised to 100.
    const int baud = library_.sio_getbaud(Port_);
    int d = baud > 0 ? static_cast<int>(std::lround(1000.0 / baud)) : 1;
    d = std::max(d, 1) * 3;
    d = std::max(d, kMinWriteTimeoutMs);
    library_.sio_SetWriteTimeouts(Port_, static_cast<std::uint32_t>(d)); // failure not looked at
    return true;
}

bool cComm::SendData(const Bytes& arrData) {
    std::uint32_t savedTimeout = 0;
    // The port's own timeout is put back after the write, so the longer one holds for this frame
    // alone.
    library_.sio_GetWriteTimeouts(Port_, savedTimeout);
    // 512 bit times with a bit time of at least 1 ms: 512 ms from 1000 bit/s up,
    // 3.33 x 512 = 1706.7, rounded 1707 ms, at 300 bit/s.
    const double t = BitTimeMs(library_.sio_getbaud(Port_));
    library_.sio_SetWriteTimeouts(Port_,
                                  static_cast<std::uint32_t>(std::lround(t * kSendBitTimes)));
    const int size = static_cast<int>(arrData.size());
    const int written = library_.sio_write(Port_, arrData.data(), size);
    library_.sio_SetWriteTimeouts(Port_, savedTimeout);
    qCDebug(lcLink, "COM%d wrote %d of %d bytes: %s", Port_, std::max(written, 0), size,
            HexForLog(arrData.data(), arrData.size()).constData());
    // Fires for a failed or partial write too, and before a lost port is reported, so listeners
    // get the frame first and the loss second.
    OnSend(arrData);
    if (written < 0) {
        CheckPortLost();
    }
    return written == size;
}

Bytes cComm::GetData() {
    // With nothing received the single element is whatever the buffer's first byte last held.
    // DataLen(), asked before this call, tells that case from one real byte.
    const auto count = std::max<std::int32_t>(DataLen_, 1);
    Bytes data(RxBuffer_.begin(), RxBuffer_.begin() + count);
    DataLen_ = 0;
    return data;
}

void cComm::PollTick() {
    // Reading comes before the idle test, so bytes found at this tick restart the clock and join
    // the frame instead of starting a new one.
    const int n = library_.sio_read(Port_, RxChunk_.data(), kRxChunkSize);
    if (n > 0) {
        qCDebug(lcLink, "COM%d read %d bytes: %s", Port_, n,
                HexForLog(RxChunk_.data(), static_cast<std::size_t>(n)).constData());
        StoreReceived(n);
    } else if (n < 0) {
        CheckPortLost();
    }
    if (!FrameIdle_ && FrameEnded()) {
        // Set before the event so that a frame is announced once; the next stored bytes clear it.
        FrameIdle_ = true;
        qCDebug(lcLink, "COM%d frame announced, %d bytes waiting", Port_, DataLen_);
        OnComm();
    }
}

// Bytes beyond the buffer's end are dropped; they still count as received for the idle gap.
void cComm::StoreReceived(int n) {
    // With 20000 bytes waiting and 1024 read, 20480 - 20000 = 480 are kept; with a full buffer,
    // none.
    const int kept = std::min(n, kRxBufferSize - DataLen_);
    std::copy_n(RxChunk_.begin(), kept, RxBuffer_.begin() + DataLen_);
    DataLen_ += kept;
    FrameIdle_ = false;
    LastRxTick_ = time_.tickCount();
}

// Unsigned difference, so the count wrapping from 0xFFFFFFF0 to 0x00000060 is 0x70 = 112 ms.
bool cComm::FrameEnded() const {
    const std::uint32_t idle = time_.tickCount() - LastRxTick_;
    return idle > static_cast<std::uint32_t>(IdleTimeoutMs_);
}

// Acts only on a lost device; other failures leave the port open. It closes before raising
// OnPortLost, so receivers find PortOpen() false, and later failed polls stop at the first test,
// which keeps the event to one per loss.
void cComm::CheckPortLost() {
    if (!PortOpen_) {
        return;
    }
    const PortError error = library_.lastError(Port_);
    if (error.kind != PortError::Kind::Lost) {
        return;
    }
    lastError_ = error;
    CloseComm();
    qCWarning(lcLink, "COM%d lost: %s", Port_, qUtf8Printable(error.detail));
    OnPortLost(lastError_);
}

} // namespace kt26
