// SPDX-License-Identifier: MIT
// The RFC 2217 Telnet stream: IAC escaping of data, option negotiation and COM-PORT-OPTION
// subnegotiations, and the client's side of the negotiation, all fed split anywhere.
//
// Input byte 0: bit 0 picks the check. 0 builds a stream here from the input: data bytes
// (0xFF among them) escaped, negotiations, subnegotiations with any payload, NOPs; 1
// takes the input as what a server sends. Split sizes come from the input too.
// Checked: the data out is the data put in and the commands out are the commands put in, in
// order, whatever the split; any bytes give the same data, commands, answers and state fed
// whole, in pieces and byte by byte; no subnegotiation is kept longer than its limit; every
// answer is IAC with WILL, WONT, DO or DONT and an option, WILL only for binary,
// suppress-go-ahead and COM-PORT-OPTION and DO only for the first two; a request already in
// effect is never answered (so two peers cannot loop); COM-PORT-OPTION is accepted exactly
// when the server's last word on it was DO; each confirmed line setting is the server's last
// answer to it.

#include "codec/telnet.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace telnet = kt26::telnet;
using kt26::fuzz::Reader;
using telnet::Bytes;
using telnet::Command;

namespace {

// Pieces of `s` by the sizes in `cuts` (0 or past the list: the rest); each its own allocation.
std::vector<Bytes> split(const Bytes& s, std::span<const std::uint8_t> cuts) {
    std::vector<Bytes> pieces;
    std::size_t at = 0;
    for (std::size_t i = 0; at < s.size(); ++i) {
        const std::size_t n = i < cuts.size() && cuts[i] != 0
                                  ? std::min<std::size_t>(cuts[i], s.size() - at)
                                  : s.size() - at;
        pieces.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(at),
                            s.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return pieces;
}

std::vector<std::uint8_t> everyByte(std::size_t n) {
    return std::vector<std::uint8_t>(n, 1);
}

struct Decoded {
    Bytes data;
    std::vector<Command> commands;
    bool operator==(const Decoded&) const = default;
};

Decoded decode(const Bytes& s, std::span<const std::uint8_t> cuts) {
    telnet::Decoder d;
    Decoded out;
    for (const Bytes& piece : split(s, cuts)) {
        d.feed(piece, out.data, out.commands);
    }
    for (const Command& c : out.commands) {
        FUZZ_CHECK(c.payload.size() <= telnet::Decoder::kMaxSubnegotiation);
        if (c.kind == Command::Kind::Negotiation) {
            FUZZ_CHECK(c.verb >= telnet::kWill && c.verb <= telnet::kDont && c.payload.empty());
        } else {
            FUZZ_CHECK(c.verb == telnet::kSb);
        }
    }
    return out;
}

// A stream made here, so what it carries is known.
void builtStream(Reader& in) {
    Bytes stream;
    Decoded want;
    std::vector<std::uint8_t> cuts;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        cuts.push_back(in.byte());
        switch (op % 5) {
        case 0:
        case 1: { // data, with 0xFF as often as the input has it
            const Bytes data = in.take(op / 5 % 24);
            const Bytes escaped = telnet::Escape(data);
            FUZZ_CHECK(escaped.size() == data.size() + static_cast<std::size_t>(std::count(
                                                           data.begin(), data.end(), 0xFF)));
            stream.insert(stream.end(), escaped.begin(), escaped.end());
            want.data.insert(want.data.end(), data.begin(), data.end());
            break;
        }
        case 2: {
            static constexpr std::array<std::uint8_t, 4> kVerbs = {telnet::kWill, telnet::kWont,
                                                                   telnet::kDo, telnet::kDont};
            const std::uint8_t verb = kVerbs[op / 5 % 4];
            const std::uint8_t option = in.byte();
            const Bytes n = telnet::Negotiation(verb, option);
            FUZZ_CHECK((n == Bytes{telnet::kIac, verb, option}));
            stream.insert(stream.end(), n.begin(), n.end());
            want.commands.push_back({Command::Kind::Negotiation, verb, option, {}});
            break;
        }
        case 3: { // a COM-PORT-OPTION subnegotiation: command, then any value
            const auto command = static_cast<telnet::ComPortCommand>(1 + in.byte() % 4);
            const Bytes value = in.take(in.byte() % 80); // past the decoder's limit too
            const Bytes sub = telnet::ComPortSubnegotiation(command, value);
            stream.insert(stream.end(), sub.begin(), sub.end());
            Bytes payload{static_cast<std::uint8_t>(command)};
            payload.insert(payload.end(), value.begin(), value.end());
            payload.resize(std::min(payload.size(), telnet::Decoder::kMaxSubnegotiation));
            want.commands.push_back(
                {Command::Kind::Subnegotiation, telnet::kSb, telnet::kComPortOption, payload});
            break;
        }
        case 4: { // commands that carry nothing: NOP, go-ahead, data mark, a stray SE
            static constexpr std::array<std::uint8_t, 4> kEmpty = {241, 249, 242, telnet::kSe};
            stream.push_back(telnet::kIac);
            stream.push_back(kEmpty[op / 5 % 4]);
            break;
        }
        }
    }
    FUZZ_CHECK(decode(stream, {}) == want);
    FUZZ_CHECK(decode(stream, cuts) == want);
    FUZZ_CHECK(decode(stream, everyByte(stream.size())) == want);
    // The line-setting builders say what they set.
    for (const Command& c : want.commands) {
        if (c.kind == Command::Kind::Subnegotiation && c.payload.size() == 5 && c.payload[0] == 1) {
            const std::uint32_t baud = std::uint32_t{c.payload[1]} << 24 |
                                       std::uint32_t{c.payload[2]} << 16 |
                                       std::uint32_t{c.payload[3]} << 8 | c.payload[4];
            const Bytes b = telnet::SetBaudrate(baud);
            FUZZ_CHECK(decode(b, {}).commands == std::vector<Command>{c});
        }
    }
}

struct Session {
    Bytes data;
    Bytes replies;
    telnet::ClientSession::ComPortState comPort{};
    std::array<std::optional<std::uint32_t>, 5> confirmed{};
    bool operator==(const Session&) const = default;
};

bool weOffer(std::uint8_t option) {
    return option == telnet::kBinary || option == telnet::kSuppressGoAhead ||
           option == telnet::kComPortOption;
}

bool weAccept(std::uint8_t option) {
    return option == telnet::kBinary || option == telnet::kSuppressGoAhead;
}

// What the server sends, in pieces, to a session that has started.
Session runSession(const Bytes& s, std::span<const std::uint8_t> cuts) {
    telnet::ClientSession session;
    const Bytes first = session.start();
    FUZZ_CHECK(session.comPort() == telnet::ClientSession::ComPortState::Asked);
    FUZZ_CHECK(decode(first, {}).data.empty());
    Session out;
    for (const Bytes& piece : split(s, cuts)) {
        Bytes reply;
        session.receive(piece, out.data, reply);
        out.replies.insert(out.replies.end(), reply.begin(), reply.end());
    }
    out.comPort = session.comPort();
    for (std::uint8_t c = 1; c <= 4; ++c) {
        out.confirmed[c] = session.confirmed(static_cast<telnet::ComPortCommand>(c));
    }
    return out;
}

void serverStream(Reader& in) {
    const std::size_t cutCount = in.byte() % 16;
    const Bytes cuts = in.take(cutCount);
    const Bytes s = in.rest();
    const Session whole = runSession(s, {});
    FUZZ_CHECK(runSession(s, cuts) == whole);
    FUZZ_CHECK(runSession(s, everyByte(s.size())) == whole);

    // Data passes as the decoder gives it.
    const Decoded d = decode(s, {});
    FUZZ_CHECK(whole.data == d.data);

    // Answers: whole negotiations only, and only for what we may do.
    const Decoded answers = decode(whole.replies, {});
    FUZZ_CHECK(answers.data.empty());
    FUZZ_CHECK(whole.replies.size() == 3 * answers.commands.size());
    for (const Command& a : answers.commands) {
        FUZZ_CHECK(a.kind == Command::Kind::Negotiation);
        if (a.verb == telnet::kWill) {
            FUZZ_CHECK(weOffer(a.option));
        }
        if (a.verb == telnet::kDo) {
            FUZZ_CHECK(weAccept(a.option));
        }
    }

    // The server's words in order: a request already in effect gets no answer, and the
    // option's state follows the last word on it.
    std::array<bool, 256> ours{};
    std::array<bool, 256> theirs{};
    // What start() asked for: the first word on each is its answer and needs none.
    std::array<bool, 256> oursAsked{};
    std::array<bool, 256> theirsAsked{};
    oursAsked[telnet::kBinary] = oursAsked[telnet::kSuppressGoAhead] =
        oursAsked[telnet::kComPortOption] = true;
    theirsAsked[telnet::kBinary] = theirsAsked[telnet::kSuppressGoAhead] = true;
    std::optional<bool> lastComPortWord;
    std::array<std::optional<std::uint32_t>, 5> confirmed{};
    telnet::ClientSession session;
    (void)session.start();
    for (const Command& c : d.commands) {
        Bytes data;
        Bytes reply;
        Bytes one;
        if (c.kind == Command::Kind::Negotiation) {
            one = telnet::Negotiation(c.verb, c.option);
        } else {
            // A subnegotiation re-encoded: option and payload escaped like data.
            one = {telnet::kIac, telnet::kSb};
            Bytes body{c.option};
            body.insert(body.end(), c.payload.begin(), c.payload.end());
            const Bytes escaped = telnet::Escape(body);
            one.insert(one.end(), escaped.begin(), escaped.end());
            one.push_back(telnet::kIac);
            one.push_back(telnet::kSe);
            if (c.option == telnet::kComPortOption && !c.payload.empty()) {
                const int code = c.payload[0] - telnet::kServerReplyOffset;
                const std::size_t size = c.payload.size() - 1;
                if (code == 1 && size == 4) {
                    confirmed[1] = std::uint32_t{c.payload[1]} << 24 |
                                   std::uint32_t{c.payload[2]} << 16 |
                                   std::uint32_t{c.payload[3]} << 8 | c.payload[4];
                } else if (code >= 2 && code <= 4 && size == 1) {
                    confirmed[static_cast<std::size_t>(code)] = c.payload[1];
                }
            }
        }
        session.receive(one, data, reply);
        FUZZ_CHECK(data.empty());
        if (c.kind != Command::Kind::Negotiation) {
            FUZZ_CHECK(reply.empty());
            continue;
        }
        const bool peerSide = c.verb == telnet::kWill || c.verb == telnet::kWont;
        const bool wants = c.verb == telnet::kWill || c.verb == telnet::kDo;
        bool& state = peerSide ? theirs[c.option] : ours[c.option];
        bool& asked = peerSide ? theirsAsked[c.option] : oursAsked[c.option];
        const bool wasAsked = asked;
        asked = false;
        if (wants == state) {
            FUZZ_CHECK(reply.empty());
        } else if (wants && !(peerSide ? weAccept(c.option) : weOffer(c.option))) {
            FUZZ_CHECK(reply ==
                       telnet::Negotiation(peerSide ? telnet::kDont : telnet::kWont, c.option));
        } else {
            state = wants;
            // Agreement, unless it answers our own request.
            const std::uint8_t agree = peerSide ? (wants ? telnet::kDo : telnet::kDont)
                                                : (wants ? telnet::kWill : telnet::kWont);
            FUZZ_CHECK(reply == (wasAsked ? Bytes{} : telnet::Negotiation(agree, c.option)));
        }
        if (!peerSide && c.option == telnet::kComPortOption) {
            lastComPortWord = wants;
        }
    }
    using State = telnet::ClientSession::ComPortState;
    const State expected = !lastComPortWord   ? State::Asked
                           : *lastComPortWord ? State::Accepted
                                              : State::Refused;
    FUZZ_CHECK(whole.comPort == expected);
    FUZZ_CHECK(session.comPort() == expected);
    for (std::uint8_t c = 1; c <= 4; ++c) {
        FUZZ_CHECK(whole.confirmed[c] == confirmed[c]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    if ((in.byte() & 1) == 0) {
        builtStream(in);
    } else {
        serverStream(in);
    }
    return 0;
}
