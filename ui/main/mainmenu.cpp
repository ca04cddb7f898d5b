// SPDX-License-Identifier: MIT
#include "ui/main/mainmenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace kt26 {

// Builds the whole menu bar once, with empty texts, and then has retranslate() fill in the words,
// so the first language and every later one take the same path. Actions are made through add(),
// which gives each its object name and its checkable flag. Two action groups keep one language and
// one echo setting checked at a time. Nothing is connected here: the owner of the object connects
// the public actions, and calls retranslate() again after a change of language.
MainMenu::MainMenu(QWidget& window) : QObject(&window), bar_(new QMenuBar(&window)) {
    bar_->setObjectName(QStringLiteral("menuBar"));
    // The window's 14.25 pt is for its controls; a menu looks like every other program's.
    bar_->setFont(QApplication::font("QMenuBar"));
    file_ = bar_->addMenu(QString());
    saveMonitor = add(file_, "saveMonitor");
    sessionLog = add(file_, "sessionLog", true);
    file_->addSeparator();
    exit = add(file_, "exit");
    // On macOS the role moves the action to the application menu, whatever its text says. Without
    // it Qt would guess from the text, which changes with the language.
    exit->setMenuRole(QAction::QuitRole);

    module_ = bar_->addMenu(QString());
    readAll = add(module_, "readAll");
    watch = add(module_, "watch");
    module_->addSeparator();
    findModule = add(module_, "findModule");
    profiles = add(module_, "profiles");
    records = add(module_, "records");

    view_ = bar_->addMenu(QString());
    showTime = add(view_, "showTime", true);
    showOutcomes = add(view_, "showOutcomes", true);
    language_ = view_->addMenu(QString());
    // An action group is exclusive by default, so checking one language unchecks the other.
    languages_ = new QActionGroup(this);
    chinese = add(language_, "chinese", true);
    english = add(language_, "english", true);
    languages_->addAction(chinese);
    languages_->addAction(english);
    // Only the tick at the start. It does not follow the installed language by itself.
    chinese->setChecked(true);
    // The adapter on the chosen port.
    view_->addSeparator();
    echo_ = view_->addMenu(QString());
    echo_->setObjectName(QStringLiteral("echoMenu"));
    echoes_ = new QActionGroup(this);
    echoOff = add(echo_, "echoOff", true);
    echoOn = add(echo_, "echoOn", true);
    echoAuto = add(echo_, "echoAuto", true);
    for (QAction* a : {echoOff, echoOn, echoAuto}) {
        echoes_->addAction(a);
    }
    // Checked after the three have joined the group, so that it begins with one choice set.
    echoOff->setChecked(true);
    // Stands outside the echo group, so it is switched independently of those three.
    rs485 = add(view_, "rs485", true);

    help_ = bar_->addMenu(QString());
    commandLine = add(help_, "commandLine");
    help_->addSeparator();
    about = add(help_, "about");
    about->setMenuRole(QAction::AboutRole);
    // Must come last, as it uses every menu and action pointer set above.
    retranslate();
}

// The menu owns the new action. The text stays empty until retranslate(), so an action added here
// needs a line there too.
QAction* MainMenu::add(QMenu* menu, const char* name, bool checkable) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    return action;
}

// Kept by hand: a new action in the module menu has to be added to this list as well.
QList<QAction*> MainMenu::moduleActions() const {
    return {readAll, watch, findModule, profiles, records};
}

// Changes titles and texts only, so ticks, enabled states and connections survive a change of
// language. The translator must already be installed or removed, because tr() looks the words up
// at the moment of the call.
void MainMenu::retranslate() {
    file_->setTitle(tr("文件"));
    saveMonitor->setText(tr("保存监视记录…"));
    sessionLog->setText(tr("会话日志"));
    exit->setText(tr("退出"));
    module_->setTitle(tr("模块"));
    readAll->setText(tr("全部读取"));
    watch->setText(tr("连续读取…"));
    findModule->setText(tr("查找模块…"));
    profiles->setText(tr("档案…"));
    records->setText(tr("调试记录…"));
    view_->setTitle(tr("视图"));
    showTime->setText(tr("显示时间"));
    showOutcomes->setText(tr("显示通信结果"));
    echo_->setTitle(tr("回波抑制"));
    echoOff->setText(tr("关"));
    echoOn->setText(tr("开"));
    echoAuto->setText(tr("自动检测"));
    rs485->setText(tr("RS-485 方向控制 (RTS)"));
    // Both names stand in the menu's title, so a reader of either finds it.
    language_->setTitle(tr("语言 / Language"));
    // The languages by their own names, in either language.
    chinese->setText(tr("中文"));
    english->setText(QStringLiteral("English"));
    help_->setTitle(tr("帮助"));
    commandLine->setText(tr("命令行工具"));
    about->setText(tr("关于"));
}

} // namespace kt26
