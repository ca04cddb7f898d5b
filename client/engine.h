// SPDX-License-Identifier: MIT
#pragma once
// One transaction at a time on a transport: write the request, complete at the last byte of
// the expected reply with its CRC checked, or fail by name. Bytes nobody asked for (late
// replies, the module's auto-send frames) are reported as unsolicited frames and never taken
// as the next reply.

#include "client/result.h"
#include "client/transport.h"
#include "toolkit/clock.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kt26::client {

struct Request {
    ByteFrame frame;            // station, PDU and CRC, as the catalogue builds it
    std::size_t replyLength;    // bytes of a good reply, CRC included: 7, 9 or 8
    int retries = -1;           // -1: the engine's default, 1 for reads and 0 for writes
    std::int64_t timeoutUs = 0; // 0: the engine's timeout for this reply
};

class Engine : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kDefaultAllowanceUs = 300'000;
    static constexpr int kDefaultReadRetries = 1;
    static constexpr int kDefaultWriteRetries = 0;
    // The module counts its auto-send interval in tenths of a second, so any two frames it
    // sends unasked are a whole number of these apart.
    static constexpr std::int64_t kAutoSendStepUs = 100'000;
    // Both auto-send layouts carry one register: station, function, byte count 2, data, CRC.
    // A read whose reply has this length is asked twice.
    static constexpr std::size_t kOneRegisterReplyBytes = 7;
    // How far the spacing of two frames as this process sees them may stray from the spacing
    // they were sent at: the scheduling of both ends on a loaded machine.
    static constexpr std::int64_t kSpacingAllowanceUs = 30'000;
    // The module's clock against ours: up to one part in this many of a spacing.
    static constexpr std::int64_t kClockToleranceParts = 50;
    // Beyond the latency of owed replies, how long a second request waits for its answer.
    static constexpr std::int64_t kLatencyBandUs = 20'000;
    // Second requests one read may make before its value fails as AutoSendUntold.
    static constexpr int kMostConfirmations = 3;
    // While an answer that needs the proof is awaited, how often the engine looks whether the
    // system holds bytes not yet delivered: when a frame came is known between the last look
    // that found none and the moment it was delivered, however late this process ran.
    static constexpr std::int64_t kQuietCheckUs = 2'000;

    using Done = std::function<void(const Result&)>;

    // Both outlive the engine.
    Engine(Transport& transport, Clock& clock, QObject* parent = nullptr);
    ~Engine() override;

    // Queued behind the transaction in progress; `done` is called exactly once, never from
    // inside submit().
    void submit(Request request, Done done);
    // Also while a finished request's result waits for replies still owed (see finish()).
    bool busy() const { return current_ != nullptr || !queue_.empty() || deferred_ != nullptr; }
    // Calls `then` once no answer to a try that timed out can still come: at once when none is
    // owed, else when the last has come or its time is over. A run that ends waits for it, or
    // the next run on the port would take such an answer for its own.
    void whenNothingOwed(std::function<void()> then);

    // The default timeout of a request is its reply's wire time plus this allowance, counted
    // from the moment the request has left the wire.
    void setAllowanceUs(std::int64_t us) { allowanceUs_ = us; }
    std::int64_t allowanceUs() const { return allowanceUs_; }
    void setRetries(int reads, int writes);
    // The transport is still connecting, or taking new line settings: requests wait for its
    // opened() (a failed() fails them), so their timeouts do not run while it is not usable.
    void holdUntilOpened();
    std::int64_t timeoutFor(const Request& request) const;
    // 3.5 characters, the least silence between two frames.
    std::int64_t silenceUs() const;
    // Once the module has sent a frame nobody asked for (auto-send), a read whose reply has
    // that frame's shape completes only after the line has stayed free of a second, different
    // answer for this long: the frame may have crossed the request, with the reply behind it.
    std::int64_t settleUs(const Request& request) const;
    static std::int64_t settleUs(std::size_t replyLength, std::int64_t characterUs);
    bool heardUnasked() const { return !unaskedShapes_.empty(); }
    // Whether such a frame could stand in for this request's reply.
    bool unaskedCouldAnswer(const Request& request) const;
    // Whether a frame the module sends by itself could: a one-register read by 03 or 04 has
    // the shape of both auto-send layouts; a Modbus TCP answer carries its transaction id.
    bool autoSendCouldAnswer(const Request& request) const;
    // A reply that an auto-send frame could be is the module's answer only when a second
    // request gets the same answer and no two unasked frames can be this far apart: then at
    // least one of the two answered, and both say the same.
    // The spacing is known to lie between leastUs and mostUs: it is ruled out only when no
    // spacing of auto-send frames, allowances included, falls in that range.
    static bool spacingRulesOutAutoSend(std::int64_t leastUs, std::int64_t mostUs);
    static bool spacingRulesOutAutoSend(std::int64_t spacingUs) {
        return spacingRulesOutAutoSend(spacingUs, spacingUs);
    }

    Transport& transport() const { return transport_; }
    Clock& clock() const { return clock_; }

