// SPDX-License-Identifier: MIT
#pragma once
// The splash window: the module's picture, the product line and the maker's link. It shows the
// main window at tick 15 of its 100 ms timer and closes itself at tick 20.

#include "app/modopenfile.h"
#include "app/startroutine.h"

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;

namespace kt26 {

class Clock;
class Timer;

class frmSplash final : public QWidget {
public:
    frmSplash(Clock& time, Module1::MainWindowFactory createMain,
              ModOpenFile::UrlOpener openUrl = ModOpenFile::systemOpener(),
              QWidget* parent = nullptr);
    ~frmSplash() override;

    static constexpr int kTimerInterval = 100;
    static constexpr std::int32_t kMainWindowTick = 15;
    static constexpr std::int32_t kCloseTick = 20;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Timer1_Timer();
    void labURL_Click();
    void labURL_MouseMove();
    void Frame1_MouseMove();

    void showMainWindow();
    void closeSplash();
    void placeCentred();
    void setURLText(const QString& text);

    Module1::MainWindowFactory createMain_;
    ModOpenFile::UrlOpener openUrl_;
    std::unique_ptr<Timer> Timer1;
    std::int32_t SplashTicks = 0;
    bool shownOnce_ = false;
    bool pressedOnPicture_ = false;
    bool pressedOnURL_ = false;
    QPixmap picture_;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* labURL = nullptr;
};

} // namespace kt26
