// SPDX-License-Identifier: MIT
#pragma once
// A port with the line settings and station given for it (-b, --parity, --stop, --echo,
// --rs485, -a), on the command line or on a line of a --ports file ("COM3 -a 5 -b 19200
// --parity even --rs485").

#include "port/adapter.h"
#include "port/linesettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kt26::cli {

struct PortLine {
    QString port;
    std::optional<qint32> rate;
    std::optional<Parity> parity;
    std::optional<int> stopBits;
    std::optional<EchoMode> echo;
    bool rs485 = false; // a switch: given here, or on the command line for every port
    std::optional<std::uint8_t> station;

    bool lineGiven() const { return rate || parity || stopBits; }
    // What is given here over `line` and `station`, and over `adapter`.
    void applyTo(LineSettings& line, std::uint8_t& station) const;
    void applyTo(AdapterSettings& adapter) const;
};

// The options that set a port's line, taken alike on the command line (for every command)
// and on a --ports file's line. A new one is a row of LineFlags() and a field of PortLine.
struct LineFlag {
    QStringList names;   // the short name first where there is one: {"b", "baud"}
    QString valueName;   // empty for a switch, which takes no value ("--rs485")
    QString description; // for --help
    // `value` into `into`, or why not, the message naming the option as `shown`; a switch's
    // value is empty.
    std::optional<QString> (*take)(const QString& shown, const QString& value, PortLine& into);
    // "-b", "--parity": how messages name it, whichever name was typed.
    QString shown() const;
    bool isSwitch() const { return valueName.isEmpty(); }
};
const std::vector<LineFlag>& LineFlags();

// The line option typed as `flag` ("-b", "--baud", "--rs485"); none for any other.
const LineFlag* FindLineFlag(const QString& flag);

// One of the line options ("-b", "--baud", "--parity", ...) and its value into `into`, or why
// not: "-b 56000: not a rate the port can use; allowed 300, 600, ...".
std::optional<QString> TakeLineFlag(const QString& flag, const QString& value, PortLine& into);

// A file of ports, one a line, each maybe with its own settings after it; blank lines and
// # comments skipped. The first fault names the file and the line.
struct PortsFile {
    std::vector<PortLine> ports;
    QString error;
};
PortsFile ReadPortsFile(const QString& path);

} // namespace kt26::cli
