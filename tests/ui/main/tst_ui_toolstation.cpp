// SPDX-License-Identifier: MIT
// The station the menu's tools send to, on virtual time over a fake client road: the byte the
// window's buttons put in their requests for the same 通迅地址 text, and never the broadcast
// address 0 unless the field says 0. A text the buttons refuse, the tools refuse too, before
// the window lends its line.

#include "testing/faketransport.h"
#include "testing/virtualclock.h"
#include "tests/ui/main/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/clientline.h"
#include "ui/tools/profiledialog.h"

#include <QAction>
#include <QTemporaryDir>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 3;
constexpr std::int64_t kToolEndUs = 10'000'000;
constexpr int kRefused = -1;

} // namespace

class ToolStationTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(kPort, {QStringLiteral("/dev/fake3"), {}});
        f->load();
        transports = 0;
        written.clear();
        auto road = std::make_unique<tools::ClientRoad>(
            [this](const QString&, const QString&,
                   const LineSettings&) -> std::unique_ptr<client::Transport> {
                ++transports;
                auto t = std::make_unique<FakeTransport>(f->time);
                t->onWrite = [this](const QByteArray& frame) { written << frame; };
                return t;
            },
            f->time);
        f->window->setClientRoad(std::move(road));
        f->openPort(kPort);
        QVERIFY(f->serial.isOpen(kPort));
    }
    void cleanup() { f.reset(); }

    void sentTo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("station"); // kRefused: the tools send nothing
        QTest::addColumn<int>("button");  // the buttons' station byte, kRefused for none

        QTest::newRow("1") << "1" << 0x01 << 0x01;
        QTest::newRow("1.5 rounds to even") << "1.5" << 0x02 << 0x02;
        QTest::newRow("2.5 rounds to even") << "2.5" << 0x02 << 0x02;
        QTest::newRow("300 cut to its low byte") << "300" << 0x2C << 0x2C;
        QTest::newRow("-1 cut to its low byte") << "-1" << 0xFF << 0xFF;
        QTest::newRow("0 says broadcast") << "0" << 0x00 << 0x00;
        QTest::newRow("0.00 says broadcast") << "0.00" << 0x00 << 0x00;
        QTest::newRow("256 cuts to 0") << "256" << kRefused << 0x00;
        QTest::newRow("0.4 rounds to 0") << "0.4" << kRefused << 0x00;
        QTest::newRow("empty") << "" << kRefused << kRefused;
        QTest::newRow("letters") << "abc" << kRefused << kRefused;
        QTest::newRow("a comma") << "1,5" << kRefused << kRefused;
    }
    // 全部读取 and 档案 (从模块保存…) beside the button 读取 under 实时温度.
    void sentTo() {
        QFETCH(QString, text);
        QFETCH(int, station);
        QFETCH(int, button);
        f->setText("Slaveaddr", text);

        const std::size_t before = f->serial.written(kPort).size();
        f->click("Command8");
        const auto frames = f->serial.written(kPort);
        QCOMPARE(frames.size() == before ? kRefused : int(frames[before].front()), button);
        const bool buttonRefused = !f->messages.shown.empty();
        f->messages.shown.clear();

        f->window->menu().readAll->trigger();
        f->time.advanceUntilUs([&] { return !written.isEmpty() || !f->window->clientOwnsPort(); },
                               kToolEndUs);
        checkTool("全部读取", station, buttonRefused);
        QVERIFY(f->time.advanceUntilUs([&] { return !f->window->clientOwnsPort(); }, kToolEndUs));
        QApplication::processEvents();
        written.clear(); // the rest of the read
        transports = 0;

        f->window->menu().profiles->trigger();
        auto* dialog = f->window->findChild<tools::ProfileDialog*>();
        QCOMPARE(dialog != nullptr, station != kRefused);
        if (dialog) {
            QTemporaryDir dir;
            dialog->setFileChooser([&](bool, const QString&) { return dir.filePath("p.json"); });
            dialog->saveFromModule();
            QVERIFY(f->time.advanceUntilUs([&] { return !written.isEmpty(); }, kToolEndUs));
            checkTool("档案", station, buttonRefused);
            dialog->reject();
            QApplication::processEvents();
        } else {
            checkTool("档案", station, buttonRefused);
        }
        QVERIFY(!f->window->clientOwnsPort());
        QVERIFY(f->serial.isOpen(kPort));
    }

private:
    // What one tool sent, or that it refused with the buttons' message or its own.
    void checkTool(const char* tool, int station, bool buttonRefused) {
        if (station == kRefused) {
            QVERIFY2(written.isEmpty(), tool);
            QCOMPARE(transports, 0);
            QCOMPARE(f->messages.shown.size(), std::size_t(1));
            const QString message = f->messages.shown.front().text;
            QVERIFY2(buttonRefused || message.contains(QStringLiteral("广播地址 0")),
                     qPrintable(message));
            QVERIFY(!f->window->clientOwnsPort());
            QVERIFY(f->serial.isOpen(kPort));
            f->messages.shown.clear();
            return;
        }
        QVERIFY2(!written.isEmpty(), tool);
        QCOMPARE(int(std::uint8_t(written.front().front())), station);
        QVERIFY(f->messages.shown.empty());
    }

    std::unique_ptr<WindowFixture> f;
    int transports = 0;
    QList<QByteArray> written;
};

QTEST_MAIN(ToolStationTest)
#include "tst_ui_toolstation.moc"