signals:
    // Every frame written and every reply or unsolicited frame received, for a trace.
    void sent(const QByteArray& frame);
    void replied(const QByteArray& bytes);
    // Bytes that came when no reply was awaited, cut at silences: late replies, auto-send.
    void unsolicited(const QByteArray& bytes);

private:
    struct Transaction;
    struct Look;

    void startNext();
    void attempt();
    bool waitForOwedReplies();
    void writeNow();
    void onReceived(const QByteArray& bytes);
    void onFailed(const PortError& error);
    void onOpened();
    void evaluate();
    Look lookAt(std::size_t at) const;
    bool anotherAnswerAfter(std::size_t at, std::size_t length) const;
    bool cutHeadBefore(std::size_t at) const;
    void strayBytes(std::size_t from, std::size_t to);
    void cutReply(std::size_t length);
    void onTimeout();
    void onSettled();
    bool accepted(Result& result);
    bool needsProof(const Transaction& t) const;
    void confirmLater();
    std::int64_t alignmentDelayUs() const;
    void oweCurrentTry();
    void oweCurrentTry(std::int64_t untilUs);
    void expireOwed();
    void releaseDeferred();
    void callNothingOwed();
    void noteUnasked(const QByteArray& bytes, std::int64_t firstByteUs);
    std::int64_t unaskedClashDelayUs() const;
    void fail(Failure failure);
    void finish(Result result);
    void flushStray();
    void noteActivity();
    void quietTick();
    std::pair<std::int64_t, std::int64_t> arrivalOf(std::size_t at) const;
    std::size_t crcBytes() const;
    ByteFrame wireFrame(const ByteFrame& frame) const;

    Transport& transport_;
    Clock& clock_;
    std::int64_t allowanceUs_ = kDefaultAllowanceUs;
    int readRetries_ = kDefaultReadRetries;
    int writeRetries_ = kDefaultWriteRetries;
    bool held_ = false; // until the transport's opened()

    std::deque<std::unique_ptr<Transaction>> queue_;
    std::unique_ptr<Transaction> current_;
    ByteFrame reply_;
    QByteArray stray_;
    std::int64_t lastActivityUs_ = -1; // when the line last carried a byte, as far as we know
    // Replies of timed-out tries that may still come (when each try was written), and until
    // when a different request waits for them.
    int owed_ = 0;
    std::deque<std::int64_t> owedWritesUs_;
    std::int64_t owedUntilUs_ = 0;
    std::int64_t owedLatencyUs_ = -1; // how late the last owed reply came after its try
    bool gaveUpOwed_ = false;         // an owed reply was given up on, by time
    ByteFrame owedWire_;              // the request of the last try that timed out
    // A finished request's result, held until its owed replies have come (or cannot).
    std::unique_ptr<std::function<void()>> deferred_;
    std::unique_ptr<PendingCall> deferredTimer_;
    std::function<void()> whenNothingOwed_;
    std::unique_ptr<PendingCall> nothingOwedTimer_;
    // Station, function and byte count of the frames heard unasked, and when they come.
    std::vector<std::array<std::uint8_t, 3>> unaskedShapes_;
    std::int64_t strayStartUs_ = -1;
    std::int64_t strayQuietUs_ = -1; // the stray bytes came after this
    // The last moment the system was seen holding nothing undelivered, and where each piece of
    // reply_ begins with the last such moment before it and the moment it was delivered.
    std::int64_t quietAtUs_ = -1;
    struct Piece {
        std::size_t at;
        std::int64_t afterUs;
        std::int64_t deliveredUs;
    };
    std::vector<Piece> pieces_;
    std::unique_ptr<PendingCall> quietTimer_;
    std::int64_t lastUnaskedUs_ = -1;
    std::int64_t unaskedPeriodUs_ = 0;
    std::size_t unaskedLength_ = 0;
    enum class Settle { Off, Running, Over };
    Settle settle_ = Settle::Off;
    std::unique_ptr<PendingCall> timer_;      // send after silence, the reply timeout or settle
    std::unique_ptr<PendingCall> strayTimer_; // cuts unsolicited bytes at a silence
    std::unique_ptr<PendingCall> kick_;       // starts the next transaction off submit()'s stack
};

} // namespace kt26::client
