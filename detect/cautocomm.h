// SPDX-License-Identifier: MIT
#pragma once
// cAutoComm: looks for a module that answers, trying ports 1 to 16 and on each a list of
// rates, with a probe frame per try. Borrows the window's link and step timer.

#include "codec/frame.h"
#include "link/ccomm.h"
#include "toolkit/clock.h"
#include "toolkit/event.h"
#include "toolkit/timer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt26 {

// The detector's ScanState, with the numbers of its state machine.
enum class DetectState : std::int32_t {
    Idle = 0,
    NextTry = 1,
    Waiting = 2,   // probe sent, waiting for the link to announce an answer
    Announced = 3, // an answer is announced; it is taken at the next tick
};

class cAutoComm {
public:
    // `Bauds`: the rates tried on each port, in order (the window's scan list).
    cAutoComm(Clock& time, std::span<const std::int32_t> Bauds);
    // Lets go of the borrowed link and timer (receivers disconnected); closes nothing.
    ~cAutoComm();
    cAutoComm(const cAutoComm&) = delete;
    cAutoComm& operator=(const cAutoComm&) = delete;

    void InitComm(cComm& oFrmComm, Timer& oFrmTimer, const Bytes& arrSendBuff);
    void StartAutoDetect();

    std::int32_t ComPort() const { return ComPort_; }
    std::int32_t Baudrate() const;
    DetectState ScanState() const { return ScanState_; }
    const std::vector<std::int32_t>& Bauds() const { return Bauds_; }

    // The frame codec, published as methods of the class.
    static void GetCRC(const ByteFrame& Data, std::size_t Nums, std::uint8_t& crcL,
                       std::uint8_t& crcH);
    static bool CheckCRC(const ByteFrame& Data, std::size_t Nums);
    static std::string GetHEXString(const ByteFrame& bData);
    static std::optional<ByteFrame> GetByteArrForHexString(std::string_view inHexString,
                                                           std::string_view Delimiter);

    // A reply came; set isContinue true to go on scanning.
    Event<const Bytes&, bool&> RecvData;
    Event<std::int32_t, std::int32_t> StartDetect;     // port, rate
    Event<std::int32_t, std::int32_t, bool> EndDetect; // port, rate, answered
    Event<> AllOK;                                     // the scan is over

private:
    void OnCommReceived();
    void Tick();
    void NextTry();
    void SendProbe();
    void TimedOut();
    void ReplyAnnounced();
    void ReArm();
    void Finish();
    void Unbind();

    Clock& time_;
    cComm* oComm_ = nullptr;
    Timer* oTimer_ = nullptr;
    Event<>::Id commConnection_ = 0;
    Event<>::Id timerConnection_ = 0;
    std::vector<std::int32_t> Bauds_;
    DetectState ScanState_ = DetectState::Idle;
    std::int32_t ComPort_ = 0;
    std::int32_t BaudIndex_ = -1;
    Bytes ProbeFrame_;
    Bytes RecvBuf_;
};

} // namespace kt26
