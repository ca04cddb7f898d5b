// SPDX-License-Identifier: MIT
#pragma once
// The serial library over QSerialPort. Port numbers come from the ports table; reads never wait,
// writes wait at most the write timeout, and a device that goes away while open is closed at
// once and reported as Lost. Numbers whose entry is a network address go to the network ports
// (link/networklibrary.h).

#include "link/networklibrary.h"
#include "link/seriallibrary.h"
#include "port/linemode.h"
#include "port/porttable.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kt26 {

// A serial device of the system, as enumeration finds it.
struct SystemPort {
    QString device;      // "/dev/ttyUSB0"
    QString description; // "USB-Serial Controller"
};
using SystemPortLister = std::function<std::vector<SystemPort>()>;
// QSerialPortInfo's enumeration.
std::vector<SystemPort> ListSystemPorts();

class QtSerialLibrary final : public SerialLibrary {
public:
    // Ports folder: PortTable::defaultFolder().
    // Network ports take their connection timeouts from `time`; without one, from real time.
    QtSerialLibrary();
    explicit QtSerialLibrary(QString portsFolder, SystemPortLister lister = ListSystemPorts,
                             Clock* time = nullptr);
    ~QtSerialLibrary() override;
    QtSerialLibrary(const QtSerialLibrary&) = delete;
    QtSerialLibrary& operator=(const QtSerialLibrary&) = delete;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int state) override;
    int sio_RTS(int port, int state) override;
    int sio_getbaud(int port) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t& ms) override;
    int sio_SetWriteTimeouts(int port, std::uint32_t ms) override;
    PortError lastError(int port) const override;
    PortDescription describe(int port) const override;
    void rescanPorts() override;
    void endSweep() override;
    Rs485Outcome enableRs485(int port) override;

    const PortTable& table() const { return table_; }
    // The connection behind an open network port, nullptr for any other.
    NetworkPort* networkConnection(int port) const { return network_.connection(port); }

    // What sio_open gives a port before sio_ioctl: 9600 bit/s, eight data bits, no parity,
    // one stop bit; and a write timeout of one second.
    struct LineSettings {
        int baud = 9600;
        LineMode mode;
        FlowControl flow = FlowControl::None;

        bool operator==(const LineSettings&) const = default;
    };
    static constexpr std::uint32_t kDefaultWriteTimeoutMs = 1000;

private:
    struct OpenPort;

    OpenPort* find(int port) const;
    OpenPort* usable(int port) const;
    void ensureScanned() const;
    // The entry an open goes to, or nullopt: none (no error set) or moved (error set).
    std::optional<PortEntry> entryToOpen(int port);
    bool openDevice(int port, OpenPort& open);
    bool isListedDevice(const OpenPort& open) const;
    void watchForLoss(int port, OpenPort& open);
    int applyLine(int port, const LineSettings& wanted);
    int setModemLine(int port, bool dtr, int state);
    int fail(int port, PortError error);
    static bool dropIfLost(OpenPort& open);

    mutable PortTable table_;
    SystemPortLister lister_;
    mutable std::vector<SystemPort> systemPorts_;
    // What each number stood for at the last sweep: opens and descriptions go by it.
    mutable std::map<int, PortEntry> listed_;
    mutable bool scanned_ = false;
    bool sweeping_ = false;
    std::map<int, std::unique_ptr<OpenPort>> open_;
    std::map<int, LineSettings> lines_; // kept across close, like a driver's settings
    std::map<int, PortError> errors_;
    std::unique_ptr<Clock> ownTime_;
    NetworkSerialLibrary network_;
};

} // namespace kt26
