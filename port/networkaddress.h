// SPDX-License-Identifier: MIT
#pragma once
// Addresses of network ports: `tcp://HOST:PORT` (a raw TCP serial server),
// `rfc2217://HOST:PORT` (a serial server that takes line settings by RFC 2217) and
// `modbus-tcp://HOST:PORT[?unit=N]` (a Modbus TCP to RTU gateway). HOST is a name, an IPv4
// address or an IPv6 address in brackets. An address is only ever handed to the resolver and
// the socket, never to a shell; it holds no credentials.

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace kt26 {

struct NetworkAddress {
    enum class Kind { RawTcp, Rfc2217, ModbusTcp };
    Kind kind = Kind::RawTcp;
    QString host; // without brackets
    std::uint16_t port = 0;
    std::optional<std::uint8_t> unit; // modbus-tcp only

    // The address written out again: "modbus-tcp://10.0.0.5:502?unit=3".
    QString text() const;
    bool operator==(const NetworkAddress&) const = default;
};

struct AddressError {
    enum class Kind {
        NotAnAddress, // no scheme://
        UnknownScheme,
        MissingHost,
        BadHost,
        Credentials, // user:password@ is refused: nothing is stored or sent
        MissingPort,
        BadPort,        // not a number, or out of 1-65535
        BadParameter,   // unknown parameter, or one the scheme does not take
        UnitOutOfRange, // unit not 0-255
        TrailingText,   // a path or fragment after the port
    };
    Kind kind = Kind::NotAnAddress;
    // Names the address and the cause: "modbus-tcp://gw:502?unit=300: unit 300 is not 0-255".
    QString message;
};

// True for text that is meant as an address ("something://"), so that the caller reports a
// bad address rather than a missing device.
bool LooksLikeNetworkAddress(const QString& text);

std::variant<NetworkAddress, AddressError> ParseNetworkAddress(const QString& text);

} // namespace kt26
