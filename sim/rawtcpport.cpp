// SPDX-License-Identifier: MIT
#include "sim/rawtcpport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kt26::sim {

namespace {

// Treats each loopback TCP client as a serial line of its own, where silence marks the end of a
// frame. service accepts clients and gathers their bytes in pending; advance passes a buffer to
// the simulator once the gap has elapsed and sends the answer back on the same socket. nextWakeMs
// tells the poll loop when the next gap ends. service expects the entries that addPollFds added in
// the same pass.
constexpr int kBacklog = 8;

// F_SETFL replaces the whole flag set, so the current flags are read and kept.
void nonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes all of it; a client that does not read loses the rest.
void send(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

} // namespace

RawTcpPort::RawTcpPort(int port, LogSink log) : log_(std::move(log)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, kBacklog) != 0) {
        // Copied first because close may overwrite errno. The socket is closed here since the
        // destructor does not run when the constructor throws.
        const std::string why = std::strerror(errno);
        if (listener_ >= 0)
            close(listener_);
        throw std::runtime_error("kt26sim: cannot listen on 127.0.0.1:" + std::to_string(port) +
                                 " for raw TCP: " + why);
    }
    // A connection can vanish between poll and accept; a blocking accept would then stall the
    // whole loop.
    nonBlocking(listener_);
}

RawTcpPort::~RawTcpPort() {
    for (const Client& c : clients_)
        close(c.fd);
    close(listener_);
}

void RawTcpPort::addPollFds(std::vector<pollfd>& fds) const {
    fds.push_back({listener_, POLLIN, 0});
    for (const Client& c : clients_)
        fds.push_back({c.fd, POLLIN, 0});
}

void RawTcpPort::service(const pollfd* fds, std::size_t count, std::int64_t nowMs) {
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == listener_) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                const int on = 1;
                // Sends short answers at once instead of letting TCP hold them back to merge with
                // later data.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                clients_.push_back({fd, {}, nowMs});
                log_(nowMs, "tcp client connected");
            }
            continue;
        }
        // Looked up by descriptor, not by index: accepting and erasing change clients_ while the
        // poll entries stay as they were.
        const auto it = std::find_if(clients_.begin(), clients_.end(),
                                     [&](const Client& c) { return c.fd == fds[i].fd; });
        if (it != clients_.end() && !read(*it, nowMs)) {
            close(it->fd);
            clients_.erase(it);
            log_(nowMs, "tcp client gone");
        }
    }
}

// Returns true only when the socket is drained and still open. A recv of 0 is the peer closing;
// that or a real error returns false, and service drops the client with its unanswered bytes.
bool RawTcpPort::read(Client& c, std::int64_t nowMs) {
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.pending.insert(c.pending.end(), buffer, buffer + n);
            c.lastByteMs = nowMs;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void RawTcpPort::advance(Simulator& sim, std::int64_t nowMs) {
    for (Client& c : clients_) {
        // Each read restarts the wait: with bytes at 100 and 104 ms, the gap counts from 104.
        if (c.pending.empty() || nowMs - c.lastByteMs < kFrameGapMs)
            continue;
        const Bytes frame = std::move(c.pending);
        // A moved-from vector has no guaranteed content; clearing it makes sure the next frame
        // starts empty.
        c.pending.clear();
        send(c.fd, sim.answerOnOwnLine(frame, nowMs));
    }
}

std::optional<std::int64_t> RawTcpPort::nextWakeMs() const {
    std::optional<std::int64_t> wake;
    for (const Client& c : clients_) {
        // Takes the earliest gap end among clients with bytes waiting. Idle clients set no wake,
        // and with none waiting the result is empty.
        if (!c.pending.empty())
            wake = std::min(wake.value_or(c.lastByteMs + kFrameGapMs), c.lastByteMs + kFrameGapMs);
    }
    return wake;
}

} // namespace kt26::sim
