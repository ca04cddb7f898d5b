// SPDX-License-Identifier: MIT
#pragma once
// The module's values by name (`temperature`, `sensor_type`, ...): register, function, type,
// unit, range, and their text both ways. The command line, the commissioning work and the
// window's menu reach the module through this table; the window's buttons keep their own.

#include "codec/frame.h"
#include "protocol/protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kt26::catalogue {

enum class Type {
    Tenths,   // signed 16-bit in tenths: 253 is 25.3
    Unsigned, // unsigned 16-bit
    Id,       // unsigned 16-bit shown in hexadecimal: 0x1234
    Choice,   // one of a list of names, stored as its code
    Analog,   // a raw AD reading, with its scaled value under the current sensor type
    Command,  // a write of a fixed key, nothing to read
};

enum class Analog { None, Ch1, Ch1Wide, Protocol1, Protocol2 };

struct Choice {
    std::string_view name;
    std::uint16_t code;
    std::array<std::string_view, 2> aliases; // also accepted on input ("1" for "1.0")
    bool writable = true; // 43000 bit/s is shown but never set: the PC side cannot follow
};

inline constexpr std::uint8_t kReadHolding = 0x03;
inline constexpr std::uint8_t kReadInput = 0x04;
inline constexpr std::uint8_t kWriteSingle = 0x06;

struct Entry {
    std::string_view name;
    std::string_view description;
    Type type;
    std::uint16_t reg;
    std::uint8_t readFunction; // 0x03 or 0x04; 0 when the value cannot be read
    std::uint16_t count;       // registers read: 1, or 2 for the 32-bit CH1 form
    bool writable;
    std::string_view unit;
    std::int32_t min; // range of a written value, in its stored form (tenths for Tenths)
    std::int32_t max;
    std::span<const Choice> choices;
    Analog analog;
    bool errorValue; // -2048 means a broken sensor (the two temperatures)

    bool readable() const { return readFunction != 0; }
};

// Values first, in the order `get` lists them, then the two commands.
std::span<const Entry> Entries();
const Entry* Find(std::string_view name);

enum class Command { Restart, Reset };
const Entry& CommandEntry(Command command);
// The key a command writes: the restart or reset key of the module's firmware.
std::uint16_t CommandKey(Command command, const ModuleKeys& keys);

// Request frames with their CRC. A read asks for entry.count registers with its function;
// a write is 06 of one register.
ByteFrame ReadRequest(const Entry& entry, std::uint8_t station);
ByteFrame WriteRequest(const Entry& entry, std::uint8_t station, std::uint16_t value);

// Bytes of a good reply: 5 + 2 per register for a read, 8 for a write echo; 5 for an
// exception.
std::size_t ReadReplyLength(const Entry& entry);
inline constexpr std::size_t kWriteReplyLength = 8;
inline constexpr std::size_t kExceptionLength = 5;

// The value written for `text`, or why not: a name the entry does not know, a number of the
// wrong form, out of range as given, or with more decimals than the module keeps: tenths take
// one decimal, so "1.25" is refused rather than written as 1.2 (trailing zeros are fine).
struct Parsed {
    std::optional<std::uint16_t> value;
    std::string error; // "offset: 13 is out of range (-12.8 to 12.7)"
};
Parsed ParseValue(const Entry& entry, std::string_view text);
// What the entry takes, for messages and help: "-12.8 to 12.7", "PT100, PT1000, K, ...".
std::string AllowedText(const Entry& entry);

enum class Status {
    Ok,
    SensorError,  // a temperature of -2048: the sensor is broken or missing
    OverLimit,    // a CH1 reading past its limit (60000, or 300000 in the 32-bit form)
    UnknownCode,  // a choice code not in the list
    OpenCircuit,  // live-zero input reads 65520
    ShortCircuit, // live-zero input reads 65535
};
std::string_view StatusName(Status status); // "ok", "sensor_error", ...

struct Reading {
    std::int64_t raw = 0;         // the register(s) as the entry reads them
    std::string text;             // as the window shows it: "25.3", "PT100", "错误", "0x1234"
    std::optional<double> number; // for machines: 25.3; none for a choice or an error
    Status status = Status::Ok;
    std::optional<std::string> scaled; // AD readings: "4.000mA", "开路"; none for RTD/TC types
};

// The raw value of a read reply's data: S16 or U16 of bytes 3-4, the 32-bit form from bytes
// 3-6, and for a list (a choice) byte 4 alone, as the window reads it: parity 01 02 is 2.
// The caller has checked length and CRC.
std::int64_t RawOfReply(const Entry& entry, const ByteFrame& reply);
// `sensorCode` is the module's sensor type, needed for the scaled value of an AD reading.
Reading Decode(const Entry& entry, std::int64_t raw, std::optional<std::uint8_t> sensorCode = {});

// The hardware ID as every text gives it: 4660 is "0x1234".
std::string HardwareIdText(std::uint16_t id);

// Text of a value about to be written, as a read would show it ("12.5", "PT100").
std::string ValueText(const Entry& entry, std::uint16_t value);

} // namespace kt26::catalogue
