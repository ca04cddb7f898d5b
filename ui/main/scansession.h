// SPDX-License-Identifier: MIT
#pragma once
// One port scan as the window runs it: the detector, the window's receivers of its events,
// and the link it borrows, kept alive until the step-timer tick that ended the scan is over.
//
// The rule is that of a counted reference: the window holds the session and lets go of it by
// dropping its pointer, at the end of the scan or when it unloads. Every tick of the detector
// holds the session too, so a session let go from inside a tick (by the scan's end, or by a
// close that the tick's event processing let run) is destroyed when that tick has returned.

#include "codec/frame.h"
#include "detect/cautocomm.h"
#include "link/ccomm.h"
#include "toolkit/clock.h"
#include "toolkit/timer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kt26 {

// The window's receivers of the detector's events.
struct ScanReceivers {
    std::function<void(std::int32_t port, std::int32_t rate)> StartDetect;
    std::function<void(std::int32_t port, std::int32_t rate, bool isOK)> EndDetect;
    std::function<void(const Bytes& outData, bool& isContinue)> RecvData;
    std::function<void()> AllOK;
};

class ScanSession {
public:
    // A detector that is not bound to anything yet, as the window holds one from its Load.
    ScanSession(Clock& time, ScanReceivers receivers);
    // The receivers hear nothing more from this moment; the detector and the link it borrowed
    // live until the tick that is running, if any, has returned.
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // Binds the detector to the link and the step timer and starts the scan. The timer must
    // outlive the session (the window owns both).
    void Start(std::shared_ptr<cComm> link, Timer& stepTimer, const Bytes& probe);

    cAutoComm& detector();

private:
    struct Run;
    std::shared_ptr<Run> run_;
};

} // namespace kt26
