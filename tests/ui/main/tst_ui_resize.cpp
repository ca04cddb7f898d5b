// SPDX-License-Identifier: MIT
// The window on a 1366 x 768 screen: at its own size every control is where the layout puts
// it; made larger, the monitor takes the room across and down and nothing else moves or grows;
// it does not shrink below its own size.

#include "tests/ui/main/windowfixture.h"
#include "ui/main/layout.h"

#include <QMenuBar>
#include <QScreen>

using namespace kt26;
using namespace kt26::testing;

namespace {

QRect specified(const ControlRow& row) {
    return {px(row.left), px(row.top), px(row.width), px(row.height)};
}

} // namespace

class ResizeTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->load();
        QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));
        own = QSize(700, 638 + f->window->findChild<QMenuBar*>()->height());
    }
    void cleanup() { f.reset(); }

    void atItsOwnSize() {
        QCOMPARE(f->window->size(), own);
        QCOMPARE(f->window->clientArea()->size(), QSize(700, 638));
        for (const ControlRow& row : LayoutTable()) {
            if (row.kind != ControlKind::Timer) {
                QCOMPARE(f->c(row.name)->geometry(), specified(row));
            }
        }
    }

    void grown_data() {
        QTest::addColumn<QSize>("more");
        QTest::newRow("across and down") << QSize(300, 100);
        QTest::newRow("one pixel across") << QSize(1, 0);
        QTest::newRow("down only") << QSize(0, 90);
    }
    void grown() {
        QFETCH(QSize, more);
        f->window->resize(own + more);
        QTRY_COMPARE(f->window->clientArea()->size(), QSize(700, 638) + more);
        for (const ControlRow& row : LayoutTable()) {
            if (row.kind == ControlKind::Timer) {
                continue;
            }
            QRect expected = specified(row);
            if (std::string_view(row.name) == "txtMonitor") {
                expected.setSize(expected.size() + more);
            }
            QCOMPARE(f->c(row.name)->geometry(), expected);
        }
        // Back to its own size, the monitor is too.
        f->window->resize(own);
        QTRY_COMPARE(f->c("txtMonitor")->size(), QSize(670, 107));
    }

    void notBelowItsOwnSize() {
        f->window->resize(400, 300);
        QApplication::processEvents();
        QCOMPARE(f->window->size(), own);
        QCOMPARE(f->c("txtMonitor")->size(), QSize(670, 107));
    }

private:
    std::unique_ptr<WindowFixture> f;
    QSize own;
};

QTEST_MAIN(ResizeTest)
#include "tst_ui_resize.moc"
