// SPDX-License-Identifier: MIT
#include "codec/telnet.h"

namespace kt26::telnet {

namespace {

// Separates a Telnet stream into data and commands, and answers the peer's option requests. The
// decoder keeps its state in members, so a command may be spread over several calls. The session
// passes each received block through the decoder, answers negotiations from two tables, one for
// our options and one for the peer's, and stores the COM-PORT-OPTION answers by command. start()
// marks its requests as asked, and that mark keeps the peer's answers from being answered in turn.
bool WeOffer(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// COM-PORT-OPTION is missing here because it is used on our side only: a peer's WILL for it is
// answered with DONT.
bool WeAccept(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

void Append(Bytes& to, const Bytes& from) {
    to.insert(to.end(), from.begin(), from.end());
}

bool IsVerb(std::uint8_t b) {
    return b == kWill || b == kWont || b == kDo || b == kDont;
}

} // namespace

Bytes Escape(std::span<const std::uint8_t> data) {
    Bytes out;
    out.reserve(data.size());
    for (const std::uint8_t b : data) {
        out.push_back(b);
        if (b == kIac) {
            out.push_back(kIac);
        }
    }
    return out;
}

Bytes Negotiation(std::uint8_t verb, std::uint8_t option) {
    return {kIac, verb, option};
}

Bytes ComPortSubnegotiation(ComPortCommand command, std::span<const std::uint8_t> value) {
    // Only the value goes through Escape. The framing IACs must stay single, and no command code
    // is 0xFF.
    Bytes out{kIac, kSb, kComPortOption, static_cast<std::uint8_t>(command)};
    Append(out, Escape(value));
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

Bytes SetBaudrate(std::uint32_t baud) {
    // High byte first: 9600 is 0x2580 and goes out as 00 00 25 80.
    const std::uint8_t value[4] = {
        static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
        static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    return ComPortSubnegotiation(ComPortCommand::SetBaudrate, value);
}

Bytes SetDataSize(std::uint8_t bits) {
    return ComPortSubnegotiation(ComPortCommand::SetDataSize, std::span(&bits, 1));
}

Bytes SetParity(std::uint8_t parity) {
    return ComPortSubnegotiation(ComPortCommand::SetParity, std::span(&parity, 1));
}

Bytes SetStopSize(std::uint8_t stopSize) {
    return ComPortSubnegotiation(ComPortCommand::SetStopSize, std::span(&stopSize, 1));
}

void Decoder::feed(std::span<const std::uint8_t> bytes, Bytes& data,
                   std::vector<Command>& commands) {
    for (const std::uint8_t b : bytes) {
        switch (state_) {
        case State::Data:
            if (b == kIac) {
                state_ = State::Iac;
            } else {
                data.push_back(b);
            }
            break;
        case State::Iac:
            if (b == kIac) {
                data.push_back(kIac);
                state_ = State::Data;
            } else if (IsVerb(b)) {
                verb_ = b;
                state_ = State::Option;
            } else if (b == kSb) {
                // The flag is needed because option 0 is a real option (binary), so a zero in
                // sub_.option cannot mean that none has come yet.
                sub_ = Command{Command::Kind::Subnegotiation, kSb, 0, {}};
                subHasOption_ = false;
                state_ = State::Sub;
            } else {
                state_ = State::Data; // NOP, go-ahead, a stray SE: nothing for us
            }
            break;
        case State::Option:
            commands.push_back({Command::Kind::Negotiation, verb_, b, {}});
            state_ = State::Data;
            break;
        case State::Sub:
            if (b == kIac) {
                state_ = State::SubIac;
            } else if (!subHasOption_) {
                sub_.option = b;
                subHasOption_ = true;
            } else if (sub_.payload.size() < kMaxSubnegotiation) {
                // Bytes past the limit are dropped, but the state stays Sub, so the closing IAC SE
                // is still found and the stream does not lose its place.
                sub_.payload.push_back(b);
            }
            break;
        case State::SubIac:
            if (b == kIac) {
                // A doubled 0xFF is one byte of value 255, and it can stand for the option as well
                // as for payload.
                if (!subHasOption_) {
                    sub_.option = kIac;
                    subHasOption_ = true;
                } else if (sub_.payload.size() < kMaxSubnegotiation) {
                    sub_.payload.push_back(kIac);
                }
                state_ = State::Sub;
            } else if (b == kSe) {
                commands.push_back(std::move(sub_));
                sub_ = {};
                state_ = State::Data;
            } else {
                // A command inside a subnegotiation ends it: the peer broke off.
                commands.push_back(std::move(sub_));
                sub_ = {};
                // The IAC before this byte has been read already, so the byte is run again as if
                // it followed a fresh IAC. This goes one level deep, since the Iac state never
                // calls feed. The cut subnegotiation is pushed first, which keeps stream order.
                state_ = State::Iac;
                const std::uint8_t again[1] = {b};
                feed(again, data, commands);
            }
            break;
        }
    }
}

std::optional<ComPortReply> ParseComPortReply(const Command& command) {
    if (command.kind != Command::Kind::Subnegotiation || command.option != kComPortOption ||
        command.payload.empty()) {
        return std::nullopt;
    }
    // Computed as int, so a code below 100 turns negative and matches no command: 101 gives 1,
    // SetBaudrate, while 1 gives -99.
    const int code = command.payload[0] - kServerReplyOffset;
    const std::span<const std::uint8_t> value = std::span(command.payload).subspan(1);
    if (code == static_cast<int>(ComPortCommand::SetBaudrate) && value.size() == 4) {
        const std::uint32_t baud = static_cast<std::uint32_t>(value[0]) << 24 |
                                   static_cast<std::uint32_t>(value[1]) << 16 |
                                   static_cast<std::uint32_t>(value[2]) << 8 | value[3];
        return ComPortReply{ComPortCommand::SetBaudrate, baud};
    }
    // The range check comes before the cast, so only the one-byte commands 2 to 4 become a
    // ComPortCommand.
    if (code >= static_cast<int>(ComPortCommand::SetDataSize) &&
        code <= static_cast<int>(ComPortCommand::SetStopSize) && value.size() == 1) {
        return ComPortReply{static_cast<ComPortCommand>(code), value[0]};
    }
    return std::nullopt;
}

Bytes ClientSession::start() {
    Bytes out;
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        // Marked as asked before the bytes go out, so the DO or DONT that comes back is taken as
        // the answer and gets no reply.
        ours_[option].asked = true;
        Append(out, Negotiation(kWill, option));
    }
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) {
        theirs_[option].asked = true;
        Append(out, Negotiation(kDo, option));
    }
    comPort_ = ComPortState::Asked;
    return out;
}

void ClientSession::receive(std::span<const std::uint8_t> bytes, Bytes& data, Bytes& reply) {
    std::vector<Command> commands;
    // The whole block is decoded before any command is handled, so all its data bytes are in data
    // by the time the first reply is built.
    decoder_.feed(bytes, data, commands);
    for (const Command& c : commands) {
        if (c.kind == Command::Kind::Negotiation) {
            negotiate(c, reply);
        } else {
            track(c);
        }
    }
}

void ClientSession::negotiate(const Command& c, Bytes& reply) {
    if (c.verb == kWill || c.verb == kWont) {
        answerPeerSide(c.option, c.verb == kWill, reply);
        return;
    }
    answerOurSide(c.option, c.verb == kDo, reply);
    // Read after answerOurSide has updated the table. A DONT to our first WILL changes nothing
    // there, as the option was still off, yet it must move the state from Asked to Refused.
    if (c.option == kComPortOption) {
        comPort_ = ours_[kComPortOption].on ? ComPortState::Accepted : ComPortState::Refused;
    }
}

// DO or DONT: whether we may use an option on our side.
void ClientSession::answerOurSide(std::uint8_t option, bool peerWants, Bytes& reply) {
    OptionState& s = ours_[option];
    const bool wasAsked = s.asked;
    // Cleared before the early returns, since any DO or DONT settles our request. A later change
    // by the peer then counts as its own request and gets a reply.
    s.asked = false;
    if (peerWants == s.on) {
        return;
    }
    // The option stays off in the table, so a peer that repeats its DO gets WONT each time.
    if (peerWants && !WeOffer(option)) {
        Append(reply, Negotiation(kWont, option));
        return;
    }
    s.on = peerWants;
    if (!wasAsked) {
        Append(reply, Negotiation(peerWants ? kWill : kWont, option));
    }
}

// WILL or WONT: whether the peer uses an option on its side.
void ClientSession::answerPeerSide(std::uint8_t option, bool peerWill, Bytes& reply) {
    OptionState& s = theirs_[option];
    const bool wasAsked = s.asked;
    s.asked = false;
    if (peerWill == s.on) {
        return;
    }
    if (peerWill && !WeAccept(option)) {
        Append(reply, Negotiation(kDont, option));
        return;
    }
    s.on = peerWill;
    // After our DO for binary, the peer's WILL turns it on without a reply. If the peer later
    // sends WONT on its own, the option goes off and a DONT confirms it.
    if (!wasAsked) {
        Append(reply, Negotiation(peerWill ? kDo : kDont, option));
    }
}

void ClientSession::track(const Command& c) {
    if (const auto r = ParseComPortReply(c)) {
        // The command code is the index. ParseComPortReply returns codes 1 to 4 only, which fit
        // the five slots and leave slot 0 empty.
        confirmed_[static_cast<std::size_t>(r->command)] = r->value;
    }
}

void ClientSession::forgetConfirmed() {
    for (auto& c : confirmed_) {
        c.reset();
    }
}

std::optional<std::uint32_t> ClientSession::confirmed(ComPortCommand command) const {
    return confirmed_[static_cast<std::size_t>(command)];
}

} // namespace kt26::telnet
