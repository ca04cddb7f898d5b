// SPDX-License-Identifier: MIT
#pragma once
// cComm: the tool's one way to a serial port. Opens a port with rate, stop bits and parity,
// writes frames, and collects received bytes with a 50 ms poll timer; bytes followed by more
// than IdleTimeoutMs without a new byte make a frame, announced by OnComm.

#include "link/ratetable.h"
#include "link/seriallibrary.h"
#include "port/linemode.h"
#include "toolkit/clock.h"
#include "toolkit/event.h"
#include "toolkit/timer.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kt26 {

using Bytes = std::vector<std::uint8_t>;

// What OpenComm did, with the numbers its callers have always been given.
enum class OpenStatus : std::int32_t {
    Opened = 0,
    LibraryFailed = 1, // the library failed to open or configure the port; LastError says why
    AlreadyOpen = 2,   // nothing changed
    UnknownRate = 3,   // the rate is not in the rate table; the port was not touched
};

class cComm {
public:
    static constexpr int kRxChunkSize = 1024;
    static constexpr int kRxBufferSize = 20480;

    cComm(SerialLibrary& library, Clock& time);
    ~cComm();
    cComm(const cComm&) = delete;
    cComm& operator=(const cComm&) = delete;

    // Binds the poll timer, which must outlive this object (the window owns both).
    void InitObject(Timer& oFrmTimer);
    // Port numbers 1..100 that open, in ascending order, in outComPortList[0 .. count-1]
    // (the list is sized to 100 entries); returns the count. The link's own open port is
    // listed without being probed, since probing ends with closing it.
    [[nodiscard]] std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    // The numbers of the last GetComPortList that stand for a device but did not open, and why.
    const std::map<std::int32_t, PortError>& SweepRefusals() const { return sweepRefusals_; }
    [[nodiscard]] OpenStatus OpenComm(std::int32_t ComPort, std::int32_t Baudrate,
                                      std::int32_t StopBit, std::int32_t Parity);
    void CloseComm();
    // True when the whole frame was written within the write timeout.
    [[nodiscard]] bool SendData(const Bytes& arrData);
    // The received bytes, buffer emptied; one element when nothing was received.
    Bytes GetData();

    std::int32_t DataLen() const { return DataLen_; }
    bool PortOpen() const { return PortOpen_; }
    std::int32_t Port() const { return Port_; }
    // Why the last open failed or the port was lost.
    PortError LastError() const { return lastError_; }
    SerialLibrary& Library() { return library_; }

    Event<> OnComm;
    Event<const Bytes&> OnSend;
    // The open port went away (read or write failure of a lost device): already closed.
    Event<const PortError&> OnPortLost;

private:
    bool ConfigurePort();
    void PollTick();
    void StoreReceived(int n);
    bool FrameEnded() const;
    void CheckPortLost();

    SerialLibrary& library_;
    Clock& time_;
    Bytes RxChunk_;
    Bytes RxBuffer_;
    std::int32_t DataLen_ = 0;
    bool PortOpen_ = false;
    std::int32_t Port_ = 1;
    std::int16_t BaudCode_ = 12;
    std::int16_t ParityCode_ = kParityNone;
    std::int16_t DataBitsCode_ = kDataBits8;
    std::int16_t StopBitsCode_ = kStopBits1;
    std::int16_t HwFlow_ = 0;
    std::int16_t SwFlow_ = 0;
    std::int16_t DtrState_ = 1;
    std::int16_t RtsState_ = 1;
    std::int32_t IdleTimeoutMs_ = 100;
    std::uint32_t LastRxTick_ = 0;
    bool FrameIdle_ = true;
    Timer* oTimer_ = nullptr;
    Event<>::Id tickConnection_ = 0;
    PortError lastError_;
    std::map<std::int32_t, PortError> sweepRefusals_;
};

} // namespace kt26
