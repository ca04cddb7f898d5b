// SPDX-License-Identifier: MIT
#include "client/engine.h"

#include <algorithm>

namespace kt26::client {

namespace {

constexpr std::uint8_t kExceptionBit = 0x80;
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
    const auto replyUs =
        static_cast<std::int64_t>(request.replyLength) * transport_.characterTimeUs();
    return std::max(kLeastSettleUs, 2 * replyUs + silenceUs());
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
    if (held_ || current_ || queue_.empty()) {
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
    if (owed_ <= 0 || current_->attempts > 0 || current_->wire == owedWire_) {
        return false; // the owed reply answers this request too
    }
    const std::int64_t now = clock_.nowUs();
    if (now >= owedUntilUs_) {
        owed_ = 0;
        return false;
    }
    timer_ = clock_.callAfter(owedUntilUs_ - now, [this] { attempt(); });
    return true;
}

// Waits for 3.5 characters of silence since the line last carried a byte, then writes.
void Engine::attempt() {
    flushStray();
    reply_.clear();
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
    const std::int64_t now = clock_.nowUs();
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
    const std::int64_t timeout = timeoutFor(t.request);
    // Should this try time out, its reply is owed until two timeouts after it.
    owedUntilUs_ = std::max(owedUntilUs_, now + onWire + 2 * timeout);
    timer_ = clock_.callAfter(onWire + timeout, [this] { onTimeout(); });
}

void Engine::onReceived(const QByteArray& bytes) {
    // A byte in means the request has left the line, whatever its wire time said: a
    // pseudo-terminal has none.
    lastActivityUs_ = clock_.nowUs();
    if (current_ && current_->awaiting) {
        reply_.insert(reply_.end(), bytes.begin(), bytes.end());
        evaluate();
        return;
    }
    if (stray_.isEmpty()) {
        strayStartUs_ = lastActivityUs_;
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
        if (anotherAnswerAfter(at, look.length)) {
            // One of them came unasked: from now on replies of this shape settle.
            noteUnasked(QByteArray(reinterpret_cast<const char*>(reply_.data() + at),
                                   static_cast<qsizetype>(look.length)),
                        -1);
            fail(Failure::TwoReplies);
            return;
        }
        if (!look.exception && settle_ != Settle::Over && unaskedCouldAnswer(t.request)) {
            if (settle_ == Settle::Off) {
                settle_ = Settle::Running;
                timer_ = clock_.callAfter(settleUs(t.request), [this] { onSettled(); });
            }
            return;
        }
        strayBytes(0, at);
        reply_.erase(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(at));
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
            r.settled = settle_ == Settle::Over;
            finish(std::move(r));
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

void Engine::onSettled() {
    timer_.reset();
    settle_ = Settle::Over;
    evaluate();
}

void Engine::onTimeout() {
    timer_.reset();
    if (current_ && current_->awaiting) {
        if (owed_ <= 0) {
            oldestOwedUs_ = current_->lastWriteUs;
        }
        ++owed_;
        owedWire_ = current_->wire;
        const bool whole = reply_.size() >= current_->expected;
        fail(reply_.empty() ? Failure::NoReply : (whole ? Failure::BadCrc : Failure::TooShort));
    }
}

// A failure the line may not repeat is tried again while retries are left.
void Engine::fail(Failure failure) {
    Transaction& t = *current_;
    if (isRetryable(failure) && t.retriesLeft > 0) {
        --t.retriesLeft;
        timer_.reset();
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
    std::unique_ptr<Transaction> t = std::move(current_);
    t->awaiting = false;
    if (!reply_.empty()) {
        emit replied(bytesOf(reply_));
    }
    if (owed_ > 0 && !reply_.empty()) {
        // With replies owed, this one may be the answer to the oldest of them, so the try's
        // own is still to come: as long after it as that one took, as a slow module answers
        // past a short timeout.
        owedUntilUs_ = std::max(owedUntilUs_,
                                t->lastWriteUs + (clock_.nowUs() - oldestOwedUs_) + kOwedMarginUs);
    }
    result.reply = std::move(reply_);
    reply_.clear();
    result.attempts = t->attempts;
    result.elapsedUs = t->attempts > 0 ? clock_.nowUs() - t->firstWriteUs : 0;
    if (result.ok() || result.failure == Failure::Exception ||
        result.failure == Failure::WrongStation) {
        result.station = result.reply.empty() ? 0 : result.reply[0];
    }
    t->done(result);
    if (!current_ && !queue_.empty() && !kick_) {
        kick_ = clock_.callAfter(0, [this] { startNext(); });
    }
}

void Engine::onFailed(const TransportError&) {
    std::deque<std::unique_ptr<Transaction>> waiting = std::move(queue_);
    queue_.clear();
    if (current_) {
        finish(Result::of(Failure::PortLost));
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
    if (owed_ <= 0) {
        noteUnasked(bytes, strayStartUs_);
    }
    emit unsolicited(bytes);
    if (owed_ > 0 && --owed_ == 0 && current_ && !current_->awaiting && timer_) {
        // The last owed reply is in: the request waiting for it may go after the silence.
        timer_ = clock_.callAfter(0, [this] { attempt(); });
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
