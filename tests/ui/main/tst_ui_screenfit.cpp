// SPDX-License-Identifier: MIT
// The window on a laptop's 1366 x 768 screen: whole at 100 %, and at 150 % (910 x 512 in
// the window's own pixels) a scrolling client area in which every control can be reached.
// CTest runs this program once per scale; KT26_EXPECT says which the scale is.

#include "tests/ui/main/windowfixture.h"
#include "ui/main/screenfit.h"

#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace kt26;
using namespace kt26::testing;

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fittedSize_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("expected");
        // The window is 700 x 659 whole; a scroll bar is 15 wide.
        QTest::newRow("roomy") << QSize(1366, 740) << QSize(700, 659);
        QTest::newRow("exactly") << QSize(700, 659) << QSize(700, 659);
        QTest::newRow("150% laptop") << QSize(910, 484) << QSize(715, 484);
        QTest::newRow("narrow") << QSize(600, 900) << QSize(600, 674);
        // The vertical bar takes the last 15 px of width, so it scrolls across too.
        QTest::newRow("only just wide") << QSize(705, 500) << QSize(705, 500);
        QTest::newRow("tiny") << QSize(320, 240) << QSize(320, 240);
    }
    void fittedSize() {
        QFETCH(QSize, room);
        QFETCH(QSize, expected);
        QCOMPARE(FittedSize(QSize(700, 659), room, 15), expected);
    }

    void init() {
        fixture = std::make_unique<WindowFixture>();
        fixture->serial.addPort(1);
        fixture->load();
        QVERIFY(QTest::qWaitForWindowExposed(fixture->window.get()));
    }
    void cleanup() { fixture.reset(); }

    void thisScale() {
        const QByteArray expect = qgetenv("KT26_EXPECT");
        QVERIFY2(expect == "whole" || expect == "scroll", "KT26_EXPECT is whole or scroll");
        frmMain& w = *fixture->window;
        const QSize whole(700, 638 + menuBar()->height());
        const QRect area = w.screen()->availableGeometry();
        QCOMPARE(whole.height() + frameHeight() <= area.height(), expect == "whole");
        // The client area and its controls are what they are at any scale.
        QCOMPARE(w.clientArea()->size(), QSize(700, 638));
        QCOMPARE(fixture->c("txtMonitor")->geometry(), QRect(16, 520, 670, 107));
        QVERIFY(area.contains(w.frameGeometry()));
        if (expect == "whole") {
            QCOMPARE(w.size(), whole);
            QVERIFY(!scroll()->verticalScrollBar()->isVisible());
            QVERIFY(!scroll()->horizontalScrollBar()->isVisible());
            QCOMPARE(w.clientArea()->mapTo(&w, QPoint(0, 0)), QPoint(0, menuBar()->height()));
        } else {
            QVERIFY(w.height() < whole.height());
            QVERIFY(scroll()->verticalScrollBar()->isVisible());
            // The vertical bar was given its own width, so nothing scrolls across.
            QCOMPARE(w.width(), 700 + scroll()->verticalScrollBar()->width());
            QVERIFY(!scroll()->horizontalScrollBar()->isVisible());
        }
    }

    // Every visible control can be scrolled into view whole, the monitor at the bottom too.
    void everyControlReachable() {
        frmMain& w = *fixture->window;
        int reached = 0;
        for (QWidget* c : w.clientArea()->findChildren<QWidget*>()) {
            if (c->objectName().isEmpty() || !c->isVisibleTo(w.clientArea())) {
                continue;
            }
            // Scrolled as far as the bars go towards the control's top left.
            const QPoint inClient = c->mapTo(w.clientArea(), QPoint(0, 0));
            scroll()->horizontalScrollBar()->setValue(inClient.x());
            scroll()->verticalScrollBar()->setValue(inClient.y());
            const QRect onViewport(c->mapTo(scroll()->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(scroll()->viewport()->rect().contains(onViewport),
                     qPrintable(c->objectName()));
            ++reached;
        }
        QVERIFY(reached > 60);
    }

    // Tab to a control out of view scrolls it in, as the keyboard reaches every control.
    void focusScrollsIntoView() {
        frmMain& w = *fixture->window;
        scroll()->verticalScrollBar()->setValue(scroll()->verticalScrollBar()->maximum());
        QWidget* top = fixture->c("cmdOpenPort");
        top->setFocus(Qt::TabFocusReason);
        QWidget* bottom = fixture->c("txtMonitor");
        bottom->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect onViewport(bottom->mapTo(scroll()->viewport(), QPoint(0, 0)), bottom->size());
        QVERIFY(scroll()->viewport()->rect().contains(onViewport));
        QVERIFY(w.isVisible());
    }

private:
    QScrollArea* scroll() const {
        return fixture->window->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    }
    QMenuBar* menuBar() const { return fixture->window->findChild<QMenuBar*>(); }
    int frameHeight() const {
        return fixture->window->frameGeometry().height() - fixture->window->height();
    }

    std::unique_ptr<WindowFixture> fixture;
};

QTEST_MAIN(ScreenFitTest)
#include "tst_ui_screenfit.moc"
