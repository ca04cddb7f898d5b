// SPDX-License-Identifier: MIT
#include "toolkit/endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <csignal>
#include <windows.h>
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

// A signal that comes while events are handled before the event loop runs (the first
// window shown) waits in the pipe for it: quit() then is forgotten once exec() starts, and
// the program stayed up with no window. The notifier fires again once the loop runs.
void Deliver() {
    if (QThread::currentThread()->loopLevel() == 0) {
        return;
    }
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

#elif defined(Q_OS_WIN)

namespace {

// Windows ends the process once the handler of a closed console, a log-off or a shut-down
// returns, and after some 5 s in any case: the handler waits that long for the event loop.
constexpr DWORD kCloseGraceMs = 4500;

std::function<void(int)> gEnd; // used on the event loop's thread only
bool gInstalled = false;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    int signal = SIGINT;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return FALSE;
    }
    QMetaObject::invokeMethod(
        app,
        [signal] {
            if (gEnd) {
                gEnd(signal);
            }
        },
        Qt::QueuedConnection);
    if (signal == SIGTERM) {
        ::Sleep(kCloseGraceMs); // the program's own ending ends the process before this
    }
    return TRUE;
}

} // namespace

// Ctrl+C, Ctrl+Break and a closed console end the program as SIGINT and SIGTERM do elsewhere.
void EndOnSignals(std::function<void(int signal)> end) {
    gEnd = std::move(end);
    if (!gInstalled) {
        gInstalled = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    }
}

#else

void EndOnSignals(std::function<void(int signal)> end) {
    Q_UNUSED(end);
}

#endif

} // namespace kt26
