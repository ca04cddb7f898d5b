// SPDX-License-Identifier: MIT
#pragma once
// The real main window on real time and the real serial backend, as the program builds it,
// with message boxes captured (a benchmark cannot press OK) and settings in memory.

#include "link/qtseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"

#include <QString>
#include <memory>

namespace kt26::bench {

class RealWindow {
public:
    explicit RealWindow(const QString& portsFolder);
    ~RealWindow();

    frmMain& window() { return *window_; }
    // Selects COM<port> and the rate in the port panel and presses "打开".
    bool openPort(int port, int rate);
    // The text of a line-edit control.
    QString text(const char* name) const;
    void click(const char* name);
    const CapturedMessages& messages() const { return messages_; }

private:
    RealClock time_;
    QtSerialLibrary serial_;
    MemorySettingsStore settings_;
    CapturedMessages messages_;
    std::unique_ptr<frmMain> window_;
};

} // namespace kt26::bench
