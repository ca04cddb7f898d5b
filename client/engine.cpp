// SPDX-License-Identifier: MIT
#include "client/engine.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace kt26::client {

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::size_t kCrcBytes = 2;
// Unsolicited bytes are cut into frames at a silence of 3.5 characters, but never shorter
// than the 1.75 ms that Modbus fixes above 19200 bit/s: at 115200 bit/s 3.5 characters are
// 0.33 ms, less than a busy system's scheduling.
constexpr std::int64_t kLeastStrayGapUs = 1750;
// A reply that may have crossed an auto-send frame waits at least this long for a second
// answer: on a pseudo-terminal under load the module's own reply can trail by a few ms.
constexpr std::int64_t kLeastSettleUs = 20'000;
// What an unasked frame's timing must look like to be taken as a period to keep clear of.
constexpr std::int64_t kLeastPeriodUs = 10'000;
constexpr std::int64_t kMostPeriodUs = 60'000'000;
constexpr std::int64_t kClashMarginUs = 3'000;
// Beyond the module's pace as measured, how long an owed reply is waited for.
constexpr std::int64_t kOwedMarginUs = 20'000;

bool isRetryable(Failure f) {
    return f == Failure::NoReply || f == Failure::TooShort || f == Failure::BadCrc ||
           f == Failure::WrongStation || f == Failure::TwoReplies;
}

QByteArray bytesOf(const ByteFrame& f) {
    return {reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size())};
}

} // namespace

struct Engine::Transaction {
    Request request;
    Done done;
    ByteFrame wire;       // as written: without the CRC over MBAP
    std::size_t expected; // reply bytes on this transport
    int retriesLeft = 0;
    int attempts = 0;
    std::int64_t firstWriteUs = 0;
    std::int64_t lastWriteUs = 0;
    bool awaiting = false; // written, reply not yet complete
    // The answer a second request has to repeat (see Engine::spacingRulesOutAutoSend).
    ByteFrame candidate;
    std::int64_t candidateAtUs = 0;
    // When the candidate's and the latest answer's first bytes came, as far as can be known.
    std::int64_t candidateAfterUs = 0;
    std::int64_t candidateByUs = 0;
    std::int64_t answerAfterUs = 0;
    std::int64_t answerByUs = 0;
    std::int64_t candidateLatencyUs = 0;
    bool candidateOwed = false; // it came with replies owed: whose answer it is, is unknown
    int confirmations = 0;
    int crossings = 0;          // waits that met two answers
    bool aligned = false;       // the second request has waited for its moment
    bool mismatched = false;    // two answers to its requests differed
    bool settled = false;       // its candidate stood a settle time alone
    std::int64_t timeoutUs = 0; // of the try on the wire
    // Since when the system has told of bytes it did not deliver before this try; -1: none.
    std::int64_t undeliveredSinceUs = -1;

    bool isWrite() const { return wire.size() > 1 && wire[1] == kWriteSingle; }
};

Engine::Engine(Transport& transport, Clock& clock, QObject* parent)
    : QObject(parent), transport_(transport), clock_(clock) {
    connect(&transport_, &Transport::received, this, &Engine::onReceived);
    connect(&transport_, &Transport::failed, this, &Engine::onFailed);
    connect(&transport_, &Transport::opened, this, &Engine::onOpened);
}

Engine::~Engine() = default;

void Engine::setRetries(int reads, int writes) {
    readRetries_ = std::max(reads, 0);
    writeRetries_ = std::max(writes, 0);
}

std::size_t Engine::crcBytes() const {
    return transport_.framing() == Transport::Framing::Rtu ? kCrcBytes : 0;
}

ByteFrame Engine::wireFrame(const ByteFrame& frame) const {
    if (crcBytes() == 0 && frame.size() >= kCrcBytes) {
        return {frame.begin(), frame.end() - static_cast<std::ptrdiff_t>(kCrcBytes)};
    }
    return frame;
}

std::int64_t Engine::silenceUs() const {
    return transport_.characterTimeUs() * 7 / 2;
}

std::int64_t Engine::settleUs(const Request& request) const {
    return settleUs(request.replyLength, transport_.characterTimeUs());
}

std::int64_t Engine::settleUs(std::size_t replyLength, std::int64_t characterUs) {
    const auto replyUs = static_cast<std::int64_t>(replyLength) * characterUs;
    return std::max(kLeastSettleUs, 2 * replyUs + characterUs * 7 / 2);
}

bool Engine::unaskedCouldAnswer(const Request& request) const {
    const ByteFrame& f = request.frame;
    if (crcBytes() == 0 || f.size() < 2 || f[1] == kWriteSingle) {
        return false;
    }
    return std::any_of(unaskedShapes_.begin(), unaskedShapes_.end(), [&](const auto& shape) {
        return (f[0] == 0 || shape[0] == f[0]) && shape[1] == f[1] &&
               shape[2] + 3U + kCrcBytes == request.replyLength;
    });
}

