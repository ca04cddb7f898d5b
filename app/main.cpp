// SPDX-License-Identifier: MIT
// kt26tool: the splash, then the main window; the program ends when its last window closes.

#include "app/artwork.h"
#include "app/frmsplash.h"
#include "app/startroutine.h"
#include "app/starttiming.h"
#include "link/qtseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/main/language.h"
#include "ui/main/widgetmessages.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kt26::installStartTiming(app);
    QApplication::setApplicationName(QStringLiteral("kt26tool"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kt26tool"));
    QApplication::setWindowIcon(kt26::appIcon());
    kt26::Module1::CloseOnSignals();

    kt26::RealClock time;
    kt26::QtSerialLibrary serial;
    kt26::QtSettingsStore settings(QStringLiteral("kt26tool"));
    kt26::WidgetMessageService messages;
    kt26::ApplyStoredLanguage(settings); // before the first window takes its texts

    QPointer<kt26::frmMain> mainWindow;
    auto createMain = [&]() -> QWidget* {
        mainWindow = new kt26::frmMain(time, serial, settings, messages);
        mainWindow->setShowOutcomes(true);
        mainWindow->setAttribute(Qt::WA_DeleteOnClose); // closing it unloads it
        messages.setParent(mainWindow);
        mainWindow->show(); // runs its Load
        return mainWindow;
    };
    QPointer<kt26::frmSplash> splash = kt26::Module1::Main(time, createMain);

    const int status = QApplication::exec();
    // Windows still there at the end go before the port, settings and clock they use.
    delete mainWindow;
    delete splash;
    return status;
}
