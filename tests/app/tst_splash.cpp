// SPDX-License-Identifier: MIT
// The splash window in virtual time: when it shows the main window, when it goes, when the
// program ends, and its link.

#include "app/artwork.h"
#include "app/frmsplash.h"
#include "app/startroutine.h"
#include "testing/virtualclock.h"
#include "ui/main/texts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>

using namespace kt26;

namespace {

constexpr int kTickMs = frmSplash::kTimerInterval;
const QPoint kOnPicture(400, 300);

} // namespace

class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void withoutInteractionShowsMainAt15AndClosesAt20();
    void clickBeforeTick15EndsTheProgram();
    void clickAfterTick15ClosesOnlyTheSplash();
    void activationBetween15And20StillClosesAt20();
    void closingTheMainWindowEndsTheProgramWhileTheSplashIsUp();
    void countWaitsWhileTheMainWindowLoads();
    void looksAsDrawn();
    void linkColourFollowsThePointer();
    void linkClickOpensTheMakersAddress();

private:
    // Starts the program as Main does, with a plain window standing in for the main window.
    void start();
    // Runs `script` in the application's own event loop, where the last window closing ends
    // the program as it does in the program.
    void runProgram(const std::function<void()>& script);
    void advanceTicks(int ticks) { time_->advanceMs(std::int64_t(ticks) * kTickMs); }
    int programEnds() const { return int(ended_ ? ended_->count() : -1); }
    QGroupBox* frame() const { return splash_->findChild<QGroupBox*>(QStringLiteral("Frame1")); }
    QLabel* label(const char* name) const {
        return splash_->findChild<QLabel*>(QString::fromLatin1(name));
    }

    std::unique_ptr<testing::VirtualClock> time_;
    std::unique_ptr<QSignalSpy> ended_;
    std::function<void()> duringLoad_; // what the main window's Load does besides showing
    QPointer<frmSplash> splash_;
    QPointer<QWidget> main_;
    int mainWindowsMade_ = 0;
};

void TestSplash::start() {
    time_ = std::make_unique<testing::VirtualClock>();
    mainWindowsMade_ = 0;
    splash_ = Module1::Main(*time_, [this]() -> QWidget* {
        ++mainWindowsMade_;
        main_ = new QWidget;
        main_->setAttribute(Qt::WA_DeleteOnClose);
        main_->resize(300, 200);
        main_->show();
        if (duringLoad_) {
            duringLoad_();
        }
        return main_;
    });
    QVERIFY(splash_);
    QVERIFY(Module1::SplashTimerOn);
}

void TestSplash::runProgram(const std::function<void()>& script) {
    ended_ = std::make_unique<QSignalSpy>(qApp, &QGuiApplication::lastWindowClosed);
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        ran = true;
        script(); // a failed check returns from the script; the loop still ends
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    QCoreApplication::processEvents(); // an end the script asked for, so the next run is clean
    QVERIFY(ran);
}

void TestSplash::cleanup() {
    delete splash_;
    delete main_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ended_.reset();
    time_.reset();
    duringLoad_ = nullptr;
}

void TestSplash::withoutInteractionShowsMainAt15AndClosesAt20() {
    start();
    runProgram([&] {
        QVERIFY(splash_->isVisible());
        time_->advanceMs(15 * kTickMs - 1);
        QCOMPARE(mainWindowsMade_, 0);
        time_->advanceMs(1);
        QCOMPARE(mainWindowsMade_, 1);
        QVERIFY(main_ && main_->isVisible());
        QVERIFY(!Module1::SplashTimerOn);
        QVERIFY(splash_->isVisible());
        time_->advanceMs(5 * kTickMs - 1);
        QVERIFY(splash_->isVisible());
        time_->advanceMs(1);
        QVERIFY(!splash_ || !splash_->isVisible());
        QCOMPARE(programEnds(), 0); // the main window carries on
        advanceTicks(50);
        QCOMPARE(mainWindowsMade_, 1);
        main_->close();
        QCOMPARE(programEnds(), 1);
    });
}

void TestSplash::clickBeforeTick15EndsTheProgram() {
    start();
    runProgram([&] {
        advanceTicks(14);
        QTest::mouseClick(splash_, Qt::LeftButton, {}, kOnPicture);
        QVERIFY(!splash_ || !splash_->isVisible());
        QCOMPARE(programEnds(), 1);
        advanceTicks(50);
        QCOMPARE(mainWindowsMade_, 0);
    });
}

void TestSplash::clickAfterTick15ClosesOnlyTheSplash() {
    start();
    runProgram([&] {
        advanceTicks(17);
        QTest::mouseClick(splash_, Qt::LeftButton, {}, kOnPicture);
        QVERIFY(!splash_ || !splash_->isVisible());
        QCOMPARE(programEnds(), 0);
        advanceTicks(50);
        QCOMPARE(mainWindowsMade_, 1);
        QVERIFY(main_ && main_->isVisible());
        main_->close();
        QCOMPARE(programEnds(), 1);
    });
}

