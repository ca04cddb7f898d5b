// SPDX-License-Identifier: MIT
// kt26ctl interrupted: SIGINT or SIGTERM during an apply says and records what was written
// (never "applied"), during find and between the modules of a bench line it ends with 130;
// SIGKILL at any moment of a profile save or a record line leaves the old file or the new
// one, never half of one.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/procstatus.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/siteprofile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

using kt26::testing::kSiteProfile;
using kt26::testing::SimProcess;

namespace {

constexpr int kInterrupted = 130;

// Only a child still running: a pid of 0 would signal this whole process group.
void Signal(QProcess& p, int signal) {
    const qint64 pid = p.processId();
    if (pid > 0 && p.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(pid), signal);
    }
}

using Run = kt26::testing::CtlRun;

// Starts kt26ctl and, once it has its handler, sends `signal` after `afterMs`, when `when`
// appears in its output, and when `ready` holds (each where given).
Run Interrupted(const QStringList& args, int signal, int afterMs, const QString& when = {},
                const std::function<bool()>& ready = {}) {
    kt26::testing::CtlOptions options;
    options.timeoutMs = 10000;
    kt26::testing::CtlProcess p(options);
    if (!p.start(args)) {
        return {};
    }
    QElapsedTimer t;
    t.start();
    const auto due = [&] {
        return kt26::testing::Catches(p.process().processId(), signal) && t.elapsed() >= afterMs &&
               (when.isEmpty() || p.out().contains(when.toUtf8())) && (!ready || ready());
    };
    while (!due()) {
        if (!p.running() || t.elapsed() > 30000) {
            break;
        }
        p.out(10);
    }
    Signal(p.process(), signal);
    return p.finish();
}

