// SPDX-License-Identifier: MIT
#include "app/module1.h"

#include "app/frmsplash.h"

namespace kt26::Module1 {

// Raises the flag before showing the splash, because the splash starts its tick timer on
// activation only when it is set.
bool SplashTimerOn = false;

frmSplash* Main(TimeSource& time, MainWindowFactory createMain) {
    SplashTimerOn = true;
    auto* splash = new frmSplash(time, std::move(createMain));
    splash->show();
    return splash;
}

} // namespace kt26::Module1
