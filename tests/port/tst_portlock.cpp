// SPDX-License-Identifier: MIT
// The device lock: named after the device a name resolves to, a lock left behind (its program
// ended, or killed before it wrote its PID) taken over, a held one left alone with its holder
// named, and the window's link refusing a device another program holds.

#include "port/portlock.h"
#include "port/serialdevice.h"
#include "tests/ui/main/ptyports.h"

#include <QProcess>
#include <QSerialPort>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

bool BackDate(const QString& path, int seconds) {
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool Write(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

class PortLockTest : public QObject {
    Q_OBJECT

private slots:
    // One terminal for every case: a number let go of is the next one's to take, and a test
    // beside this one may be waiting for its own to stay gone.
    void initTestCase() {
        pty = std::make_unique<Pty>();
        QVERIFY(pty->valid());
        lockFile = PortLockFile(pty->slave());
        QVERIFY(!lockFile.isEmpty());
    }
    void init() { QFile::remove(lockFile); }
    void cleanup() {
        if (!lockFile.isEmpty()) {
            QFile::remove(lockFile);
        }
        if (live.state() != QProcess::NotRunning) {
            live.kill();
            live.waitForFinished();
        }
    }

    // A comN link, a link to that link, and the device itself: one lock, the device's.
    void namedAfterTheDevice() {
        PtyPorts ports;
        QVERIFY(ports.pin(3, pty->slave()));
        const QString link = ports.ports + QStringLiteral("/com3");
        const QString twice = ports.config.path() + QStringLiteral("/by-id");
        QVERIFY(QFile::link(link, twice));
        const QString pts = pty->slave().mid(QStringLiteral("/dev/").size());
        QVERIFY2(lockFile.endsWith(QStringLiteral("/LCK..") + QString(pts).replace('/', '_')),
                 qPrintable(lockFile));
        for (const QString& name : {link, twice, pty->slave()}) {
            const PortLock lock = PreparePortLock(name);
            QCOMPARE(lock.device, pty->slave());
            QCOMPARE(lock.file, lockFile);
            QVERIFY(!lock.held());
        }
    }

    // What a lock file holds, what its holder does, and whether the next open may take it.
    void leftOrHeld_data() {
        QTest::addColumn<QString>("content"); // $dead, $live, $own, $parent: those PIDs
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("flockHeld"); // as QLockFile keeps it while it has the lock
        QTest::addColumn<bool>("takenOver");
        QTest::addColumn<QString>("holder"); // "" none, "-1" PID not written, or as content

        QTest::newRow("QLockFile's, its program ended") << "$dead\nkt26ctl\nhost\n"
                                                        << 0 << false << true << "";
        QTest::newRow("another program's, it ended") << "      $dead\n" << 0 << false << true << "";
        QTest::newRow("empty: killed while opening") << "" << 5 << false << true << "";
        QTest::newRow("empty, just made") << "" << 0 << false << false << "-1";
        QTest::newRow("not a PID, long left") << "x\x01\x02" << 5 << false << true << "";
        QTest::newRow("another program's, running") << "$live\n" << 0 << false << false << "$live";
        QTest::newRow("QLockFile's, held") << "$live\nkt26ctl\nhost\n"
                                           << 0 << true << false << "$live";
        QTest::newRow("QLockFile's, PID since taken by another program")
            << "$parent\nkt26ctl\nhost\n"
            << 0 << false << true << "";
        QTest::newRow("this program's PID, not held: an earlier one's") << "$own\n"
                                                                        << 0 << false << true << "";
        QTest::newRow("empty, being written under its flock") << "" << 5 << true << false << "-1";
    }
    void leftOrHeld() {
        QFETCH(QString, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, flockHeld);
        QFETCH(bool, takenOver);
        QFETCH(QString, holder);
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const QString dead = QString::number(gone.processId());
        QVERIFY(gone.waitForFinished());
        live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(live.waitForStarted());
        const auto fill = [&](QString s) {
            return s.replace("$dead", dead)
                .replace("$live", QString::number(live.processId()))
                .replace("$own", QString::number(QCoreApplication::applicationPid()))
                .replace("$parent", QString::number(::getppid()));
        };
        QVERIFY(Write(lockFile, fill(content).toLatin1()));
        if (ageSeconds > 0) {
            QVERIFY(BackDate(lockFile, ageSeconds));
        }
        const int held = flockHeld ? ::open(QFile::encodeName(lockFile).constData(), O_RDONLY) : -1;
        QVERIFY(!flockHeld || ::flock(held, LOCK_EX | LOCK_NB) == 0);

        const qint64 named = PortLockHolder(pty->slave());
        QVERIFY(QFile::exists(lockFile)); // only looked at
        const PortLock lock = PreparePortLock(pty->slave());
        if (held >= 0) {
            ::close(held);
        }
        QCOMPARE(!QFile::exists(lockFile), takenOver);
        QCOMPARE(lock.held(), !takenOver);
        QCOMPARE(lock.holder, holder.isEmpty() ? 0 : fill(holder).toLongLong());
        QCOMPARE(named, lock.holder > 0 ? lock.holder : 0);
    }

    // The window's link opens the device under its lock; a second library is refused while it
    // has it, with this program's PID, and opens once it has let go.
    void linkRefusesAHeldDevice() {
        PtyPorts ports;
        QVERIFY(ports.pin(1, pty->slave()));
        auto first = ports.library();
        auto second = ports.library();
        QCOMPARE(first->sio_open(1), 0);
        QVERIFY(QFile::exists(lockFile));
        QVERIFY(second->sio_open(1) != 0);
        const PortError e = second->lastError(1);
        QCOMPARE(e.kind, PortError::Kind::InUse);
        QCOMPARE(e.holder, QCoreApplication::applicationPid());
        QCOMPARE(e.device, pty->slave());
        QCOMPARE(first->sio_close(1), 0);
        QVERIFY(!QFile::exists(lockFile));
        QCOMPARE(second->sio_open(1), 0);
        QCOMPARE(second->sio_close(1), 0);
    }

    // A lock on a name that is no terminal says nothing of a serial port: /dev/null under a
    // running program's lock (another test opening it at the same moment) is still no serial
    // device, not a port in use. A terminal under such a lock is in use.
    void lockOnANonTerminalIsNoSerialPort() {
        live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(live.waitForStarted());
        const QByteArray pid = QByteArray::number(live.processId()) + '\n';
        const QString nullLock = PortLockFile(QStringLiteral("/dev/null"));
        QVERIFY(!nullLock.isEmpty());
        QVERIFY(Write(nullLock, pid));
        QSerialPort serial;
        const PortError e = OpenSerialDevice(serial, QStringLiteral("/dev/null"), 9600, {});
        QFile::remove(nullLock);
        QCOMPARE(e.kind, PortError::Kind::NotSerial);
        QVERIFY(!serial.isOpen());

        QVERIFY(Write(lockFile, pid));
        QCOMPARE(OpenSerialDevice(serial, pty->slave(), 9600, {}).kind, PortError::Kind::InUse);
        QVERIFY(!serial.isOpen());
    }

private:
    std::unique_ptr<Pty> pty;
    QString lockFile;
    QProcess live;
};

QTEST_GUILESS_MAIN(PortLockTest)
#include "tst_portlock.moc"