// The mend: a splash activated again once the main window is up (here by a click on its
// frame, which is not a click on the splash) used to stop its timer and stay for good.
void TestSplash::activationBetween15And20StillClosesAt20() {
    start();
    runProgram([&] {
        advanceTicks(17);
        QTest::mouseClick(frame(), Qt::LeftButton, {}, QPoint(20, 8));
        QVERIFY(splash_->isVisible()); // the frame's click is its own
        splash_->activateWindow();
        QCoreApplication::processEvents();
        QVERIFY(splash_->isActiveWindow());
        time_->advanceMs(3 * kTickMs - 1);
        QVERIFY(splash_->isVisible());
        time_->advanceMs(1);
        QVERIFY(!splash_ || !splash_->isVisible());
        main_->close();
        QCOMPARE(programEnds(), 1);
    });
}

void TestSplash::closingTheMainWindowEndsTheProgramWhileTheSplashIsUp() {
    start();
    runProgram([&] {
        advanceTicks(16);
        main_->close();
        QCOMPARE(programEnds(), 1);
        QVERIFY(splash_->isVisible());
        advanceTicks(4);
        QVERIFY(!splash_ || !splash_->isVisible());
    });
}

// The main window's Load may show a message box: time passes in its loop, and the splash must
// not close (and go) under the tick that is showing the main window.
void TestSplash::countWaitsWhileTheMainWindowLoads() {
    duringLoad_ = [this] { time_->advanceMs(3000); };
    start();
    runProgram([&] {
        advanceTicks(15);
        QCOMPARE(mainWindowsMade_, 1);
        QVERIFY(splash_->isVisible());
        time_->advanceMs(5 * kTickMs - 1);
        QVERIFY(splash_->isVisible());
        time_->advanceMs(1);
        QVERIFY(!splash_ || !splash_->isVisible());
        QCOMPARE(mainWindowsMade_, 1);
    });
}

void TestSplash::looksAsDrawn() {
    start();
    QCOMPARE(splash_->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(splash_->size(), QSize(801, 712)); // 12015 x 10680 twips
    QVERIFY(splash_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash_->windowType(), Qt::SplashScreen); // no task-bar entry
    const QRect screen = splash_->screen()->availableGeometry();
    QVERIFY((splash_->frameGeometry().center() - screen.center()).manhattanLength() <= 1);

    QCOMPARE(frame()->title(), QStringLiteral("版权信息"));
    QCOMPARE(frame()->geometry(), QRect(0, 642, 802, 67));

    QLabel* line = label("Label1");
    QCOMPARE(line->text(), QStringLiteral("KT26 温度变送模块调试软件 Quorvane V1.0"));
    QCOMPARE(line->geometry(), QRect(9, 18, 484, 19));
    QCOMPARE(line->font().families().value(0), QStringLiteral("SimSun"));
    QCOMPARE(line->font().pointSize(), 9);
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());

    QLabel* link = label("labURL");
    QCOMPARE(link->text(), QString::fromUtf8(kMakerAddress));
    QVERIFY(link->alignment().testFlag(Qt::AlignRight));
    QCOMPARE(link->geometry().right(), 346 + 144 - 1); // placed at 5190 + 2160 twips
    QVERIFY(link->fontMetrics().horizontalAdvance(link->text()) <= link->width());
    QVERIFY(link->height() >= link->fontMetrics().height());
    QVERIFY(frame()->rect().contains(link->geometry()));

    const QImage picture = splashPicture().toImage();
    QCOMPARE(picture.size(), QSize(800, 641));
    const QColor plate = picture.pixelColor(170, 300); // the module's blue label plate
    QVERIFY2(plate.blue() > plate.red() + 30, qPrintable(plate.name()));
    const QColor wall = picture.pixelColor(700, 100);
    QVERIFY2(wall.lightness() > 200, qPrintable(wall.name()));
    QVERIFY(!appIcon().pixmap(256).isNull());
    QVERIFY(!appIcon().pixmap(16).isNull());
}

void TestSplash::linkColourFollowsThePointer() {
    start();
    QVERIFY(QTest::qWaitForWindowExposed(splash_));
    QLabel* link = label("labURL");
    auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    const QPoint onLink = link->mapTo(splash_, link->rect().center());
    const QPoint onFrame = frame()->mapTo(splash_.data(), QPoint(700, 40));
    // Through the window, which hands the move to the control under the pointer.
    QWindow* window = splash_->windowHandle();
    QCOMPARE(colour(), QColor(Qt::black));

    QTest::mouseMove(window, onLink);
    QCOMPARE(colour(), QColor(Qt::blue));
    QTest::mouseMove(window, onFrame);
    QCOMPARE(colour(), QColor(Qt::black));
    QTest::mouseMove(window, onLink);
    QCOMPARE(colour(), QColor(Qt::blue));
    QTest::mouseMove(window, kOnPicture); // the picture has no say
    QCOMPARE(colour(), QColor(Qt::blue));
}

void TestSplash::linkClickOpensTheMakersAddress() {
    testing::VirtualClock time;
    std::vector<QUrl> opened;
    splash_ = new frmSplash(
        time, [] { return static_cast<QWidget*>(nullptr); },
        [&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    splash_->show();
    QLabel* link = label("labURL");
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened.front(), QUrl(QString::fromUtf8(kMakerAddress)));
    QVERIFY(splash_->isVisible()); // the link's click is its own
    QTest::mouseClick(link, Qt::RightButton, {}, link->rect().center());
    QCOMPARE(opened.size(), std::size_t(1));
    delete splash_; // before its clock
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
