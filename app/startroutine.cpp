// SPDX-License-Identifier: MIT
#include "app/startroutine.h"

#include "app/frmsplash.h"
#include "toolkit/endsignals.h"

#include <QApplication>

namespace kt26::Module1 {

// Raises the flag before the splash is shown, since its first activation starts the tick timer by
// it, and turns end signals into closing all windows, then quitting.
bool SplashTimerOn = false;

frmSplash* Main(Clock& time, MainWindowFactory createMain) {
    SplashTimerOn = true;
    auto* splash = new frmSplash(time, std::move(createMain));
    splash->show();
    return splash;
}

void CloseOnSignals() {
    EndOnSignals([](int) {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}

} // namespace kt26::Module1
