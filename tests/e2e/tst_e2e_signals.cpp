// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP end the tool as closing its window does: the open port is closed
// and its lock file gone, the settings are those the window saved. First the window and the
// start routine's handler in this process on a real pseudo-terminal, then the shipped kt26tool.

#include "app/startroutine.h"
#include "testing/virtualclock.h"
#include "tests/e2e/procstatus.h"
#include "tests/ui/main/ptyports.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"

#include <QComboBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <csignal>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kEndTimeoutMs = 10000;
constexpr int kMainWindowShownMs = 2500; // the splash shows it after 1.5 s

// Where QSerialPort locks a device: LCK.. and its name under /dev, '/' as '_'.
QString LockFileOf(const QString& device) {
    QString name = device.mid(int(sizeof("/dev/")) - 1);
    name.replace(u'/', u'_');
    return QStringLiteral("/var/lock/LCK..") + name;
}

void AddSignalRows() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

} // namespace

class EndSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void windowClosesThePort_data() { AddSignalRows(); }
    void windowClosesThePort() {
        QFETCH(int, signal);
        PtyPorts ports;
        Pty pty;
        QVERIFY(ports.config.isValid() && pty.valid());
        QVERIFY(ports.pin(1, pty.slave()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ports.config.path()));
        auto library = ports.library();
        QtSettingsStore settings(QStringLiteral("kt26tool"));
        CapturedMessages messages;
        testing::VirtualClock time;
        QPointer<frmMain> window = new frmMain(time, *library, settings, messages);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->control<QComboBox>(QStringLiteral("Combt"))->setCurrentIndex(5);
        window->control<QPushButton>(QStringLiteral("cmdOpenPort"))->click();
        QVERIFY(window->oComm()->PortOpen());
        const QString lock = LockFileOf(pty.slave());
        QVERIFY2(QFile::exists(lock), qPrintable(lock));

        Module1::CloseOnSignals();
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window || !window->loaded());
        QVERIFY(!QFile::exists(lock));
        delete window;
        const QSettings stored(settings.fileName(), QSettings::IniFormat);
        QCOMPARE(stored.value("Config/ComPort").toString(), QStringLiteral("0"));
        QCOMPARE(stored.value("Config/Baudrate").toString(), QStringLiteral("5"));
    }

    // A lock left by a process of this user that has died is taken over, as QLockFile allows.
    void staleLockOfADeadProcess() {
        PtyPorts ports;
        Pty pty;
        QVERIFY(ports.config.isValid() && pty.valid());
        QVERIFY(ports.pin(1, pty.slave()));
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString lock = LockFileOf(pty.slave());
        QFile stale(lock);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(deadPid) + "\nkt26tool\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        auto library = ports.library();
        QVERIFY2(library->sio_open(1) == 0, qPrintable(library->lastError(1).detail));
        QFile held(lock);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(held.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        QCOMPARE(library->sio_close(1), 0);
        QVERIFY(!QFile::exists(lock));
    }

    // A signal taken while events are handled before the event loop runs (as when the first
    // window shows) still ends the program once the loop runs; it was forgotten, and the
    // program stayed up with no window.
    void signalBeforeTheEventLoop() {
        Module1::CloseOnSignals();
        QCOMPARE(std::raise(SIGTERM), 0);
        QCoreApplication::processEvents();
        QTimer::singleShot(kEndTimeoutMs, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // The shipped program, after its main window is up, and once during the splash.
    void toolEndsNormally_data() {
        AddSignalRows();
        QTest::newRow("SIGTERM during the splash") << -SIGTERM;
    }
    void toolEndsNormally() {
        QFETCH(int, signal);
        PtyPorts ports;
        Pty pty;
        QVERIFY(ports.config.isValid() && pty.valid());
        QVERIFY(ports.pin(1, pty.slave()));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ports.config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(KT26TOOL_PATH), {});
        QVERIFY(tool.waitForStarted());
        // Its handlers first, however long a loaded machine takes to start it; then, but for
        // the splash row, the main window's time.
        QTRY_VERIFY_WITH_TIMEOUT(Catches(tool.processId(), std::abs(signal)), kEndTimeoutMs);
        if (signal > 0) {
            QTest::qWait(kMainWindowShownMs);
        }
        QCOMPARE(tool.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), std::abs(signal)), 0);
        QVERIFY(tool.waitForFinished(kEndTimeoutMs));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(!QFile::exists(LockFileOf(pty.slave())));
    }
};

QTEST_MAIN(EndSignalsTest)
#include "tst_e2e_signals.moc"