bool Engine::autoSendCouldAnswer(const Request& request) const {
    const ByteFrame& f = request.frame;
    if (crcBytes() == 0 || f.size() < 2) {
        return false;
    }
    return ((f[1] == kReadHolding || f[1] == kReadInput) &&
            request.replyLength == kOneRegisterReplyBytes) ||
           unaskedCouldAnswer(request);
}

bool Engine::spacingRulesOutAutoSend(std::int64_t leastUs, std::int64_t mostUs) {
    leastUs = std::max<std::int64_t>(leastUs, 0); // the second answer came after the first
    if (mostUs <= 0 || leastUs > mostUs) {
        return false;
    }
    for (std::int64_t steps = 1;; ++steps) {
        const std::int64_t at = steps * kAutoSendStepUs;
        const std::int64_t allowance = kSpacingAllowanceUs + at / kClockToleranceParts;
        if (at - allowance > mostUs) {
            return true;
        }
        if (at + allowance >= leastUs) {
            return false;
        }
    }
}

std::int64_t Engine::timeoutFor(const Request& request) const {
    if (request.timeoutUs > 0) {
        return request.timeoutUs;
    }
    // At 9600 bit/s the 7-byte reply is on the wire for 7.3 ms: 307.3 ms in all.
    return static_cast<std::int64_t>(request.replyLength) * transport_.characterTimeUs() +
           allowanceUs_;
}

void Engine::submit(Request request, Done done) {
    auto t = std::make_unique<Transaction>();
    t->wire = wireFrame(request.frame);
    t->expected = request.replyLength - (kCrcBytes - crcBytes());
    t->request = std::move(request);
    t->done = std::move(done);
    const int retries = t->request.retries;
    t->retriesLeft = retries >= 0 ? retries : (t->isWrite() ? writeRetries_ : readRetries_);
    queue_.push_back(std::move(t));
    if (!current_ && !kick_) {
        kick_ = clock_.callAfter(0, [this] { startNext(); });
    }
}

void Engine::holdUntilOpened() {
    held_ = true;
}

void Engine::onOpened() {
    if (!held_) {
        return;
    }
    held_ = false;
    if (!current_ && !queue_.empty() && !kick_) {
        kick_ = clock_.callAfter(0, [this] { startNext(); });
    }
}

