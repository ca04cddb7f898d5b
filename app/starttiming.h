// SPDX-License-Identifier: MIT
#pragma once
// With KT26_TIMING=1 in the environment, the program writes one line to standard error when
// each of its windows is first drawn, for the start-up benchmark to read from outside:
//   kt26-timing drawn <CLOCK_MONOTONIC ns> <class of the window's widget>
// Drawn is when Qt has handled the window's first expose event, which paints the window and
// flushes it to the platform. Nothing is installed without the variable.

class QApplication;

namespace kt26 {

void installStartTiming(QApplication& app);

} // namespace kt26
