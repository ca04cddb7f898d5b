// SPDX-License-Identifier: MIT
#include "ui/main/scansession.h"

#include "link/ratetable.h"
#include "protocol/modulelists.h"

#include <algorithm>

namespace kt26 {

namespace {

// The scan relies on the link refusing exactly the module's rates the PC side lacks: 56000 is
// tried and its open fails, which ends the port's tries.
constexpr bool LinkOpensAt(std::int32_t rate) {
    return std::any_of(kRateTable.begin(), kRateTable.end(),
                       [rate](const RateEntry& e) { return e.rate == rate; });
}
static_assert(std::all_of(kModuleRates.begin(), kModuleRates.end(),
                          [](const ModuleRate& r) { return LinkOpensAt(r.rate) == r.pcSide; }));

// Called through a copy: the receiver may let go of the session, which empties the original.
template <typename... Args, typename... Passed>
void Deliver(const std::function<void(Args...)>& receiver, Passed&&... args) {
    if (const auto copy = receiver) {
        copy(std::forward<Passed>(args)...);
    }
}

} // namespace

struct ScanSession::Run {
    Run(Clock& time, ScanReceivers r) : receivers(std::move(r)), detector(time, kScanRates) {}
    ~Run() {
        if (timer != nullptr) {
            timer->Tick.disconnect(tickStart);
            timer->Tick.disconnect(tickEnd);
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ScanReceivers receivers;
    // Declared before the detector, which unhooks itself from the link when destroyed.
    std::shared_ptr<cComm> link;
    cAutoComm detector;
    Timer* timer = nullptr;
    Event<>::Id tickStart = 0;
    Event<>::Id tickEnd = 0;
    // Held while a tick of the detector runs, however deeply the ticks nest through the event
    // processing inside one.
    std::shared_ptr<Run> heldByTick;
    int ticksRunning = 0;
};

ScanSession::ScanSession(Clock& time, ScanReceivers receivers)
    : run_(std::make_shared<Run>(time, std::move(receivers))) {
    // Each event goes to the window's receiver while the window holds the session.
    Run* run = run_.get();
    run->detector.StartDetect.connect([run](std::int32_t port, std::int32_t rate) {
        Deliver(run->receivers.StartDetect, port, rate);
    });
    run->detector.EndDetect.connect([run](std::int32_t port, std::int32_t rate, bool isOK) {
        Deliver(run->receivers.EndDetect, port, rate, isOK);
    });
    run->detector.RecvData.connect([run](const Bytes& outData, bool& isContinue) {
        Deliver(run->receivers.RecvData, outData, isContinue);
    });
    run->detector.AllOK.connect([run] { Deliver(run->receivers.AllOK); });
}

ScanSession::~ScanSession() {
    run_->receivers = {};
}

void ScanSession::Start(std::shared_ptr<cComm> link, Timer& stepTimer, const Bytes& probe) {
    Run* run = run_.get();
    run->link = std::move(link);
    run->timer = &stepTimer;
    // The hold is taken by a receiver before the detector's and let go by one after it; the
    // window's own handler connected first of all.
    std::weak_ptr<Run> self = run_;
    run->tickStart = stepTimer.Tick.connect([run, self] {
        if (run->ticksRunning++ == 0) {
            run->heldByTick = self.lock();
        }
    });
    run->detector.InitComm(*run->link, stepTimer, probe);
    run->tickEnd = stepTimer.Tick.connect([run] {
        if (--run->ticksRunning == 0) {
            // The last reference, when the window has let go: the session ends here.
            const std::shared_ptr<Run> hold = std::move(run->heldByTick);
        }
    });
    run->detector.StartAutoDetect();
}

cAutoComm& ScanSession::detector() {
    return run_->detector;
}

} // namespace kt26
