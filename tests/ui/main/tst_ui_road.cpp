// SPDX-License-Identifier: MIT
// The road of a request: button, SendCommand, the link's announcement, Timer1, ProcessReply
// and the monitor, with its timing; and what the window does when a step cannot go on.

#include "tests/ui/main/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

const QString kFirstLine = QStringLiteral("本软件不支持43000波特率");

} // namespace

class RoadTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->load();
        f->setText("Slaveaddr", "1");
    }
    void cleanup() { f.reset(); }

    // Port opened at t = 0, so the polls come at 50, 100, 150, ...; the request goes at 10 and
    // its reply is readable at 35. The poll at 50 reads it; the first poll more than 100 ms
    // later (200) announces it and restarts Timer1, whose tick at 500 fills TC.
    void readWithItsTiming() {
        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 FD 79 C5"), 25);
        f->time.advanceMs(10);
        f->setText("TC", "old");
        f->click("Command8");
        QCOMPARE(f->text("TC"), QString());
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{2});
        QCOMPARE(f->serial.written(1), std::vector<Bytes>{hex("01 03 00 0A 00 01 A4 08")});
        QCOMPARE(f->monitor(), QStringList({kFirstLine, "发送: ", "01 03 00 0A 00 01 A4 08", ""}));

        f->time.advanceMs(189); // t = 199
        QVERIFY(!f->window->Timer1().enabled());
        f->time.advanceMs(1); // t = 200
        QVERIFY(f->window->Timer1().enabled());
        QCOMPARE(f->window->oComm()->DataLen(), 7);
        f->time.advanceMs(299); // t = 499
        QCOMPARE(f->text("TC"), QString());
        f->time.advanceMs(1); // t = 500
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
        QVERIFY(!f->window->Timer1().enabled());
        QCOMPARE(f->window->oComm()->DataLen(), 0);
        QCOMPARE(f->monitor(), QStringList({kFirstLine, "发送: ", "01 03 00 0A 00 01 A4 08",
                                            "接收: ", "01 03 02 00 FD 79 C5", ""}));
    }

    // A second burst announced before Timer1 fires starts its 300 ms again; the tick then
    // takes both bursts at once, which fail the CRC together and are dropped.
    void laterBytesRestartTheWait() {
        f->openPort(1);
        f->time.advanceMs(10);
        f->click("Command8");
        f->serial.arrive(1, hex("01 03 02 00 FD 79 C5"), 25); // read at 50, announced at 200
        f->time.advanceMs(250);                               // t = 260
        f->serial.arrive(1, hex("01 03 02 00 FD 79 C5"));     // read at 300, announced at 450
        f->time.advanceMs(489);                               // t = 749
        QVERIFY(f->window->Timer1().enabled());
        QCOMPARE(f->window->oComm()->DataLen(), 14);
        f->time.advanceMs(1); // t = 750
        QVERIFY(!f->window->Timer1().enabled());
        QCOMPARE(f->window->oComm()->DataLen(), 0);
        QCOMPARE(f->text("TC"), QString());
        QCOMPARE(f->monitor().size(), 4); // first line, the request's two, and the end
    }

    void badCrcLeavesMonitorUnchanged() {
        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 FD 79 C6"));
        f->click("Command8");
        const QStringList before = f->monitor();
        f->time.advanceMs(1000);
        QCOMPARE(f->monitor(), before);
        QCOMPARE(f->text("TC"), QString());
        QCOMPARE(f->window->oComm()->DataLen(), 0); // taken and dropped
    }

    void exceptionReplyIsExplained() {
        f->openPort(1);
        f->answerWith(1, hex("01 83 02 C0 F1"));
        f->click("Command11");
        f->time.advanceMs(1000);
        const QStringList lines = f->monitor();
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.mid(3, 2), QStringList({"接收: ", "01 83 02 C0 F1"}));
        QCOMPARE(lines[5], QString::fromStdString(ExceptionText(0x02)));
        QVERIFY(lines[5].contains(QStringLiteral("02")));
    }

    // The display field is emptied and the reply kind set before the port check.
    void requestWithThePortClosed() {
        f->setText("Module_T", "21.5");
        f->click("Command11");
        QCOMPARE(f->text("Module_T"), QString());
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{3});
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QCOMPARE(f->messages.shown[0],
                 (Message{"串口未打开!", MessageIcon::Information, "KT26调试软件"}));
        QVERIFY(f->serial.written(1).empty());
        QCOMPARE(f->monitor(), QStringList({kFirstLine, ""}));
    }

    void failedWriteIsNotLoggedAsSent() {
        f->openPort(1);
        f->serial.setWriteFails(1, true);
        f->click("Command8");
        const QStringList lines = f->monitor();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QStringLiteral("发送失败: 串口没有写出整帧 01 03 00 0A 00 01 A4 08"));
        QVERIFY(!lines.join('\n').contains(QStringLiteral("发送: ")));
    }

    void setWithNoSelectionIsRefused() {
        f->openPort(1);
        f->click("Command8");
        QCOMPARE(f->index("bt"), -1);
        f->click("Command6");
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QCOMPARE(f->messages.shown[0],
                 (Message{"请先选择\r\n", MessageIcon::None, "KT26调试软件"}));
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{2});
        QCOMPARE(f->serial.written(1).size(), std::size_t(1));
    }

    void resetConfirmed() {
        f->openPort(1);
        f->answerWith(1, hex("01 06 01 09 A5 5A A3 5F"));
        f->click("Command25");
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{4});
        f->time.advanceMs(1000);
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QCOMPARE(f->messages.shown[0], (Message{"复位成功", MessageIcon::None, "KT26调试软件"}));
        QCOMPARE(f->monitor().mid(3, 2), QStringList({"接收: ", "01 06 01 09 A5 5A A3 5F"}));
    }

    // "43000" in bt turns into "9600" however it is chosen: by the operator, from code, or by
    // a module that reports rate code 8.
    void btGuard() {
        auto* bt = f->c<QComboBox>("bt");
        bt->setCurrentIndex(8);
        QCOMPARE(bt->currentIndex(), 5);
        bt->setCurrentIndex(7);
        f->window->panel().setListIndex("bt", 8);
        QCOMPARE(bt->currentIndex(), 5);

        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 08 B9 82"));
        f->click("Command7");
        f->time.advanceMs(1000);
        QCOMPARE(bt->currentText(), QStringLiteral("9600"));
    }

    // While a scan owns the link (PendingReply -1) the window neither waits nor takes bytes.
    void pendingMinusOneIgnoresReplies() {
        f->openPort(1);
        f->window->protocol().PendingReply = kt26::ReplyKind{-1};
        f->serial.arrive(1, hex("01 03 02 00 FD 79 C5"));
        f->time.advanceMs(1000);
        QVERIFY(!f->window->Timer1().enabled());
        QCOMPARE(f->window->oComm()->DataLen(), 7);
        QCOMPARE(f->monitor(), QStringList({kFirstLine, ""}));
    }

    // A write's echo is only logged; a later valid frame without a request is decoded by the
    // kind still pending.
    void echoLoggedAndKindKept() {
        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 FD 79 C5"));
        f->click("Command8");
        f->time.advanceMs(1000);
        f->setText("TC", "");
        f->serial.arrive(1, hex("01 03 02 00 FD 79 C5"));
        f->time.advanceMs(1000);
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
        QCOMPARE(f->monitor().size(), 8);
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(RoadTest)
#include "tst_ui_road.moc"
