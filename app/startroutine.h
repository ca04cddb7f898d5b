// SPDX-License-Identifier: MIT
#pragma once
// The start routine: shows the splash, which shows the main window after 1.5 s.

#include <QWidget>
#include <functional>

namespace kt26 {

class Clock;
class frmSplash;

namespace Module1 {

// True from Main until the splash has shown the main window.
extern bool SplashTimerOn;

// Makes and shows the main window; called once, by the splash.
using MainWindowFactory = std::function<QWidget*()>;

// Shows the splash window (not modal). It deletes itself when it closes; the returned
// pointer is for the caller to watch, not to own.
frmSplash* Main(Clock& time, MainWindowFactory createMain);

// SIGTERM, SIGINT and SIGHUP close every window, as the operator closing them would (the main
// window's Unload closes the port), and end the program.
void CloseOnSignals();

} // namespace Module1
} // namespace kt26
