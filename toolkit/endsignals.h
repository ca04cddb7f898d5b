// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM, SIGINT and SIGHUP end a Qt program the way its own ending does (a window closed,
// a command finished), so ports are closed and their lock files removed: left behind in
// /run/lock, another user could not remove them.

#include <functional>

namespace kt26 {

// The handler only writes the signal's number to a pipe; the event loop reads it and calls
// `end` with it. Call once, with the QCoreApplication made; later calls change `end`.
// On Windows Ctrl+C and Ctrl+Break come as SIGINT, a closed console, log-off and shut-down as
// SIGTERM (SetConsoleCtrlHandler). Does nothing elsewhere without such signals.
void EndOnSignals(std::function<void(int signal)> end);

} // namespace kt26