void Engine::startNext() {
    kick_.reset();
    // A result held for its owed replies goes first; its delivery starts the next.
    if (held_ || current_ || queue_.empty() || deferred_) {
        return;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
    attempt();
}

// A reply that comes after its try timed out would be taken as the answer to whatever is
// asked next. So after a timeout a different request waits until the owed replies have come
// (each is drained as unsolicited), or for two timeouts after the last try was written. A
// retry of the same request need not wait: a late answer to it is the answer it wants.
bool Engine::waitForOwedReplies() {
    const bool confirming = current_->confirmations > 0;
    if (owed_ <= 0 || (!confirming && (current_->attempts > 0 || current_->wire == owedWire_))) {
        return false; // the owed reply answers this request too
    }
    const std::int64_t now = clock_.nowUs();
    if (now >= owedUntilUs_) {
        gaveUpOwed_ = true;
        owed_ = 0;
        owedWritesUs_.clear();
        return false;
    }
    timer_ = clock_.callAfter(owedUntilUs_ - now, [this] { attempt(); });
    return true;
}

// Waits for 3.5 characters of silence since the line last carried a byte, then writes.
void Engine::attempt() {
    flushStray();
    expireOwed();
    reply_.clear();
    pieces_.clear();
    quietTimer_.reset();
    current_->awaiting = false;
    settle_ = Settle::Off;
    if (waitForOwedReplies()) {
        return;
    }
    const std::int64_t now = clock_.nowUs();
    const std::int64_t earliest = lastActivityUs_ + silenceUs();
    if (lastActivityUs_ >= 0 && now < earliest) {
        timer_ = clock_.callAfter(earliest - now, [this] { writeNow(); });
        return;
    }
    writeNow();
}

void Engine::writeNow() {
    timer_.reset();
    if (!stray_.isEmpty()) {
        attempt(); // the line spoke while we waited: wait for silence again
        return;
    }
    Transaction& t = *current_;
    if (!transport_.isOpen()) {
        finish(Result::of(Failure::NotOpen));
        return;
    }
    if (const std::int64_t clash = unaskedClashDelayUs(); clash > 0) {
        timer_ = clock_.callAfter(clash, [this] { attempt(); });
        return;
    }
    if (t.confirmations > 0 && !t.aligned) {
        // Once: the wait for a clash with the module's pace may undo it, and the answers'
        // spacing is checked whatever it turns out to be.
        t.aligned = true;
        if (const std::int64_t align = alignmentDelayUs(); align > 0) {
            timer_ = clock_.callAfter(align, [this] { attempt(); });
            return;
        }
    }
    // Bytes the system holds that this process has not taken yet came before the request and
    // would pass for its answer: take them first. Else the line is quiet as of now. A system
    // that goes on telling of bytes it never delivers (an emulated port that counts what it
    // does not pass on) gets the try's timeout, then the write goes, the line known quiet
    // only where it last was.
    const std::int64_t now = clock_.nowUs();
    if (transport_.bytesWaiting() > 0) {
        if (t.undeliveredSinceUs < 0) {
            t.undeliveredSinceUs = now;
        }
        if (now - t.undeliveredSinceUs < timeoutFor(t.request)) {
            timer_ = clock_.callAfter(kQuietCheckUs, [this] { attempt(); });
            return;
        }
    } else {
        quietAtUs_ = now;
    }
    t.undeliveredSinceUs = -1;
    if (++t.attempts == 1) {
        t.firstWriteUs = now;
    }
    t.lastWriteUs = now;
    if (!transport_.write(bytesOf(t.wire))) {
        finish(Result::of(Failure::WriteFailed));
        return;
    }
    emit sent(bytesOf(t.wire));
    t.awaiting = true;
    const std::int64_t onWire =
        static_cast<std::int64_t>(t.wire.size()) * transport_.characterTimeUs();
    lastActivityUs_ = now + onWire;
    std::int64_t timeout = timeoutFor(t.request);
    if (t.confirmations > 0) {
        // The module may answer later than the timeout (the candidate was then an older
        // try's answer): the second request waits as long as it took, within two timeouts.
        const std::int64_t latency =
            t.candidateOwed && owedLatencyUs_ > 0 ? owedLatencyUs_ : t.candidateLatencyUs;
        timeout = std::clamp(latency + kLatencyBandUs, timeout, 2 * timeout);
    }
    t.timeoutUs = timeout;
    if (needsProof(t)) {
        quietTimer_ = clock_.callAfter(kQuietCheckUs, [this] { quietTick(); });
    }
    // Should this try time out, its reply is owed until two timeouts after it.
    owedUntilUs_ = std::max(owedUntilUs_, now + onWire + 2 * timeout);
    timer_ = clock_.callAfter(onWire + timeout, [this] { onTimeout(); });
}

void Engine::onReceived(const QByteArray& bytes) {
    // A byte in means the request has left the line, whatever its wire time said: a
    // pseudo-terminal has none.
    lastActivityUs_ = clock_.nowUs();
    if (current_ && current_->awaiting) {
        pieces_.push_back({reply_.size(), quietAtUs_, lastActivityUs_});
        reply_.insert(reply_.end(), bytes.begin(), bytes.end());
        evaluate();
        return;
    }
    if (stray_.isEmpty()) {
        strayStartUs_ = lastActivityUs_;
        strayQuietUs_ = quietAtUs_;
    }
    stray_.append(bytes);
    const std::int64_t gap = std::max(silenceUs(), kLeastStrayGapUs);
    strayTimer_ = clock_.callAfter(gap, [this] { flushStray(); });
}

// What the bytes from `at` on would be as a reply to the transaction.
struct Engine::Look {
    bool whole = false;     // enough bytes for the frame its function byte announces
    bool crcOk = false;     // and its CRC checks
    bool ours = false;      // station, function and byte count are the request's
    bool exception = false; // function byte with the top bit set
    std::size_t length = 0;
};

Engine::Look Engine::lookAt(std::size_t at) const {
    const Transaction& t = *current_;
    const std::size_t crc = crcBytes();
    const std::size_t n = reply_.size() - at;
    const std::uint8_t* b = reply_.data() + at;
    Look look;
    if (n < 2) {
        return look;
    }
    const std::uint8_t station = t.wire[0];
    const std::uint8_t function = t.wire[1];
    look.exception = (b[1] & kExceptionBit) != 0;
    look.length = look.exception ? 3 + crc : t.expected;
    look.whole = n >= look.length;
    if (!look.whole) {
        return look;
    }
    look.crcOk = crc == 0 || CheckCRC(ByteFrame(b, b + look.length));
    const bool fromUs = station == 0 || b[0] == station;
    if (look.exception) {
        look.ours = fromUs && (b[1] & ~kExceptionBit) == function;
    } else {
        look.ours = fromUs && b[1] == function && (t.isWrite() || b[2] + 3U + crc == t.expected);
    }
    return look;
}

// Moves bytes [from, to) of the reply buffer to the unsolicited ones.
void Engine::strayBytes(std::size_t from, std::size_t to) {
    if (to <= from) {
        return;
    }
    if (stray_.isEmpty()) {
        strayStartUs_ = clock_.nowUs();
        strayQuietUs_ = arrivalOf(from).first;
    }
    stray_.append(reinterpret_cast<const char*>(reply_.data() + from),
                  static_cast<qsizetype>(to - from));
    const std::int64_t gap = std::max(silenceUs(), kLeastStrayGapUs);
    strayTimer_ = clock_.callAfter(gap, [this] { flushStray(); });
}

// Ends the reply at `length`; what came after it is unsolicited, never lost.
void Engine::cutReply(std::size_t length) {
    strayBytes(length, reply_.size());
    reply_.resize(length);
}

// Complete at the last byte of the reply: 5 for an exception, `expected` otherwise. A good
// reply is found behind bytes that cannot be one (a line that never rests, a late echo); bytes
// around it are unsolicited. Without one, a whole frame at the start decides: another station,
// another function, or its own frame with a bad CRC fail at once; garbage waits for more or
// for the timeout.
void Engine::evaluate() {
    const Transaction& t = *current_;
    for (std::size_t at = 0; at + 2 <= reply_.size(); ++at) {
        const Look look = lookAt(at);
        if (!look.whole || !look.crcOk || !look.ours) {
            continue;
        }
        const bool cutShort = cutHeadBefore(at);
        if (cutShort) {
            // The rest of the answer that was cut is owed: a different request waits for it.
            oweCurrentTry(clock_.nowUs() + 2 * t.timeoutUs);
            owedWire_ = t.wire;
        }
        if (cutShort || anotherAnswerAfter(at, look.length)) {
            // One of them came unasked: from now on replies of this shape settle.
            noteUnasked(QByteArray(reinterpret_cast<const char*>(reply_.data() + at),
                                   static_cast<qsizetype>(look.length)),
                        -1);
            fail(Failure::TwoReplies);
            return;
        }
        // The first answer only: a frame the module sends by itself may be the candidate, with
        // the reply behind it; the second request's answer is judged by the proof alone, so a
        // read takes no longer than the module's pace leaves room for.
        if (!look.exception && settle_ != Settle::Over && t.confirmations == 0 &&
            unaskedCouldAnswer(t.request)) {
            if (settle_ == Settle::Off) {
                settle_ = Settle::Running;
                timer_ = clock_.callAfter(settleUs(t.request), [this] { onSettled(); });
            }
            return;
        }
        std::tie(current_->answerAfterUs, current_->answerByUs) = arrivalOf(at);
        strayBytes(0, at);
        reply_.erase(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(at));
        std::erase_if(pieces_, [at](const Piece& p) { return p.at < at; });
        for (Piece& p : pieces_) {
            p.at -= at;
        }
        pieces_.insert(pieces_.begin(), {0, current_->answerAfterUs, current_->answerByUs});
        cutReply(look.length);
        if (look.exception) {
            Result r = Result::of(Failure::Exception);
            r.exceptionCode = reply_[2];
            finish(std::move(r));
        } else if (t.isWrite() &&
                   !std::equal(reply_.begin(), reply_.end(), t.wire.begin(), t.wire.end())) {
            fail(Failure::EchoMismatch);
        } else {
            Result r = Result::of(Failure::None);
            r.settled = current_->settled || settle_ == Settle::Over;
            if (accepted(r)) {
                finish(std::move(r));
            }
        }
        return;
    }
    const std::size_t crc = crcBytes();
    if (!t.isWrite() && reply_.size() >= 3 && crc != 0) {
        const std::size_t whole = 3U + reply_[2] + crc;
        if (whole < t.expected && reply_.size() >= whole && CheckCRC(reply_, whole)) {
            cutReply(whole);
            fail(Failure::TooShort);
            return;
        }
    }
    const Look first = lookAt(0);
    if (!first.whole) {
        return;
    }
    const bool otherStation = t.wire[0] != 0 && reply_[0] != t.wire[0];
    if (first.crcOk) {
        cutReply(first.length);
        if (!otherStation && owed_ <= 0) {
            // Not this request's answer, and none is owed: the module spoke unasked.
            noteUnasked(bytesOf(reply_), -1);
        }
        fail(otherStation ? Failure::WrongStation : Failure::WrongReply);
    } else if (first.ours) {
        cutReply(first.length);
        fail(Failure::BadCrc);
    }
}

// A frame the module sends by itself (auto-send) has the shape of a read's reply. When it
// comes in with the reply, both answer the request and neither says which is which: taking
// the first would show the auto-send's value as the one asked for.
bool Engine::anotherAnswerAfter(std::size_t at, std::size_t length) const {
    for (std::size_t next = at + 1; next + 2 <= reply_.size(); ++next) {
        const Look other = lookAt(next);
        if (other.whole && other.crcOk && other.ours &&
            !std::equal(reply_.begin() + static_cast<std::ptrdiff_t>(at),
                        reply_.begin() + static_cast<std::ptrdiff_t>(at + length),
                        reply_.begin() + static_cast<std::ptrdiff_t>(next),
                        reply_.begin() + static_cast<std::ptrdiff_t>(next + other.length))) {
            return true;
        }
    }
    return false;
}

// The start of a frame of the reply's shape that the frame at `at` cut short: the answer it
// began is still coming, and its rest would complete whatever head is sent next, though it
// holds another request's value. So the frame at `at` met another answer.
bool Engine::cutHeadBefore(std::size_t at) const {
    const Transaction& t = *current_;
    const std::size_t crc = crcBytes();
    if (crc == 0 || t.isWrite()) {
        return false;
    }
    for (std::size_t j = at > t.expected ? at - t.expected + 1 : 0; j < at; ++j) {
        const std::size_t n = at - j;
        const bool station = t.wire[0] == 0 || reply_[j] == t.wire[0];
        if (n < 2) {
            break; // one byte alike is chance
        }
        const bool function = reply_[j + 1] == t.wire[1];
        const bool count = n == 2 || reply_[j + 2] + 3U + crc == t.expected;
        if (station && function && count) {
            return true;
        }
    }
    return false;
}

// A module that sends by itself may do so at any moment of the wait, and a healthy module's
// answer may come behind its frame or not at all: no single frame's timing tells them apart,
// so every read whose reply an auto-send frame could be takes a second request.
bool Engine::needsProof(const Transaction& t) const {
    return !t.isWrite() && autoSendCouldAnswer(t.request);
}

// A good reply of the right shape is in (reply_): true when it is the read's value; otherwise
// a second request is on its way, or the read has failed.
bool Engine::accepted(Result& result) {
    Transaction& t = *current_;
    const std::int64_t now = clock_.nowUs();
    expireOwed();
    const std::int64_t latency = now - t.lastWriteUs;
    if (t.confirmations == 0) {
        if (!needsProof(t)) {
            return true;
        }
    } else if (reply_ == t.candidate &&
               spacingRulesOutAutoSend(t.answerAfterUs - t.candidateByUs,
                                       t.answerByUs - t.candidateAfterUs)) {
        result.proven = true;
        if (t.mismatched && owed_ <= 0) {
            // One of the answers taken was a frame nobody asked for, so the last request's
            // own answer may still be on its way: it is owed for its allowance.
            oweCurrentTry(t.lastWriteUs +
                          static_cast<std::int64_t>(t.wire.size()) * transport_.characterTimeUs() +
                          t.timeoutUs);
        }
        return true;
    } else if (reply_ != t.candidate) {
        t.mismatched = true;
    }
    // Two different answers (a frame sent unasked, a reading that moved), or the same two as
    // far apart as auto-send frames can be: the newer is the candidate now. Neither counts as
    // heard unasked; frames between requests tell that.
    if (t.confirmations >= kMostConfirmations) {
        finish(Result::of(Failure::AutoSendUntold));
        return false;
    }
    ++t.confirmations;
    t.candidate = reply_;
    t.candidateAtUs = now;
    t.candidateAfterUs = t.answerAfterUs;
    t.candidateByUs = t.answerByUs;
    t.candidateLatencyUs = latency;
    t.candidateOwed = owed_ > 0;
    t.aligned = false;
    t.settled = t.settled || settle_ == Settle::Over;
    if (t.candidateOwed) {
        oweCurrentTry(); // the candidate may answer an older try: this one's is still to come
    }
    emit replied(bytesOf(reply_));
    reply_.clear();
    t.awaiting = false;
    confirmLater();
    return false;
}

// The system holds nothing undelivered (or cannot tell, and this process is running): any
// byte delivered from now on came after this moment.
void Engine::quietTick() {
    quietTimer_.reset();
    if (transport_.bytesWaiting() <= 0) {
        quietAtUs_ = clock_.nowUs();
    }
    if (current_ && current_->awaiting) {
        quietTimer_ = clock_.callAfter(kQuietCheckUs, [this] { quietTick(); });
    }
}

// Between when the byte at reply_[at] can have come and when it was delivered.
std::pair<std::int64_t, std::int64_t> Engine::arrivalOf(std::size_t at) const {
    std::pair<std::int64_t, std::int64_t> arrival{quietAtUs_, clock_.nowUs()};
    for (const Piece& p : pieces_) {
        if (p.at > at) {
            break;
        }
        arrival = {p.afterUs, p.deliveredUs};
    }
    return arrival;
}

void Engine::confirmLater() {
    timer_ = clock_.callAfter(0, [this] { attempt(); });
}

// How long a second request waits, once it may go, so that its answer, as late as the
// candidate's came, is as far from a whole number of auto-send steps after the candidate as
// it can be: none when the two answers fit well inside one step, else to half a step off.
std::int64_t Engine::alignmentDelayUs() const {
    const Transaction& t = *current_;
    const std::int64_t latency =
        t.candidateOwed && owedLatencyUs_ > 0 ? owedLatencyUs_ : t.candidateLatencyUs;
    const std::int64_t spacing = clock_.nowUs() + latency - t.candidateAtUs;
    // No spacing of auto-send frames lies below the first step's band: a spacing that keeps as
    // far from it as the middle of a later gap keeps from its bands is left as it is (a module
    // answering 40 ms late was sent to 150 ms, 17 ms from a band, instead of 45, 23 from one).
    const std::int64_t firstBand =
        kAutoSendStepUs - kSpacingAllowanceUs - kAutoSendStepUs / kClockToleranceParts;
    const std::int64_t halfGap =
        (kAutoSendStepUs - 2 * kSpacingAllowanceUs - 3 * kAutoSendStepUs / kClockToleranceParts) /
        2;
    if (spacing <= firstBand - halfGap) {
        return 0;
    }
    const std::int64_t half = kAutoSendStepUs / 2;
    const std::int64_t steps = (spacing - half + kAutoSendStepUs - 1) / kAutoSendStepUs;
    return std::max<std::int64_t>(steps, 0) * kAutoSendStepUs + half - spacing;
}

// A reply came while older tries' replies were owed: answers come in order, so it is the
// oldest one's, and this try's own is owed now, as late as that one came.
// Owed replies that can no longer come, by the longest the module has been seen to take or two
// timeouts, are given up on: they tell nothing of whose answer a frame is.
void Engine::expireOwed() {
    if (!current_ || owedWritesUs_.empty()) {
        return;
    }
    const Transaction& t = *current_;
    const std::int64_t onWire =
        static_cast<std::int64_t>(t.wire.size()) * transport_.characterTimeUs();
    const std::int64_t limit =
        std::max(onWire + 2 * timeoutFor(t.request), owedLatencyUs_ + kOwedMarginUs);
    const std::int64_t now = clock_.nowUs();
    while (!owedWritesUs_.empty() && owedWritesUs_.front() + limit <= now) {
        gaveUpOwed_ = true;
        owedWritesUs_.pop_front();
    }
    owed_ = static_cast<int>(owedWritesUs_.size());
}

void Engine::oweCurrentTry() {
    if (owed_ <= 0) {
        return;
    }
    Transaction& t = *current_;
    owedLatencyUs_ = clock_.nowUs() - owedWritesUs_.front();
    owedWritesUs_.pop_front();
    oweCurrentTry(t.lastWriteUs + owedLatencyUs_ + kOwedMarginUs);
}

// The answer to the try on the wire is still to come, until `untilUs` at the latest.
void Engine::oweCurrentTry(std::int64_t untilUs) {
    owedWritesUs_.push_back(current_->lastWriteUs);
    owed_ = static_cast<int>(owedWritesUs_.size());
    owedUntilUs_ = std::max(owedUntilUs_, untilUs);
}

void Engine::onSettled() {
    timer_.reset();
    settle_ = Settle::Over;
    evaluate();
}

void Engine::onTimeout() {
    timer_.reset();
    if (current_ && current_->awaiting) {
        oweCurrentTry(owedUntilUs_); // its time was set when it was written
        owedWire_ = current_->wire;
        const bool whole = reply_.size() >= current_->expected;
        fail(reply_.empty() ? Failure::NoReply : (whole ? Failure::BadCrc : Failure::TooShort));
    }
}

// A failure the line may not repeat is tried again while retries are left.
void Engine::fail(Failure failure) {
    Transaction& t = *current_;
    // Two answers in one wait: the module sends by itself, and its frame met the reply. That
    // is the proof's business, not the line's: it does not use up the retries.
    const bool crossed = failure == Failure::TwoReplies && t.crossings < kMostConfirmations;
    if (crossed || (isRetryable(failure) && t.retriesLeft > 0)) {
        if (crossed) {
            ++t.crossings;
        } else {
            --t.retriesLeft;
        }
        timer_.reset();
        t.confirmations = 0;
        t.candidate.clear();
        t.candidateOwed = false;
        if (!reply_.empty()) {
            emit replied(bytesOf(reply_));
        }
        attempt();
        return;
    }
    Result r = Result::of(failure);
    if (failure == Failure::WrongStation && !reply_.empty()) {
        r.station = reply_[0];
    }
    finish(std::move(r));
}

void Engine::finish(Result result) {
    timer_.reset();
    quietTimer_.reset();
    pieces_.clear();
    std::unique_ptr<Transaction> t = std::move(current_);
    t->awaiting = false;
    if (!reply_.empty()) {
        emit replied(bytesOf(reply_));
    }
    current_ = std::move(t);
    expireOwed();
    if (owed_ > 0 && result.ok()) {
        // With replies owed, this one may be the answer to the oldest of them, so the try's
        // own is still to come: as long after it as that one took, as a slow module answers
        // past a short timeout. (A failed frame may be anything.)
        oweCurrentTry();
    }
    t = std::move(current_);
    result.reply = std::move(reply_);
    reply_.clear();
    result.attempts = t->attempts;
    result.elapsedUs = t->attempts > 0 ? clock_.nowUs() - t->firstWriteUs : 0;
    result.answerUs = t->attempts > 0 ? clock_.nowUs() - t->lastWriteUs : 0;
    if (result.ok() || result.failure == Failure::Exception ||
        result.failure == Failure::WrongStation) {
        result.station = result.reply.empty() ? 0 : result.reply[0];
    }
    // A result waits while a reply is still owed: whoever gets it next (a caller that ends
    // the run and closes the port, the next run on the port) would take it for its own. A
    // failure waits only where the module has been seen answering late: else it is more
    // likely gone than slow, and a search of line settings would wait a timeout more at every
    // try.
    auto deliver = [this, t = std::shared_ptr<Transaction>(std::move(t)), result] {
        t->done(result);
        if (!current_ && !queue_.empty() && !kick_) {
            kick_ = clock_.callAfter(0, [this] { startNext(); });
        }
    };
    const std::int64_t now = clock_.nowUs();
    if (owed_ > 0 && now < owedUntilUs_ && (result.ok() || owedLatencyUs_ > 0) && !deferred_) {
        deferred_ = std::make_unique<std::function<void()>>(std::move(deliver));
        deferredTimer_ = clock_.callAfter(owedUntilUs_ - now, [this] { releaseDeferred(); });
        return;
    }
    deliver();
}

void Engine::whenNothingOwed(std::function<void()> then) {
    whenNothingOwed_ = std::move(then);
    expireOwed();
    const std::int64_t now = clock_.nowUs();
    const std::int64_t left = owed_ > 0 && transport_.isOpen() ? owedUntilUs_ - now : 0;
    nothingOwedTimer_ =
        clock_.callAfter(std::max<std::int64_t>(left, 0), [this] { callNothingOwed(); });
}

void Engine::callNothingOwed() {
    nothingOwedTimer_.reset();
    // An answer given up on may come after all, and the next one be taken for it: once that
    // has been done, the run is over only when the line has stayed quiet as long as the
    // module has been seen to take.
    if (gaveUpOwed_ && owedLatencyUs_ > 0 && transport_.isOpen()) {
        const std::int64_t quietUntil = lastActivityUs_ + owedLatencyUs_ + kOwedMarginUs;
        const std::int64_t now = clock_.nowUs();
        if (now < quietUntil) {
            nothingOwedTimer_ = clock_.callAfter(quietUntil - now, [this] { callNothingOwed(); });
            return;
        }
    }
    if (std::function<void()> then = std::move(whenNothingOwed_)) {
        whenNothingOwed_ = nullptr;
        then();
    }
}

void Engine::releaseDeferred() {
    deferredTimer_.reset();
    if (!deferred_) {
        return;
    }
    const std::unique_ptr<std::function<void()>> call = std::move(deferred_);
    (*call)();
}

void Engine::onFailed(const PortError&) {
    releaseDeferred();
    if (whenNothingOwed_) {
        nothingOwedTimer_ = clock_.callAfter(0, [this] { callNothingOwed(); });
    }
    std::deque<std::unique_ptr<Transaction>> waiting = std::move(queue_);
    queue_.clear();
    if (current_) {
        finish(Result::of(Failure::PortLost));
        releaseDeferred(); // nothing owed can come over a port that is gone
    }
    for (auto& t : waiting) {
        Result r = Result::of(Failure::PortLost);
        t->done(r);
    }
}

void Engine::flushStray() {
    strayTimer_.reset();
    if (stray_.isEmpty()) {
        return;
    }
    const QByteArray bytes = std::move(stray_);
    stray_.clear();
    if (current_ && current_->confirmations > 0 && current_->confirmations < kMostConfirmations &&
        !current_->awaiting && owed_ <= 0 && bytes == bytesOf(current_->candidate)) {
        // The candidate's twin before the second request went: the candidate answered an
        // earlier request (one that timed out before this engine knew of it), and this is the
        // last request's own answer, as late as the module is. The second request is timed
        // from it.
        ++current_->confirmations;
        current_->candidateAtUs = strayStartUs_;
        current_->candidateAfterUs = strayQuietUs_;
        current_->candidateByUs = strayStartUs_;
        current_->candidateLatencyUs = strayStartUs_ - current_->lastWriteUs;
        current_->aligned = false;
        emit unsolicited(bytes);
        return;
    }
    if (owed_ <= 0) {
        noteUnasked(bytes, strayStartUs_);
    }
    emit unsolicited(bytes);
    if (owed_ > 0) {
        // Answers come in order: this is the oldest owed try's, and the others as late.
        owedLatencyUs_ = strayStartUs_ - owedWritesUs_.front();
        owedWritesUs_.pop_front();
        owed_ = static_cast<int>(owedWritesUs_.size());
        if (owed_ > 0) {
            owedUntilUs_ =
                std::max(owedUntilUs_, owedWritesUs_.back() + owedLatencyUs_ + kOwedMarginUs);
            if (whenNothingOwed_) {
                // As late as this one came, the rest may come later than was thought.
                nothingOwedTimer_ =
                    clock_.callAfter(owedUntilUs_ - clock_.nowUs(), [this] { callNothingOwed(); });
            }
        } else {
            releaseDeferred();
            if (whenNothingOwed_) {
                nothingOwedTimer_ = clock_.callAfter(0, [this] { callNothingOwed(); });
            }
            if (current_ && !current_->awaiting && timer_) {
                // The last owed reply is in: the request waiting for it may go after the
                // silence.
                timer_ = clock_.callAfter(0, [this] { attempt(); });
            }
        }
    }
}

// Keeps the shape and the pace of read replies that came with nothing owed: the module's
// auto-send frames (a late reply is owed and never counted here). Without a time of arrival
// (-1) only the shape is kept.
void Engine::noteUnasked(const QByteArray& bytes, std::int64_t firstByteUs) {
    if (crcBytes() == 0) {
        return; // Modbus TCP numbers its answers
    }
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    bool timed = false;
    for (std::size_t at = 0; at + 5 <= n; ++at) {
        const std::size_t length = b[at + 2] + 3U + kCrcBytes;
        if ((b[at + 1] != 0x03 && b[at + 1] != 0x04) || at + length > n ||
            !CheckCRC(ByteFrame(b + at, b + at + length))) {
            continue;
        }
        const std::array<std::uint8_t, 3> shape{b[at], b[at + 1], b[at + 2]};
        if (std::find(unaskedShapes_.begin(), unaskedShapes_.end(), shape) ==
            unaskedShapes_.end()) {
            unaskedShapes_.push_back(shape);
        }
        if (!timed && firstByteUs >= 0) {
            timed = true;
            const std::int64_t period = firstByteUs - lastUnaskedUs_;
            if (lastUnaskedUs_ >= 0 && period >= kLeastPeriodUs && period <= kMostPeriodUs) {
                unaskedPeriodUs_ = period;
            }
            lastUnaskedUs_ = firstByteUs;
            unaskedLength_ = length;
        }
        at += length - 1;
    }
}

// How long to hold a read back so that its reply does not meet the module's next auto-send
// frame, going by the pace heard so far; 0 when it is clear or the pace leaves no room.
std::int64_t Engine::unaskedClashDelayUs() const {
    if (unaskedPeriodUs_ <= 0 || !unaskedCouldAnswer(current_->request)) {
        return 0;
    }
    const std::int64_t c = transport_.characterTimeUs();
    const Request& r = current_->request;
    const std::int64_t frameUs = static_cast<std::int64_t>(unaskedLength_) * c;
    const std::int64_t busyUs = static_cast<std::int64_t>(current_->wire.size()) * c +
                                static_cast<std::int64_t>(r.replyLength) * c + settleUs(r);
    const std::int64_t margin = kClashMarginUs + silenceUs();
    if (busyUs + frameUs + 2 * margin >= unaskedPeriodUs_) {
        return 0;
    }
    const std::int64_t now = clock_.nowUs();
    // The first slot that has not passed yet, frame and margin included.
    const std::int64_t since = now - frameUs - margin - lastUnaskedUs_;
    const std::int64_t k = since < 0 ? 0 : since / unaskedPeriodUs_ + 1;
    const std::int64_t next = lastUnaskedUs_ + k * unaskedPeriodUs_;
    if (next - margin < now + busyUs) {
        return next + frameUs + margin - now;
    }
    return 0;
}

} // namespace kt26::client
