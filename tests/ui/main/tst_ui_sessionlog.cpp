// SPDX-License-Identifier: MIT
// 显示时间 and 会话日志: the time before monitor entries, and the day's log file of every
// frame with its outcome, on virtual time and its wall clock.

#include "tests/ui/main/windowfixture.h"

#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

const QString kRequest = QStringLiteral("01 03 00 0A 00 01 A4 08");
const QString kReply = QStringLiteral("01 03 02 00 FD 79 C5");

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n');
}

} // namespace

class SessionLogTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        qputenv("XDG_DATA_HOME", data->path().toLocal8Bit());
        f = std::make_unique<WindowFixture>();
        f->time.setWallClockStart(QDateTime(QDate(2026, 12, 31), QTime(11, 5, 23)));
        f->serial.addPort(1);
        f->load();
        f->window->setShowOutcomes(true);
        f->setText("Slaveaddr", "1");
    }
    void cleanup() {
        f.reset();
        data.reset();
    }

    void timeBeforeEachEntry() {
        f->window->setShowTime(true);
        f->openPort(1);
        f->answerWith(1, hex("01 03 02 00 FD 79 C5"));
        f->time.advanceMs(456);
        const int from = int(f->monitor().size()) - 1;
        f->click("Command8"); // announced at 650, taken at 950
        f->time.advanceMs(2000);
        QCOMPARE(f->monitor().mid(from),
                 QStringList({"11:05:23.456 发送: ", kRequest, "11:05:23.950 接收: ", kReply, ""}));
        f->window->setShowTime(false);
        f->click("Command8");
        QCOMPARE(f->monitor().mid(from + 4), QStringList({"发送: ", kRequest, ""}));
    }

    // Every outcome a line: sent, received, refused, bad CRC, no reply, and a send that
    // failed; each line is in the file as soon as its frame is done.
    void everyFrameWithItsOutcome() {
        QVERIFY(f->window->setSessionLogging(true));
        const QString file =
            data->path() + QStringLiteral("/kt26tool/logs/kt26tool-2026-12-31.log");
        QCOMPARE(f->window->sessionLog().fileFor(QDate(2026, 12, 31)), file);
        f->openPort(1);
        const QStringList replies{"01 03 02 00 FD 79 C5", "01 83 02 C0 F1", "01 03 02 00 FD 79 3A",
                                  ""};
        QStringList expected;
        for (const QString& reply : replies) {
            if (reply.isEmpty()) {
                f->serial.onWrite = nullptr;
            } else {
                f->answerWith(1, hex(reply.toLatin1().constData()));
            }
            f->click("Command8");
            f->time.advanceMs(2000);
        }
        f->serial.setWriteFails(1, true);
        f->click("Command8");
        QCOMPARE(linesOf(file),
                 QStringList({
                     "2026-12-31 11:05:23.000\tCOM1\t发送\t" + kRequest + "\t",
                     "2026-12-31 11:05:23.500\tCOM1\t接收\t" + kReply + "\t",
                     "2026-12-31 11:05:25.000\tCOM1\t发送\t" + kRequest + "\t",
                     "2026-12-31 11:05:25.500\tCOM1\t异常\t01 83 02 C0 F1\t"
                     "模块拒绝请求: 非法数据地址 (异常码 02)",
                     "2026-12-31 11:05:27.000\tCOM1\t发送\t" + kRequest + "\t",
                     "2026-12-31 11:05:27.500\tCOM1\t校验错误\t01 03 02 00 FD 79 3A\t",
                     "2026-12-31 11:05:29.000\tCOM1\t发送\t" + kRequest + "\t",
                     "2026-12-31 11:05:29.971\tCOM1\t无应答\t\t971 ms",
                     "2026-12-31 11:05:31.000\tCOM1\t发送失败\t" + kRequest + "\t",
                     "",
                 }));
    }

    // Off again, nothing more is written; on again, lines are appended after the old ones.
    void offAndOnAppends() {
        QVERIFY(f->window->setSessionLogging(true));
        f->openPort(1);
        f->click("Command8");
        QVERIFY(f->window->setSessionLogging(false));
        f->click("Command8");
        QVERIFY(f->window->setSessionLogging(true));
        f->time.advanceMs(100);
        f->click("Command8");
        const QStringList lines = linesOf(f->window->sessionLog().fileFor(QDate(2026, 12, 31)));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("2026-12-31 11:05:23.000\tCOM1\t发送"));
        QVERIFY(lines[1].startsWith("2026-12-31 11:05:23.100\tCOM1\t发送"));
    }

    // A new day, a new file; the day's first line goes to it.
    void oneFileADay() {
        f->time.setWallClockStart(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
        QVERIFY(f->window->setSessionLogging(true));
        f->openPort(1);
        f->click("Command8");
        f->time.advanceMs(600);
        f->click("Command8");
        const SessionLog& log = f->window->sessionLog();
        QCOMPARE(linesOf(log.fileFor(QDate(2026, 12, 31))),
                 QStringList({"2026-12-31 23:59:59.500\tCOM1\t发送\t" + kRequest + "\t", ""}));
        QCOMPARE(linesOf(log.fileFor(QDate(2027, 1, 1))),
                 QStringList({"2027-01-01 00:00:00.100\tCOM1\t发送\t" + kRequest + "\t", ""}));
    }

    // A folder that cannot be made: the log does not start and the monitor says why.
    void folderCannotBeMade() {
        QFile blocker(data->path() + QStringLiteral("/kt26tool"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would be
        blocker.close();
        QVERIFY(!f->window->setSessionLogging(true));
        QVERIFY(!f->window->sessionLogging());
        const QString line = QStringLiteral("会话日志: 不能建立文件夹 ") + data->path() +
                             QStringLiteral("/kt26tool/logs");
        QCOMPARE(f->monitor().value(f->monitor().size() - 2), line);
        QCOMPARE(f->window->sessionLog().error(), line);
    }

    // A disk that fills up: the log stops itself, the monitor says so, the menu is told; the
    // window's road goes on.
    void writeFailureStopsTheLog() {
        QVERIFY(QDir().mkpath(data->path() + QStringLiteral("/kt26tool/logs")));
        const QString file = f->window->sessionLog().fileFor(QDate(2026, 12, 31));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), file));
        int stopped = 0;
        f->window->SessionLogStopped.connect([&stopped] { ++stopped; });
        QVERIFY(f->window->setSessionLogging(true));
        f->openPort(1);
        f->click("Command8");
        QCOMPARE(stopped, 1);
        QVERIFY(!f->window->sessionLogging());
        const QStringList lines = f->monitor();
        QCOMPARE(lines.mid(lines.size() - 4, 3),
                 QStringList({QStringLiteral("会话日志: 不能写入 %1 (No space left on device), "
                                             "日志已停止")
                                  .arg(file),
                              "发送: ", kRequest}));
    }

    // Writers killed from outside at any moment: a write stopped between two pages leaves a
    // torn line, which the next run cuts before it adds its own. A killed writer leaves whole
    // lines only when each line went out in one write call.
    void killedWriterLeavesWholeLines() {
        const QString folder = data->path() + QStringLiteral("/kill");
        SessionLog log(folder);
        QVERIFY(log.start());
        const QDateTime when(QDate(2026, 12, 31), QTime(12, 0));
        const TrafficEntry entry{Traffic::Received, 3, Bytes(300, 0xA5), QStringLiteral("x")};
        // Killed 40 times, 1 to 10 ms into its writing, so that a kill falls between two
        // write calls of a line if there were two.
        for (int round = 0; round < 40; ++round) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (;;) {
                    if (!log.append(when, entry)) {
                        ::_exit(1);
                    }
                }
            }
            ::usleep(static_cast<useconds_t>(1000 + round % 10 * 1000));
            QCOMPARE(::kill(child, SIGKILL), 0);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
        }
        SessionLog next(folder);
        QVERIFY(next.start());
        const TrafficEntry last{Traffic::NoReply, 3, {}, QStringLiteral("971 ms")};
        QVERIFY(next.append(when, last));
        QFile file(log.fileFor(when.date()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const QByteArray line = SessionLog::lineOf(when, entry).toUtf8();
        const QByteArray lastLine = SessionLog::lineOf(when, last).toUtf8();
        QVERIFY(all.endsWith(lastLine));
        const QByteArray killed = all.chopped(lastLine.size());
        QVERIFY(killed.size() > line.size());
        QCOMPARE(killed.size() % line.size(), 0);
        QCOMPARE(killed.count(line), killed.size() / line.size());
    }

private:
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(SessionLogTest)
#include "tst_ui_sessionlog.moc"
