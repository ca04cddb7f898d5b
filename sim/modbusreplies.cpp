// SPDX-License-Identifier: MIT
#include "sim/modbusreplies.h"

#include <fcntl.h>
#include <modbus.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kt26::sim {

namespace {
// Produces finished RTU frames by letting libmodbus write them into one end of a socket pair and
// reading them back from the other. Each public call triggers at most one frame and drains the
// pair through collect, so nothing is left over for the next call. All calls share one context and
// one pair, so they must not overlap.
constexpr std::size_t kRequestLength = 8; // address, function, 4 data bytes, CRC

// High byte first, as Modbus sends registers: 0x01, 0x09 gives 0x0109. There is no bounds check;
// at + 1 must lie inside the frame.
std::uint16_t wordAt(std::span<const std::uint8_t> frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}
} // namespace

ModbusReplies::ModbusReplies() {
    // The device name is never opened: the context only formats frames into our socket.
    ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (ctx_ == nullptr || socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0)
        throw std::runtime_error("kt26sim: cannot set up libmodbus");
    // Only our reading end is non-blocking: collect reads until nothing is left, and a blocking
    // read would wait there forever.
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    modbus_set_socket(ctx_, ends_[0]);
}

// modbus_free does not close the socket it was given, so both ends are closed here.
ModbusReplies::~ModbusReplies() {
    modbus_free(ctx_);
    close(ends_[0]);
    close(ends_[1]);
}

std::array<std::uint8_t, 2> ModbusReplies::crcOf(std::span<const std::uint8_t> body) {
    if (body.size() < 2 || body.size() > MODBUS_MAX_PDU_LENGTH + 1)
        return {0, 0}; // no frame of ours is this long; the caller drops it as noise
    modbus_send_raw_request(ctx_, body.data(), static_cast<int>(body.size()));
    const Bytes framed = collect();
    // A 6-byte body must come back as 8 bytes, the CRC in the last two; any other length means the
    // send failed.
    if (framed.size() != body.size() + 2)
        return {0, 0};
    return {framed[framed.size() - 2], framed[framed.size() - 1]};
}

Bytes ModbusReplies::readReply(std::span<const std::uint8_t> request,
                               std::span<const std::uint16_t> registers) {
    const std::uint16_t first = wordAt(request, 2);
    const auto count = static_cast<unsigned>(registers.size());
    // The tables start at the requested register because modbus_reply looks up by address: 3
    // registers from 0x0010 cover 0x0010 to 0x0012.
    modbus_mapping_t* map =
        modbus_mapping_new_start_address(0, 0, 0, 0, first, count, first, count);
    if (map == nullptr)
        return {};
    for (std::size_t i = 0; i < registers.size(); ++i) {
        // Function 03 reads one table and 04 the other; filling both saves looking at the function
        // code.
        map->tab_registers[i] = registers[i];
        map->tab_input_registers[i] = registers[i];
    }
    modbus_reply(ctx_, request.data(), static_cast<int>(kRequestLength), map);
    modbus_mapping_free(map);
    return collect();
}

Bytes ModbusReplies::writeEcho(std::span<const std::uint8_t> request) {
    // libmodbus stores the value in this scratch table; the register model keeps the real one.
    modbus_mapping_t* map =
        modbus_mapping_new_start_address(0, 0, 0, 0, wordAt(request, 2), 1, 0, 0);
    if (map == nullptr)
        return {};
    modbus_reply(ctx_, request.data(), static_cast<int>(kRequestLength), map);
    modbus_mapping_free(map);
    return collect();
}

Bytes ModbusReplies::exception(std::span<const std::uint8_t> request, std::uint8_t code) {
    modbus_reply_exception(ctx_, request.data(), code);
    return collect();
}

// The bytes are already in the pair when the libmodbus call returns, so an empty read means the
// frame is complete.
Bytes ModbusReplies::collect() {
    Bytes out;
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = read(ends_[1], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

} // namespace kt26::sim
