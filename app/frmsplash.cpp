// SPDX-License-Identifier: MIT
#include "app/frmsplash.h"

#include "app/artwork.h"
#include "app/splashtexts.h"
#include "toolkit/clock.h"
#include "ui/main/layout.h"
#include "ui/main/texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace kt26 {

namespace {

constexpr double kSplashPointSize = 9;

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

bool isLeftClick(QEvent* e, const QWidget* on) {
    const auto* mouse = static_cast<QMouseEvent*>(e);
    return mouse->button() == Qt::LeftButton && on->rect().contains(mouse->position().toPoint());
}

} // namespace

frmSplash::frmSplash(Clock& time, Module1::MainWindowFactory createMain,
                     ModOpenFile::UrlOpener openUrl, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      createMain_(std::move(createMain)), openUrl_(std::move(openUrl)), Timer1(time.createTimer()),
      picture_(splashPicture()) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A splash screen does not keep the program running by itself in Qt; this one does until
    // it has shown the main window, so a click before that ends the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowTitle(QString::fromLatin1(kSplashCaption));
    setFixedSize(px(12015), px(10680));
    setFont(WindowFont(kSplashPointSize));

    Timer1->setEnabled(false);
    Timer1->setInterval(kTimerInterval);
    Timer1->Tick.connect([this] { Timer1_Timer(); });

    buildControls();
    Form_Load();
}

frmSplash::~frmSplash() = default;

void frmSplash::buildControls() {
    Frame1 = new QGroupBox(SplashText(kSplashFrameTitle), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(0, px(9630), px(12030), px(1005));
    Frame1->setMouseTracking(true);
    // Clicks on the frame are not clicks on the splash itself.
    Frame1->setAttribute(Qt::WA_NoMousePropagation);
    Frame1->installEventFilter(this);

    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(135), px(270), px(7260), px(285));

    labURL = new QLabel(Frame1);
    labURL->setObjectName(QStringLiteral("labURL"));
    labURL->setGeometry(px(5190), px(540), px(2160), px(180));
    labURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labURL->setMouseTracking(true);
    labURL->setCursor(Qt::PointingHandCursor);
    labURL->installEventFilter(this);
    setTextColour(labURL, Qt::black);
    setURLText(QString::fromUtf8(kMakerAddress));
}

void frmSplash::Form_Load() {
    Label1->setText(SplashText(kProductLine) + QLatin1Char(' ') +
                    QString::fromLatin1(kProductVersion));
}

// The right edge stays where it was placed, so the right-aligned link grows to the left.
void frmSplash::setURLText(const QString& text) {
    const int right = labURL->geometry().right();
    labURL->setText(text);
    labURL->adjustSize();
    labURL->move(right - labURL->width() + 1, labURL->y());
}

void frmSplash::Form_Activate() {
    // Mend: this only ever switches the timer on. Switching it off when SplashTimerOn is false
    // would strand a splash activated between tick 15 and tick 20 (a click on the frame or the
    // link) on screen for good, keeping the program alive after the main window has closed.
    if (Module1::SplashTimerOn) {
        Timer1->setEnabled(true);
    }
}

void frmSplash::Timer1_Timer() {
    ++SplashTicks;
    if (SplashTicks == kMainWindowTick) {
        showMainWindow();
    } else if (SplashTicks == kCloseTick) {
        Timer1->setEnabled(false);
        SplashTicks = 0;
        closeSplash();
    }
}

void frmSplash::showMainWindow() {
    Module1::SplashTimerOn = false;
    // From now on the main window keeps the program running: closing it ends the program even
    // while the splash is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The main window's Load may show a message box, whose event loop would run the ticks up to
    // the close (and delete this window under its own timer). The count waits for Load.
    Timer1->setEnabled(false);
    QPointer<frmSplash> self(this);
    createMain_();
    if (self) {
        Timer1->setEnabled(true);
    }
}

void frmSplash::Form_Click() {
    Timer1->setEnabled(false);
    closeSplash();
}

void frmSplash::closeSplash() {
    close(); // and deleted, as it is marked to be
}

void frmSplash::labURL_Click() {
    ModOpenFile::OpenDocument(labURL->text(), {}, 4, openUrl_);
}

void frmSplash::labURL_MouseMove() {
    setTextColour(labURL, Qt::blue);
}

void frmSplash::Frame1_MouseMove() {
    setTextColour(labURL, Qt::black);
}

// ---- window events ---------------------------------------------------------------------------

bool frmSplash::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        Form_Activate();
    }
    return QWidget::event(e);
}

void frmSplash::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        placeCentred();
        // A desktop may never give a splash screen the focus; its first show counts as its
        // activation, as it does for any window.
        Form_Activate();
    }
}

void frmSplash::placeCentred() {
    if (const QScreen* s = screen()) {
        move(s->availableGeometry().center() - rect().center());
    }
}

void frmSplash::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    QPainter(this).drawPixmap(0, 0, picture_);
}

// A click is a press and a release of the left button on the splash's own area.
void frmSplash::mousePressEvent(QMouseEvent* e) {
    pressedOnPicture_ = e->button() == Qt::LeftButton;
}

void frmSplash::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressedOnPicture_ && isLeftClick(e, this);
    pressedOnPicture_ = false;
    if (click) {
        Form_Click();
    }
}

bool frmSplash::eventFilter(QObject* watched, QEvent* e) {
    if (watched == labURL) {
        switch (e->type()) {
        case QEvent::MouseMove:
            labURL_MouseMove();
            e->accept(); // kept from the frame beneath, which would turn the link black again
            return true;
        case QEvent::MouseButtonPress:
            pressedOnURL_ = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonRelease:
            if (std::exchange(pressedOnURL_, false) && isLeftClick(e, labURL)) {
                labURL_Click();
            }
            break;
        default:
            break;
        }
    } else if (watched == Frame1 && e->type() == QEvent::MouseMove) {
        Frame1_MouseMove();
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace kt26
