// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM, SIGINT and SIGHUP end a Qt program the way its own ending does (a window closed,
// a command finished), so ports are closed and their lock files removed: left behind in
// /run/lock, another user could not remove them.

#include <functional>

namespace kt26 {

// The handler only writes the signal's number to a pipe; the event loop reads it and calls
// `end` with it. Call once, with the QCoreApplication made; later calls change `end`.
// Does nothing where there are no such signals.
void EndOnSignals(std::function<void(int signal)> end);

} // namespace kt26
