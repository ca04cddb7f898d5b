// SPDX-License-Identifier: MIT
#pragma once
// The serial library's operations for port numbers whose ports-folder entry is a network
// address. Opening a number makes no connection (a sweep of the numbers must not touch every
// server); the first line setting, read or write does, in the background. A bad address
// opens too, so that the port list shows it, and fails its line setting with the address's
// error: the operator then reads why it did not open.

#include "link/seriallibrary.h"
#include "port/networkport.h"
#include "port/porttable.h"
#include "toolkit/clock.h"

#include <map>
#include <memory>
#include <variant>

namespace kt26 {

class NetworkSerialLibrary {
public:
    // Errors go into `errors`, the library's table of last failures by port number.
    NetworkSerialLibrary(Clock& time, std::map<int, PortError>& errors);

    bool holds(int port) const { return open_.contains(port); }
    int open(int port, const PortEntry& entry);
    int close(int port);
    int ioctl(int port, int baudCode, int mode);
    int flowctrl(int port, int mode);
    int getbaud(int port) const;
    int read(int port, std::uint8_t* buf, int len);
    int write(int port, const std::uint8_t* buf, int len);
    int getWriteTimeout(int port, std::uint32_t& ms) const;
    int setWriteTimeout(int port, std::uint32_t ms);
    // The open connection of a port, for its connection time; nullptr when there is none.
    NetworkPort* connection(int port) const;

    static PortDescription describe(const PortEntry& entry);

private:
    struct Open {
        QString text; // the entry's address as written
        std::variant<std::unique_ptr<NetworkPort>, AddressError> port;
        std::uint32_t writeTimeout = 1000;
    };
    NetworkPort* usable(int port);
    int fail(int port, PortError error);

    Clock& time_;
    std::map<int, PortError>& errors_;
    std::map<int, Open> open_;
};

} // namespace kt26
