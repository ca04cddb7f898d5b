// SPDX-License-Identifier: MIT
// Every outcome in the monitor: a request that gets no reply in its wait, bytes that fail
// their CRC, beside the sent and received lines and never instead of them; on virtual time.

#include "tests/ui/main/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/main/outcomes.h"

#include <QAction>
#include <QRegularExpression>

using namespace kt26;
using namespace kt26::testing;

namespace {

const QString kRequest = QStringLiteral("01 03 00 0A 00 01 A4 08");
const QString kReply = QStringLiteral("01 03 02 00 FD 79 C5");

} // namespace

class OutcomesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->load();
        f->window->setShowOutcomes(true);
        f->setText("Slaveaddr", "1");
    }
    void cleanup() { f.reset(); }

    // The wait: both frames on the wire at 11 bits a character, 150 ms for the announcement,
    // 300 ms of the reply timer and 500 ms of margin.
    void waitByRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("300") << 300 << 294 + 330 + 950;
        QTest::newRow("9600") << 9600 << 10 + 11 + 950;
        QTest::newRow("115200") << 115200 << 1 + 1 + 950;
    }
    void waitByRate() {
        QFETCH(int, rate);
        QTEST(NoReplyWaitMs(rate, 8), "waitMs");
    }

    // Silence: the line comes when the wait has run out, not a millisecond before, and names
    // the settings to check; the field stays as the command left it.
    void noReply_data() {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("parityIndex");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("line");
        QTest::newRow("defaults: 300 bit/s, station 0")
            << 0 << 0 << "0"
            << "00 03 00 0A 00 01 A5 D9"
            << "无应答 (已等待 1574 ms): 请检查波特率 (300)、校验 (None) 和站地址 (0) "
               "是否与模块一致";
        QTest::newRow("9600 even, station 7") << 5 << 2 << "7"
                                              << "07 03 00 0A 00 01 A4 6E"
                                              << "无应答 (已等待 971 ms): 请检查波特率 "
                                                 "(9600)、校验 (Even) 和站地址 (7) 是否与模块一致";
    }
    void noReply() {
        QFETCH(int, rateIndex);
        QFETCH(int, parityIndex);
        QFETCH(QString, station);
        QFETCH(QString, request);
        QFETCH(QString, line);
        f->select("Parity", parityIndex);
        f->openPort(1, rateIndex);
        f->setText("Slaveaddr", station);
        const int from = int(f->monitor().size()) - 1;
        f->click("Command8");
        const int waitMs = NoReplyWaitMs(f->c<QComboBox>("Combt")->currentText().toInt(), 8);
        f->time.advanceMs(waitMs - 1);
        QCOMPARE(f->monitor().mid(from), QStringList({"发送: ", request, ""}));
        f->time.advanceMs(1);
        QCOMPARE(f->monitor().mid(from), QStringList({"发送: ", request, line, ""}));
        QCOMPARE(f->text("TC"), QString());
        f->time.advanceMs(10000); // said once
        QCOMPARE(f->monitor().mid(from), QStringList({"发送: ", request, line, ""}));
    }

    // A reply announced within the wait ends it; one announced after it comes in as always,
    // after the line. At 9600 the wait is 971 ms and a reply is announced up to 150 ms after
    // it arrives.
    void lateAndTimelyReplies_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("noReplyLine");
        QTest::newRow("at once") << 20 << false;
        QTest::newRow("800 ms, announced before the wait ends") << 800 << false;
        QTest::newRow("900 ms, announced after") << 900 << true;
    }
    void lateAndTimelyReplies() {
        QFETCH(int, delayMs);
        QFETCH(bool, noReplyLine);
        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 FD 79 C5"), delayMs);
        const int from = int(f->monitor().size()) - 1;
        f->click("Command8");
        f->time.advanceMs(3000);
        QStringList expected{"发送: ", kRequest};
        if (noReplyLine) {
            expected << "无应答 (已等待 971 ms): 请检查波特率 (9600)、校验 (None) 和站地址 (1) "
                        "是否与模块一致";
        }
        expected << "接收: " << kReply << "";
        QCOMPARE(f->monitor().mid(from), expected);
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
    }

    // Framed bytes that fail their CRC: the line with their hex, no field changed, and no
    // 无应答 after it, since a reply was announced.
    void badCrc_data() {
        QTest::addColumn<QString>("bytes");
        QTest::newRow("last CRC byte inverted") << "01 03 02 00 FD 79 3A";
        QTest::newRow("two replies in one take") << "01 03 02 00 FD 79 C5 01 03 02 00 FD 79 C5";
        QTest::newRow("one byte") << "FF";
    }
    void badCrc() {
        QFETCH(QString, bytes);
        f->openPort(1);
        f->answerWith(1, hex(bytes.toLatin1().constData()));
        const int from = int(f->monitor().size()) - 1;
        f->setText("TC", "old");
        f->click("Command8");
        f->time.advanceMs(3000);
        QCOMPARE(f->monitor().mid(from),
                 QStringList({"发送: ", kRequest, QStringLiteral("校验错误: ") + bytes, ""}));
        QCOMPARE(f->text("TC"), QString());
    }

    // Bytes that come while the reply timer runs are taken by its tick; their own later
    // announcement runs the timer again over an empty buffer, which is no frame and no line.
    void emptyTakeIsNoFrame() {
        f->openPort(1);
        f->serial.onWrite = [this](int, const Bytes&, int, int) {
            f->serial.arrive(1, hex("01 03 02"), 20);
            // The first part is read at 50 and announced at 200, the tick comes at 500; the rest
            // is read at 450, taken by that tick, and announced at 600.
            f->serial.arrive(1, hex("00 FD 79 C5"), 420);
        };
        const int from = int(f->monitor().size()) - 1;
        f->click("Command8");
        f->time.advanceMs(3000);
        QCOMPARE(f->monitor().mid(from), QStringList({"发送: ", kRequest, "接收: ", kReply, ""}));
    }

    // Closing the port, losing it or starting a scan ends the wait: no line.
    void waitEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("lost") << "lost";
        QTest::newRow("scan") << "scan";
    }
    void waitEnds() {
        QFETCH(QString, how);
        f->openPort(1);
        f->click("Command8");
        f->time.advanceMs(100);
        if (how == "close") {
            f->click("cmdClosePort");
        } else if (how == "lost") {
            f->serial.loseDevice(1);
            f->time.advanceMs(50);
            QVERIFY(!f->window->oComm()->PortOpen());
        } else {
            f->c<QPushButton>("Command1")->setEnabled(true);
            f->click("Command1");
        }
        f->time.advanceMs(2000);
        for (const QString& line : f->monitor()) {
            QVERIFY2(!line.startsWith(QStringLiteral("无应答")), qPrintable(line));
        }
    }

    // The window on its own: no outcome lines unless they are turned on.
    void offByDefault() {
        WindowFixture plain;
        plain.serial.addPort(1);
        plain.load();
        plain.setText("Slaveaddr", "1");
        QVERIFY(!plain.window->showOutcomes());
        plain.openPort(1);
        plain.answerWith(1, hex("01 03 02 00 FD 79 3A"));
        plain.click("Command8");
        plain.time.advanceMs(3000);
        plain.serial.onWrite = nullptr;
        plain.click("Command8");
        plain.time.advanceMs(3000);
        QCOMPARE(plain.monitor().mid(1), QStringList({"发送: ", kRequest, "发送: ", kRequest, ""}));
    }

    // 视图 → 显示通信结果: ticked as the lines show; what it was last left at holds from Load
    // on, over what the window was made with; a switch counts from the next request on.
    void menuSwitch_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("madeWith");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing stored, the program's") << QString() << true << true;
        QTest::newRow("nothing stored, a bare window") << QString() << false << false;
        QTest::newRow("left off") << "0" << true << false;
        QTest::newRow("left on") << "1" << false << true;
        QTest::newRow("not a switch") << "yes" << true << true;
    }
    void menuSwitch() {
        QFETCH(QString, stored);
        QFETCH(bool, madeWith);
        QFETCH(bool, shown);
        WindowFixture w;
        w.serial.addPort(1);
        if (!stored.isNull()) {
            w.settings.save("View", "ShowOutcomes", stored);
        }
        w.window = std::make_unique<frmMain>(w.time, w.serial, w.settings, w.messages);
        w.window->setShowOutcomes(madeWith);
        w.window->show();
        QCOMPARE(w.window->showOutcomes(), shown);
        QCOMPARE(w.window->menu().showOutcomes->isChecked(), shown);
        w.openPort(1);
        w.setText("Slaveaddr", "1");
        auto noReplyLines = [&w] {
            return w.monitor().filter(QRegularExpression(QStringLiteral("^无应答"))).size();
        };
        w.click("Command8");
        w.time.advanceMs(3000);
        QCOMPARE(noReplyLines(), shown ? 1 : 0);
        w.window->menu().showOutcomes->trigger();
        QCOMPARE(w.window->showOutcomes(), !shown);
        QCOMPARE(w.settings.get("View", "ShowOutcomes"), std::optional<QString>(shown ? "0" : "1"));
        w.click("Command8");
        w.time.advanceMs(3000);
        QCOMPARE(noReplyLines(), 1);
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(OutcomesTest)
#include "tst_ui_outcomes.moc"
