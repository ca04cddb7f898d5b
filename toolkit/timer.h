// SPDX-License-Identifier: MIT
#pragma once
// A window timer: an enabled flag and an interval in milliseconds. While enabled with an
// interval above 0, Tick is raised once per interval on the window thread.

#include "toolkit/event.h"

namespace kt26 {

class Timer {
public:
    virtual ~Timer() = default;

    // Enabling a disabled timer starts a full interval; enabling an enabled one changes nothing.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // A new interval on a running timer starts a full interval of the new length.
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

    void restart() {
        setEnabled(false);
        setEnabled(true);
    }

    // Receivers run in the order they connected: the window's own handler connects first.
    Event<> Tick;
};

} // namespace kt26
