// SPDX-License-Identifier: MIT
#include "detect/cautocomm.h"

#include "detect/logging.h"
#include "detect/replywait.h"

namespace kt26 {

namespace {

constexpr std::int32_t kLastPort = 16;
constexpr int kStepMs = 300; // first try after the start, and the wait after an announcement
constexpr int kReArmMs = 10; // from one try to the next

} // namespace

cAutoComm::cAutoComm(Clock& time, std::span<const std::int32_t> Bauds)
    : time_(time), Bauds_(Bauds.begin(), Bauds.end()) {}

cAutoComm::~cAutoComm() {
    Unbind();
}

void cAutoComm::Unbind() {
    if (oComm_) {
        oComm_->OnComm.disconnect(commConnection_);
    }
    if (oTimer_) {
        oTimer_->Tick.disconnect(timerConnection_);
    }
    oComm_ = nullptr;
    oTimer_ = nullptr;
}

void cAutoComm::InitComm(cComm& oFrmComm, Timer& oFrmTimer, const Bytes& arrSendBuff) {
    Unbind();
    oFrmComm.CloseComm();
    oFrmTimer.setEnabled(false);
    oFrmTimer.setInterval(kStepMs);
    oComm_ = &oFrmComm;
    oTimer_ = &oFrmTimer;
    commConnection_ = oComm_->OnComm.connect([this] { OnCommReceived(); });
    // Connected after the window's own handler, which disables the timer on every tick: our
    // re-arming must come after it.
    timerConnection_ = oTimer_->Tick.connect([this] { Tick(); });
    ProbeFrame_ = arrSendBuff;
    ScanState_ = DetectState::Idle;
    ComPort_ = 0;
    BaudIndex_ = -1;
}

void cAutoComm::StartAutoDetect() {
    if (!oTimer_) {
        return;
    }
    ScanState_ = DetectState::NextTry;
    ComPort_ = 0;
    BaudIndex_ = -1;
    oTimer_->setEnabled(true);
}

std::int32_t cAutoComm::Baudrate() const {
    if (BaudIndex_ < 0 || BaudIndex_ >= static_cast<std::int32_t>(Bauds_.size())) {
        return 0;
    }
    return Bauds_[static_cast<std::size_t>(BaudIndex_)];
}

void cAutoComm::OnCommReceived() {
    // Only a try waiting for its answer takes an announcement. An empty buffer means the
    // link announces bytes that were read before this try and thrown away at its start.
    if ((ScanState_ != DetectState::Waiting && ScanState_ != DetectState::Announced) ||
        oComm_->DataLen() == 0) {
        return;
    }
    oTimer_->setEnabled(false);
    oTimer_->setInterval(kStepMs);
    oTimer_->setEnabled(true);
    ScanState_ = DetectState::Announced;
}

void cAutoComm::Tick() {
    if (ScanState_ == DetectState::Idle) {
        return; // not scanning: the timer is the window's alone
    }
    oTimer_->setEnabled(false);
    switch (ScanState_) {
    case DetectState::NextTry:
        NextTry();
        break;
    case DetectState::Waiting:
        TimedOut();
        break;
    case DetectState::Announced:
        ReplyAnnounced();
        break;
    default:
        break;
    }
}

void cAutoComm::NextTry() {
    const auto lastIndex = static_cast<std::int32_t>(Bauds_.size()) - 1;
    if (BaudIndex_ >= lastIndex || ComPort_ == 0) {
        BaudIndex_ = -1;
        ++ComPort_;
        if (ComPort_ > kLastPort) {
            Finish();
            return;
        }
    }
    ++BaudIndex_;
    qCDebug(lcDetect, "try COM%d at %d bit/s", ComPort_, Baudrate());
    StartDetect(ComPort_, Baudrate());
    oComm_->CloseComm();
    time_.processEvents();
    const auto status = oComm_->OpenComm(ComPort_, Baudrate(), 0, 0);
    if (oComm_->PortOpen()) {
        SendProbe();
        return;
    }
    EndDetect(ComPort_, Baudrate(), false);
    // A rate the link does not know says nothing about the port: try its next rate.
    if (status != OpenStatus::UnknownRate) {
        BaudIndex_ = lastIndex;
    }
    ReArm();
}

void cAutoComm::SendProbe() {
    oComm_->GetData(); // what an earlier try left behind is not this try's answer
    const bool written = oComm_->SendData(ProbeFrame_);
    time_.processEvents();
    if (!written) {
        // A probe that did not go out whole gets no answer: the try ends now, as if timed out.
        qCDebug(lcDetect, "COM%d: the probe was not written whole", ComPort_);
        TimedOut();
        return;
    }
    ScanState_ = DetectState::Waiting;
    oTimer_->setEnabled(false);
    oTimer_->setInterval(ReplyWaitMs(ProbeFrame_.size(), Baudrate()));
    oTimer_->setEnabled(true);
}

void cAutoComm::TimedOut() {
    qCDebug(lcDetect, "COM%d at %d bit/s: no answer", ComPort_, Baudrate());
    oComm_->CloseComm();
    ReArm();
    EndDetect(ComPort_, Baudrate(), false);
}

void cAutoComm::ReplyAnnounced() {
    RecvBuf_ = oComm_->GetData();
    bool ContinueScan = false;
    oComm_->CloseComm();
    qCDebug(lcDetect, "COM%d at %d bit/s: %zu bytes announced", ComPort_, Baudrate(),
            RecvBuf_.size());
    // Noise, or what a module sends at a wrong rate, is no answer.
    if (!kt26::CheckCRC(RecvBuf_)) {
        ReArm();
        EndDetect(ComPort_, Baudrate(), false);
        return;
    }
    RecvData(RecvBuf_, ContinueScan);
    EndDetect(ComPort_, Baudrate(), true);
    if (!ContinueScan) {
        Finish();
        return;
    }
    ReArm();
}

void cAutoComm::ReArm() {
    oTimer_->setEnabled(false);
    oTimer_->setInterval(kReArmMs);
    oTimer_->setEnabled(true);
    ScanState_ = DetectState::NextTry;
}

void cAutoComm::Finish() {
    ScanState_ = DetectState::Idle;
    // The receiver releases this object: raise from a copy and touch nothing afterwards.
    auto allOK = AllOK;
    allOK();
}

void cAutoComm::GetCRC(const ByteFrame& Data, std::size_t Nums, std::uint8_t& crcL,
                       std::uint8_t& crcH) {
    kt26::GetCRC(Data, Nums, crcL, crcH);
}

bool cAutoComm::CheckCRC(const ByteFrame& Data, std::size_t Nums) {
    return kt26::CheckCRC(Data, Nums);
}

std::string cAutoComm::GetHEXString(const ByteFrame& bData) {
    return kt26::GetHEXString(bData);
}

std::optional<ByteFrame> cAutoComm::GetByteArrForHexString(std::string_view inHexString,
                                                           std::string_view Delimiter) {
    return kt26::GetByteArrForHexString(inHexString, Delimiter);
}

} // namespace kt26
