// SPDX-License-Identifier: MIT
// The window's link and kt26ctl on one port: each takes the device's own lock, whether the
// port is named COM3 through the ports folder or by its device, so the second is refused with
// the first one's PID, either way round (as root, where TIOCEXCL stops nobody). A lock left by
// a kt26ctl killed while it had the port, or before it wrote its PID, is taken over.

#include "link/ccomm.h"
#include "port/portlock.h"
#include "tests/e2e/ctlprocess.h"
#include "tests/ui/main/ptyports.h"
#include "toolkit/clock.h"
#include "ui/main/porttexts.h"

#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 3;
constexpr int kLockSeenMs = 10000;

// The shape of a no-reply run: the port opened.
constexpr int kExitNoReply = 3;
constexpr int kExitNotOpened = 2;

bool BackDate(const QString& path, int seconds) {
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class PortLockE2e : public QObject {
    Q_OBJECT

private slots:
    // One terminal for every case: a number let go of is the next one's to take, and a test
    // beside this one may be waiting for its own to stay gone.
    void initTestCase() {
        pty = std::make_unique<Pty>();
        QVERIFY(pty->valid());
    }
    void init() {
        ports = std::make_unique<PtyPorts>();
        QVERIFY(ports->config.isValid());
        QVERIFY(ports->pin(kPort, pty->slave()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ports->config.path()));
        library = ports->library();
        pollTimer = time.createTimer();
        comm = std::make_unique<cComm>(*library, time);
        comm->InitObject(*pollTimer);
        lockFile = PortLockFile(pty->slave());
    }
    void cleanup() {
        comm.reset();
        library.reset();
        QFile::remove(lockFile);
        pty->received(); // what kt26ctl wrote
        ports.reset();
    }

    // The window first: kt26ctl, by the port's number or its device, is refused with the
    // window's PID and touches nothing.
    void windowHoldsKt26ctlRefused_data() {
        QTest::addColumn<bool>("byDevice");
        QTest::newRow("kt26ctl -p COM3") << false;
        QTest::newRow("kt26ctl -p /dev/pts/N") << true;
    }
    void windowHoldsKt26ctlRefused() {
        QFETCH(bool, byDevice);
        QCOMPARE(comm->OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        CtlProcess ctl;
        const QString port = byDevice ? pty->slave() : QStringLiteral("COM%1").arg(kPort);
        QVERIFY(ctl.start({"-p", port, "get", "hardware_id"}));
        const CtlRun run = ctl.finish();
        QCOMPARE(run.exit, kExitNotOpened);
        const QString inUse = QStringLiteral("%1 is in use by another program (PID %2)")
                                  .arg(pty->slave())
                                  .arg(QCoreApplication::applicationPid());
        QVERIFY2(run.err.contains(inUse), qPrintable(run.err));
        QVERIFY(pty->received().isEmpty());
        QVERIFY(comm->PortOpen());
    }

    // kt26ctl first, listening on COM3 for as long as it runs: the window is refused with its
    // PID, in the window's words, and opens once kt26ctl has ended.
    void kt26ctlHoldsWindowRefused() {
        CtlProcess ctl;
        QVERIFY(ctl.start({"-p", QStringLiteral("COM%1").arg(kPort), "listen"}));
        QTRY_VERIFY_WITH_TIMEOUT(PortLockHolder(pty->slave()) == ctl.pid(), kLockSeenMs);
        QCOMPARE(comm->OpenComm(kPort, 9600, 0, 0), OpenStatus::LibraryFailed);
        const PortError e = comm->LastError();
        QCOMPARE(e.kind, PortError::Kind::InUse);
        QCOMPARE(e.holder, ctl.pid());
        const QString text = OpenFailureText(kPort, 9600, OpenStatus::LibraryFailed, e);
        const QString words = QStringLiteral("%1 正被其他程序使用 (PID %2)，请先关闭那个程序")
                                  .arg(pty->slave())
                                  .arg(ctl.pid());
        QVERIFY2(text.contains(words), qPrintable(text));
        QCOMPARE(::kill(pid_t(ctl.pid()), SIGTERM), 0);
        ctl.finish();
        QCOMPARE(comm->OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
    }

    // What a killed kt26ctl leaves: its lock with its PID, or an empty one when it was killed
    // between making the file and writing it. The next kt26ctl and the window take it over.
    void leftLockTakenOver_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("windowNext");
        QTest::newRow("killed kt26ctl's lock, kt26ctl next") << false << false;
        QTest::newRow("killed kt26ctl's lock, window next") << false << true;
        QTest::newRow("empty lock, kt26ctl next") << true << false;
        QTest::newRow("empty lock, window next") << true << true;
    }
    void leftLockTakenOver() {
        QFETCH(bool, empty);
        QFETCH(bool, windowNext);
        {
            CtlProcess killed;
            QVERIFY(killed.start({"-p", QStringLiteral("COM%1").arg(kPort), "listen"}));
            QTRY_VERIFY_WITH_TIMEOUT(PortLockHolder(pty->slave()) == killed.pid(), kLockSeenMs);
            QCOMPARE(::kill(pid_t(killed.pid()), SIGKILL), 0);
            killed.finish();
        }
        QVERIFY(QFile::exists(lockFile));
        if (empty) {
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.close();
            QVERIFY(BackDate(lockFile, 3));
        }
        if (windowNext) {
            QCOMPARE(comm->OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
            comm->CloseComm();
        } else {
            CtlProcess next;
            QVERIFY(next.start({"-p", QStringLiteral("COM%1").arg(kPort), "--retries", "0", "get",
                                "hardware_id"}));
            const CtlRun run = next.finish();
            QVERIFY2(run.exit == kExitNoReply, qPrintable(run.err));
        }
        QVERIFY(!QFile::exists(lockFile));
    }

private:
    RealClock time;
    std::unique_ptr<PtyPorts> ports;
    std::unique_ptr<Pty> pty;
    std::unique_ptr<QtSerialLibrary> library;
    std::unique_ptr<Timer> pollTimer;
    std::unique_ptr<cComm> comm;
    QString lockFile;
};

QTEST_GUILESS_MAIN(PortLockE2e)
#include "tst_e2e_portlock.moc"
