// SPDX-License-Identifier: MIT
#pragma once
// The menu bar above the window's client area: 文件, 模块, 视图, 帮助. Only the actions live
// here; the window wires them to its handlers.

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

namespace kt26 {

class MainMenu final : public QObject {
    Q_OBJECT

public:
    // The bar belongs to `window`; it takes the program's own menu font, not the window's.
    explicit MainMenu(QWidget& window);

    QMenuBar* bar() const { return bar_; }
    // Sets every text again in the language now installed.
    void retranslate();

    QAction* saveMonitor = nullptr;
    QAction* sessionLog = nullptr; // checkable
    QAction* exit = nullptr;
    QAction* readAll = nullptr;
    QAction* watch = nullptr;
    QAction* findModule = nullptr;
    QAction* profiles = nullptr;
    QAction* records = nullptr;
    QAction* showTime = nullptr;     // checkable, off at start
    QAction* showOutcomes = nullptr; // checkable: the 无应答 / 校验错误 lines
    // 回波抑制, for the chosen port: one of the three checked.
    QAction* echoOff = nullptr;
    QAction* echoOn = nullptr;
    QAction* echoAuto = nullptr;
    QAction* rs485 = nullptr;   // checkable: the driver's RS-485 mode at the port's next open
    QAction* chinese = nullptr; // the language group: one of the two checked
    QAction* english = nullptr;
    QAction* about = nullptr;
    QAction* commandLine = nullptr;

    // Everything that talks to the module through the client.
    QList<QAction*> moduleActions() const;

private:
    QAction* add(QMenu* menu, const char* name, bool checkable = false);

    QMenuBar* bar_ = nullptr;
    QMenu* file_ = nullptr;
    QMenu* module_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* language_ = nullptr;
    QMenu* echo_ = nullptr;
    QActionGroup* echoes_ = nullptr;
    QMenu* help_ = nullptr;
    QActionGroup* languages_ = nullptr;
};

} // namespace kt26
