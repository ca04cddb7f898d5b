// SPDX-License-Identifier: MIT
#include "sim/tcpgateway.h"

#include <algorithm>
#include <modbus.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kt26::sim {

namespace {

// Bridges Modbus TCP clients to the simulated module inside the caller's poll loop. addPollFds
// lists the listener and the clients; after the wait, service accepts a new client or has answer
// turn one request into an RTU frame, pass it to the simulator and hand the result to reply. One
// libmodbus context serves all the clients, so answer must point it at the client's socket before
// it receives, and the reply leaves on that same socket.
constexpr int kBacklog = 8;
constexpr int kHeaderLength = 7; // transaction, protocol, length, unit
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kWriteSingle = 0x06;

// Big-endian: bytes 0x01 0x2C give 300. The caller makes sure that at + 1 is inside the buffer.
std::uint16_t wordAt(const std::uint8_t* b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

} // namespace

TcpGateway::TcpGateway(int port, LogSink log) : log_(std::move(log)) {
    ctx_ = modbus_new_tcp("127.0.0.1", port);
    if (ctx_ == nullptr)
        throw std::runtime_error("kt26sim: cannot set up libmodbus for Modbus TCP");
    listener_ = modbus_tcp_listen(ctx_, kBacklog);
    if (listener_ < 0) {
        // The text is copied before modbus_free, which could change errno. The context is freed
        // here because the destructor does not run when the constructor throws.
        const std::string why = modbus_strerror(errno);
        modbus_free(ctx_);
        throw std::runtime_error("kt26sim: cannot listen on 127.0.0.1:" + std::to_string(port) +
                                 " for Modbus TCP: " + why);
    }
}

TcpGateway::~TcpGateway() {
    for (int c : clients_)
        close(c);
    close(listener_);
    modbus_free(ctx_);
}

void TcpGateway::addPollFds(std::vector<pollfd>& fds) const {
    fds.push_back({listener_, POLLIN, 0});
    for (int c : clients_)
        fds.push_back({c, POLLIN, 0});
}

void TcpGateway::service(const pollfd* fds, std::size_t count, Simulator& sim, std::int64_t nowMs) {
    std::vector<int> gone;
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == listener_)
            accept(nowMs);
        else if (!answer(fds[i].fd, sim, nowMs))
            gone.push_back(fds[i].fd);
    }
    // Descriptors are closed only after the loop, so that no number can be reused while fds still
    // names it.
    for (int c : gone) {
        close(c);
        std::erase(clients_, c);
        log_(nowMs, "modbus-tcp client gone");
    }
}

void TcpGateway::accept(std::int64_t nowMs) {
    // libmodbus takes the listening socket by pointer; a copy keeps listener_ out of its reach.
    int s = listener_;
    const int client = modbus_tcp_accept(ctx_, &s);
    if (client < 0)
        return;
    clients_.push_back(client);
    log_(nowMs, "modbus-tcp client connected");
}

bool TcpGateway::answer(int client, Simulator& sim, std::int64_t nowMs) {
    modbus_set_socket(ctx_, client);
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(ctx_, query);
    if (length <= 0)
        return length == 0; // 0: a request for another unit, which libmodbus dropped
    // The copy starts at byte 6, the last of the header. A 12-byte read request gives 6 bytes
    // here, 8 with the CRC.
    Bytes rtu(query + kHeaderLength - 1, query + length); // unit id and PDU
    const auto crc = rtu_.crcOf(rtu);
    rtu.insert(rtu.end(), crc.begin(), crc.end());
    log_(nowMs, "modbus-tcp transaction " + std::to_string(wordAt(query, 0)));
    reply(query, length, sim.answerOnOwnLine(rtu, nowMs));
    return true;
}

// libmodbus builds the response from the request, so its header (transaction, unit) is right;
// the module's answer gives the registers, the echo or the exception.
void TcpGateway::reply(const std::uint8_t* query, int length, const Bytes& rtuAnswer) {
    // The shortest answer is an exception: station, function, code and two CRC bytes. Testing the
    // size first keeps size() - 2 from wrapping round on an empty answer.
    const bool whole = rtuAnswer.size() >= 5;
    const auto crc = whole ? rtu_.crcOf(std::span(rtuAnswer).first(rtuAnswer.size() - 2))
                           : std::array<std::uint8_t, 2>{};
    if (!whole || crc[0] != rtuAnswer[rtuAnswer.size() - 2] ||
        crc[1] != rtuAnswer[rtuAnswer.size() - 1]) {
        modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_GATEWAY_TARGET);
        return;
    }
    const std::uint8_t function = rtuAnswer[1];
    if ((function & kExceptionBit) != 0) {
        modbus_reply_exception(ctx_, query, rtuAnswer[2]);
        return;
    }
    // Bytes 8 and 9 of the query hold the register address. The map has to start there, because
    // libmodbus looks the requested address up in it.
    const std::uint16_t first = wordAt(query, kHeaderLength + 1);
    if (function == kReadHolding || function == kReadInput) {
        // Byte 2 counts data bytes, so 4 means two registers, read from bytes 3 and 5. Both tables
        // are filled because libmodbus picks one by the request's function.
        const unsigned count = rtuAnswer[2] / 2u;
        modbus_mapping_t* map =
            modbus_mapping_new_start_address(0, 0, 0, 0, first, count, first, count);
        if (map == nullptr)
            return;
        for (unsigned i = 0; i < count; ++i) {
            map->tab_registers[i] = wordAt(rtuAnswer.data(), 3 + 2 * i);
            map->tab_input_registers[i] = map->tab_registers[i];
        }
        modbus_reply(ctx_, query, length, map);
        modbus_mapping_free(map);
        return;
    }
    if (function == kWriteSingle) {
        // libmodbus writes the value into this one-register map and echoes the request; the map is
        // then dropped.
        modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, first, 1, 0, 0);
        if (map == nullptr)
            return;
        modbus_reply(ctx_, query, length, map);
        modbus_mapping_free(map);
        return;
    }
    modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
}

} // namespace kt26::sim
