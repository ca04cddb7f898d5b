// SPDX-License-Identifier: MIT
#pragma once
// The Telnet stream of a network serial server with the COM-PORT-OPTION (RFC 2217): option
// negotiation, the option's subnegotiations that set the server's line, and the escaping of
// data bytes 0xFF as IAC IAC in both directions. Bytes may arrive split anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kt26::telnet {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands from the client; the server answers with the same value plus 100.
enum class ComPortCommand : std::uint8_t {
    SetBaudrate = 1, // four bytes, network order
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
};
inline constexpr std::uint8_t kServerReplyOffset = 100;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kParityOdd = 2;
inline constexpr std::uint8_t kParityEven = 3;
inline constexpr std::uint8_t kStopSize1 = 1;
inline constexpr std::uint8_t kStopSize2 = 2;

// Data bytes as they go on the stream: every 0xFF doubled.
Bytes Escape(std::span<const std::uint8_t> data);
// IAC verb option.
Bytes Negotiation(std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT-OPTION command value... IAC SE, the value escaped like data.
Bytes ComPortSubnegotiation(ComPortCommand command, std::span<const std::uint8_t> value);
Bytes SetBaudrate(std::uint32_t baud);
Bytes SetDataSize(std::uint8_t bits);
Bytes SetParity(std::uint8_t parity);
Bytes SetStopSize(std::uint8_t stopSize);

// One thing the stream carried besides data.
struct Command {
    enum class Kind { Negotiation, Subnegotiation };
    Kind kind = Kind::Negotiation;
    std::uint8_t verb = 0; // kWill, kWont, kDo, kDont; kSb for a subnegotiation
    std::uint8_t option = 0;
    Bytes payload; // a subnegotiation's bytes after the option, unescaped

    bool operator==(const Command&) const = default;
};

// Splits the incoming stream into data and commands; keeps a command cut between two reads
// until its end comes.
class Decoder {
public:
    // Longest subnegotiation kept; a longer one is cut there, since no reply of the
    // COM-PORT-OPTION is longer than a few bytes.
    static constexpr std::size_t kMaxSubnegotiation = 64;

    // Appends the data bytes to `data` and the commands, in stream order, to `commands`.
    void feed(std::span<const std::uint8_t> bytes, Bytes& data, std::vector<Command>& commands);

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Command sub_;
    bool subHasOption_ = false;
};

// A server's answer to one of our COM-PORT-OPTION commands.
struct ComPortReply {
    ComPortCommand command = ComPortCommand::SetBaudrate;
    std::uint32_t value = 0;
};
// The answer a subnegotiation carries, or nullopt when it is none of ours.
std::optional<ComPortReply> ParseComPortReply(const Command& command);

// The client's side of the negotiation: binary both ways and suppress-go-ahead (so data bytes
// pass as they are), and COM-PORT-OPTION on our side; every other option refused. Replies
// only when an option's state changes, so two peers never loop.
class ClientSession {
public:
    enum class ComPortState { Asked, Accepted, Refused };

    // What to send first.
    Bytes start();
    // Data for the port, and the replies to send back in `reply`.
    void receive(std::span<const std::uint8_t> bytes, Bytes& data, Bytes& reply);

    ComPortState comPort() const { return comPort_; }
    // The server's answers to SET-BAUDRATE and the others, the last one of each.
    std::optional<std::uint32_t> confirmed(ComPortCommand command) const;
    // Before sending new settings, so that only answers to them count.
    void forgetConfirmed();

private:
    struct OptionState {
        bool on = false;
        bool asked = false; // our request is out and unanswered
    };
    void negotiate(const Command& c, Bytes& reply);
    void answerOurSide(std::uint8_t option, bool peerWants, Bytes& reply);
    void answerPeerSide(std::uint8_t option, bool peerWill, Bytes& reply);
    void track(const Command& c);

    Decoder decoder_;
    OptionState ours_[256];
    OptionState theirs_[256];
    ComPortState comPort_ = ComPortState::Asked;
    std::optional<std::uint32_t> confirmed_[5];
};

} // namespace kt26::telnet
