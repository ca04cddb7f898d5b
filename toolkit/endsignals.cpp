// SPDX-License-Identifier: MIT
#include "toolkit/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kt26 {

#ifdef Q_OS_UNIX

namespace {

int gPipe[2] = {-1, -1}; // written by the handler, read on the event loop
std::function<void(int)> gEnd;

void OnSignal(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[0], &byte, 1); // async-signal-safe
}

void Deliver() {
    unsigned char byte = 0;
    while (::read(gPipe[1], &byte, 1) == 1) {
        if (gEnd) {
            gEnd(byte);
        }
    }
}

} // namespace

void EndOnSignals(std::function<void(int signal)> end) {
    gEnd = std::move(end);
    if (gPipe[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gPipe) != 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(gPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { Deliver(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(s, &sa, nullptr);
    }
}

#else

void EndOnSignals(std::function<void(int signal)> end) {
    Q_UNUSED(end);
}

#endif

} // namespace kt26