QStringList Lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class Interrupt : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
        qputenv("XDG_DATA_HOME", dir->filePath(QStringLiteral("data")).toUtf8());
        QFile f(dir->filePath(QStringLiteral("site.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kSiteProfile);
    }

    // The module answers 40 ms late and every read is proven by a second request: three
    // echoes in is in the middle of the five writes, however slow the machine.
    void duringApply_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void duringApply() {
        QFETCH(int, signal);
        SimProcess sim;
        QVERIFY(sim.start({"--fault", "delay", "--delay-ms", "40"}, dir->filePath("sim.log")));
        const QString record = dir->filePath(QStringLiteral("record.csv"));
        const Run r = Interrupted(
            {"-p", sim.device(), "profile", "apply", dir->filePath("site.json"), "--verify",
             "--record", record},
            signal, 0, {}, [&sim] { return sim.log().count(QStringLiteral(" tx 01 06 ")) >= 3; });
        QCOMPARE(r.exit, kInterrupted);
        const auto m = QRegularExpression(QStringLiteral("^module 0x1234: INTERRUPTED: written "
                                                         "and read back: ([a-z_, ]+)(;|\\n)"))
                           .match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out + r.err));
        QVERIFY(!r.out.contains(QStringLiteral("applied")));
        // What it says was written is what the module took, each echoed.
        QTRY_VERIFY_WITH_TIMEOUT(sim.owesNothing(), 5000);
        const QString log = sim.log();
        const QHash<QString, QString> frames{{"sensor_type", "01 06 00 07 00 42"},
                                             {"offset", "01 06 00 04 FF FB"},
                                             {"upper_limit", "01 06 00 3C 05 DC"},
                                             {"baud_rate", "01 06 00 03 00 06"},
                                             {"station_address", "01 06 00 01 00 05"}};
        const QStringList written = m.captured(1).split(QStringLiteral(", "));
        QVERIFY(!written.isEmpty());
        for (const QString& name : written) {
            QVERIFY2(log.contains(QStringLiteral("tx ") + frames.value(name)), qPrintable(name));
        }
        // Nothing after the interrupt, and never the restart.
        QVERIFY(!log.contains(QStringLiteral("restarted")));
        QVERIFY(log.count(QStringLiteral(" rx 01 06 ")) <= written.size() + 1);
        const QStringList lines = Lines(record);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].contains(QStringLiteral(",0x1234,")) &&
                     lines[1].contains(QStringLiteral(",\"INTERRUPTED: written and read back: ") +
                                       m.captured(1)),
                 qPrintable(lines[1]));
    }

    void duringFind() {
        SimProcess sim;
        QVERIFY(sim.start({"--address", "200", "--baud", "1200"}, dir->filePath("sim.log")));
        const Run r = Interrupted({"-p", sim.device(), "find"}, SIGINT, 500);
        QCOMPARE(r.exit, kInterrupted);
        QVERIFY2(r.err.endsWith(QStringLiteral("kt26ctl: interrupted\n")), qPrintable(r.err));
    }

    // Between two modules of a bench line: the first is recorded verified, nothing else.
    void betweenModulesOfABenchLine() {
        SimProcess sim;
        QVERIFY(sim.start({"--id", "7"}, dir->filePath("sim.log")));
        const QString record = dir->filePath(QStringLiteral("line.csv"));
        const Run r =
            Interrupted({"-p", sim.device(), "profile", "apply", dir->filePath("site.json"),
                         "--verify", "--repeat", "--record", record},
                        SIGTERM, 0, QStringLiteral("next module"));
        QCOMPARE(r.exit, kInterrupted);
        QCOMPARE(int(r.out.count(QStringLiteral("applied and verified"))), 1);
        const QStringList lines = Lines(record);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(QStringLiteral(",verified,")));
    }

    // SIGKILL at a random moment of a profile save, 100 times over the same file: it is
    // always absent (before the first save) or a whole profile.
    void killedSavesNeverLeaveHalfAFile() {
        SimProcess sim;
        QVERIFY(sim.start({}, dir->filePath("sim.log")));
        const QString path = dir->filePath(QStringLiteral("saved.json"));
        // How long a save takes here, so that the kills fall before, around and after its
        // write, however fast the machine.
        QElapsedTimer took;
        took.start();
        QProcess timed;
        timed.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "profile", "save", path});
        QVERIFY(timed.waitForFinished(20000) && timed.exitCode() == 0);
        const int saveMs = int(took.elapsed());
        QVERIFY(QFile::remove(path));
        int whole = 0;
        int written = 0; // runs whose save landed before the kill
        QDateTime last;
        for (int i = 0; i < 100; ++i) {
            QProcess p;
            p.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "profile", "save", path});
            QVERIFY(p.waitForStarted());
            QTest::qWait(
                static_cast<int>(QRandomGenerator::global()->bounded(saveMs / 2, saveMs * 5 / 4)));
            const qint64 pid = p.processId();
            Signal(p, SIGKILL);
            p.waitForFinished();
            dropLocksOfKilled(sim.device(), pid);
            QFile f(path);
            if (!f.exists()) {
                continue;
            }
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonParseError error{};
            const QJsonObject o = QJsonDocument::fromJson(f.readAll(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            QCOMPARE(o["format"].toString(), QStringLiteral("kt26tool profile"));
            QVERIFY(o["values"].toObject().size() > 5);
            ++whole;
            const QDateTime modified = QFileInfo(path).lastModified();
            written += modified != last;
            last = modified;
        }
        qInfo("a save takes %d ms; whole profile after %d of 100 kills, written anew by %d", saveMs,
              whole, written);
        // The kills fell on both sides of the write, else the test saw only one.
        QVERIFY(written > 0 && written < 100);
        // Left-over temporary files would pile up beside it. A kill between naming the
        // temporary file and the rename leaves it for the next writer to remove (a loaded
        // machine once stopped the last run there): one more save, not killed.
        QProcess next;
        next.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "profile", "save", path});
        QVERIFY(next.waitForFinished(20000) && next.exitCode() == 0);
        QCOMPARE(QDir(dir->path()).entryList({"saved.json*"}, QDir::Files | QDir::Hidden),
                 QStringList{"saved.json"});
    }

    // SIGKILL at a random moment of `record`, which adds a line to a record of 20,000 lines
    // (about 5 MB, so the write takes a while), 100 to 500 ms after its start, past its reads: the
    // file keeps its header and has every line
    // whole, the old ones or the old ones and the new one.
    void killedRecordsNeverLeaveHalfALine() {
        SimProcess sim;
        QVERIFY(sim.start({}, dir->filePath("sim.log")));
        const QString path = dir->filePath(QStringLiteral("big.csv"));
        {
            QProcess first;
            first.start(QStringLiteral(KT26CTL_PATH),
                        {"-p", sim.device(), "record", "--record", path});
            QVERIFY(first.waitForFinished(20000));
            QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        }
        QStringList lines = Lines(path);
        QCOMPARE(lines.size(), 2);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            for (int i = 0; i < 20000; ++i) {
                f.write(lines[1].toUtf8() + '\n');
            }
        }
        int count = 20002;
        int added = 0;
        for (int i = 0; i < 100; ++i) {
            QProcess p;
            p.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "record", "--record", path});
            QVERIFY(p.waitForStarted());
            QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(100, 500)));
            const qint64 pid = p.processId();
            Signal(p, SIGKILL);
            p.waitForFinished();
            dropLocksOfKilled(sim.device(), pid);
            lines = Lines(path);
            QVERIFY2(lines.size() == count || lines.size() == count + 1,
                     qPrintable(QString::number(lines.size())));
            if (lines.size() == count + 1) {
                ++added;
                ++count;
            }
            QCOMPARE(lines.front(), Lines(path).front());
            QVERIFY(lines.front().startsWith(QStringLiteral("time,user,port,")));
            // Whole: every column there, none of them quoted in a line of `record`.
            QVERIFY2(lines.back().contains(QStringLiteral(",recorded only (nothing applied),")) &&
                         lines.back().count(',') == lines.front().count(','),
                     qPrintable(lines.back().right(80)));
        }
        qInfo("a line added by %d of 100 killed runs", added);
        // The last kill's temporary file, if it left one, goes with the next writer.
        QProcess next;
        next.start(QStringLiteral(KT26CTL_PATH), {"-p", sim.device(), "record", "--record", path});
        QVERIFY(next.waitForFinished(20000) && next.exitCode() == 0);
        QCOMPARE(QDir(dir->path()).entryList({"big.csv*"}, QDir::Files | QDir::Hidden),
                 QStringList{"big.csv"});
    }

private:
    // A kt26ctl killed on a serial port leaves its device lock in /run/lock: with the dead
    // pid in it, which the next open takes as stale, or empty, when killed between making
    // the file and writing it, which blocks the port. Only ours are removed: the terminal is
    // kt26sim's for as long as it runs, and the pid one this test killed.
    static void dropLocksOfKilled(const QString& device, qint64 killed) {
        QFile lock(QStringLiteral("/run/lock/LCK..") +
                   device.mid(QStringLiteral("/dev/").size()).replace('/', '_'));
        if (!lock.open(QIODevice::ReadOnly)) {
            return;
        }
        const QByteArray content = lock.readAll().trimmed();
        lock.close();
        if (content.isEmpty() || content.split('\n').front().toLongLong() == killed) {
            lock.remove();
        }
    }

    std::unique_ptr<QTemporaryDir> dir;
};

QTEST_GUILESS_MAIN(Interrupt)
#include "tst_e2e_interrupt.moc"
