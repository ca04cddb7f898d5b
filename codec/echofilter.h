// SPDX-License-Identifier: MIT
#pragma once
// A two-wire RS-485 adapter hears its own transmitter: every frame the PC writes comes back
// ahead of the module's reply. The filter takes that copy off the front of what arrives, so
// the reply is framed alone. A write's reply is the request itself, so the first copy is
// always taken as the echo: a write counts as answered only when a second copy follows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kt26 {

// Auto: the first read of a connection tells, since a read's reply never begins with its
// own request; the finding holds until reset().
enum class EchoMode { Off, On, Auto };

// "off", "on", "auto"; nullopt for anything else.
std::optional<EchoMode> EchoModeByName(std::string_view name);
std::string_view EchoModeName(EchoMode mode);

class EchoFilter {
public:
    explicit EchoFilter(EchoMode mode = EchoMode::Off) : mode_(mode) {}

    // Forgets what auto found, as a new connection does.
    void setMode(EchoMode mode);
    EchoMode mode() const { return mode_; }
    void reset();

    // The frame just written: its echo is awaited at the front of what comes next.
    void sent(std::span<const std::uint8_t> frame);
    // What came, less the echo. Bytes that so far agree with the echo are held back until
    // a byte tells them apart; those that turn out not to be the echo come out first.
    std::vector<std::uint8_t> received(std::span<const std::uint8_t> bytes);

    // Whether the line echoes: always for On, never for Off, once found for Auto.
    std::optional<bool> echoes() const;
    // Bytes come and held back: an echo under way, or the start of what turns out otherwise.
    std::size_t held() const { return watching_ ? matched_ : 0; }

private:
    void echoEnded(bool whole);

    EchoMode mode_;
    std::optional<bool> found_;      // Auto's finding
    std::vector<std::uint8_t> sent_; // the frame whose echo may come
    std::size_t matched_ = 0;        // bytes of it already come back, held
    bool watching_ = false;          // its echo is still awaited
    bool probing_ = false;           // a read under Auto: its echo decides
    std::size_t confirmed_ = 0;      // bytes of a second copy passed on (an undecided write)
    bool confirming_ = false;
};

} // namespace kt26
