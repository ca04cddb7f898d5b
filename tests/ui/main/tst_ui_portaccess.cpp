// SPDX-License-Identifier: MIT
// Devices that exist but that the user may not open get one monitor line each at Load, with
// the remedy that fits. The window runs in a child process dropped to the user nobody, over
// the QSerialPort backend, on devices root has handed out with chosen owners and modes.

#include "testing/virtualclock.h"
#include "tests/ui/main/ptyports.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

// Uses one executable in two roles. The test, run as root, prepares pseudo-terminals and a ports
// folder, then starts the same executable as nobody with this flag. The child loads the window
// over that folder and prints what the user would see, and the parent compares it line by line.
// The processes share nothing but the folder, the environment and the child's standard output, so
// the order of printing is part of the check.
constexpr char kChildFlag[] = "--load-as-child";
constexpr int kChildTimeoutMs = 30000;

// In the child: Load over the ports folder of XDG_CONFIG_HOME, no system devices; prints the
// monitor's lines, then "MESSAGE " and the text of each box.
int RunChild(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::VirtualClock time;
    // The empty device list keeps the machine's own serial ports out of the output.
    QtSerialLibrary library(PortTable::defaultFolder(), [] { return std::vector<SystemPort>{}; });
    MemorySettingsStore settings;
    CapturedMessages messages;
    frmMain window(time, library, settings, messages);
    window.show();
    // Read without running an event loop: the lines expected here must have been written by the
    // time show() returns.
    const QString monitor =
        window.control<MonitorEdit>(QStringLiteral("txtMonitor"))->toPlainText();
    for (const QString& line : monitor.split(u'\n', Qt::SkipEmptyParts)) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    // Printed after the monitor's lines, so a box is the last entry in the parent's expected list.
    for (const Message& m : messages.shown) {
        std::printf("MESSAGE %s\n", m.text.toUtf8().constData());
    }
    return 0;
}

// Sets owner, then mode, and is true only if both succeed; chmod is not tried after a failed
// chown.
bool Hand(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    const QByteArray p = QFile::encodeName(path);
    return ::chown(p.constData(), owner, group) == 0 && ::chmod(p.constData(), mode) == 0;
}

} // namespace

class PortAccessTest : public QObject {
    Q_OBJECT

private slots:
    void refusedDevicesAdvised_data() {
        QTest::addColumn<bool>("openable");
        QTest::newRow("beside an openable port") << true;
        QTest::newRow("no openable port") << false;
    }
    void refusedDevicesAdvised() {
        QFETCH(bool, openable);
        if (::geteuid() != 0) {
            QSKIP("needs root, to hand the devices to other owners and run the window as nobody");
        }
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            QSKIP("setpriv (util-linux) is missing");
        }
        const group* dialout = ::getgrnam("dialout");
        QVERIFY(dialout != nullptr);

        PtyPorts ports;
        QVERIFY(ports.config.isValid());
        // QTemporaryDir gives its folder to the owner alone, and nobody could not look up the
        // entries. Qt uses one hex digit each for owner, user, group and others: 0x7755 is rwx,
        // rwx, r-x, r-x.
        QVERIFY(QFile::setPermissions(ports.config.path(), QFileDevice::Permissions(0x7755)));
        Pty groupOnly, rootsTerminal, rootOnly, free;
        // A node of root's own under another name than /dev/pts, as a built-in port would be.
        const QString node = ports.config.filePath(QStringLiteral("ttyKT7"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(rootOnly.slave()).constData(), &st), 0);
        // The same device number under a second name: the node reaches rootOnly's terminal, but
        // its path is not under /dev/pts, so another remedy is expected. Created by root with mode
        // 0600, it needs no Hand().
        QCOMPARE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, st.st_rdev), 0);
        // Group members may open this one, so joining the group is the fitting advice; the next
        // has no group access at all.
        QVERIFY(Hand(groupOnly.slave(), 0, dialout->gr_gid, 0660));
        QVERIFY(Hand(rootsTerminal.slave(), 0, 0, 0600));
        QVERIFY(Hand(free.slave(), 0, 0, 0666));
        // The COM numbers set the order of the expected lines.
        QVERIFY(ports.pin(1, groupOnly.slave()));
        QVERIFY(ports.pin(2, node));
        QVERIFY(ports.pin(3, rootsTerminal.slave()));
        if (openable) {
            QVERIFY(ports.pin(4, free.slave()));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leads the child's PortTable::defaultFolder() to the folder pinned above.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ports.config.path());
        env.insert(QStringLiteral("HOME"), ports.config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The groups are cleared because a dialout membership inherited from root would open COM1.
        // What follows "--" is the command, so the child sees an argc of 2.
        child.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                              QCoreApplication::applicationFilePath(), kChildFlag});
        QVERIFY(child.waitForFinished(kChildTimeoutMs));
        QCOMPARE(child.exitCode(), 0);
        const QStringList out =
            QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

        // A single arg() call fills both places of %1 in a text.
        QStringList expected = {
            QStringLiteral("本软件不支持43000波特率"),
            QStringLiteral("串口 COM1 (%1) 不能打开: 没有访问 %1 的权限。该设备属于 dialout 组，"
                           "请执行 sudo usermod -aG dialout $USER 然后重新登录")
                .arg(groupOnly.slave()),
            QStringLiteral(
                "串口 COM2 (%1) 不能打开: 没有访问 %1 的权限: 只有 root 能打开它 "
                "(crw-------, 属于 root:root)，加入哪个组都没有用。请管理员加一条 udev "
                "规则，例如在 /etc/udev/rules.d/99-kt26.rules 中写 KERNEL==\"ttyKT7\", "
                "GROUP=\"dialout\", MODE=\"0660\"，再把你加入 dialout 组；或者请管理员帮忙")
                .arg(node),
            QStringLiteral("串口 COM3 (%1) 不能打开: 没有访问 %1 的权限: 这个虚拟终端属于用户 root "
                           "(crw-------)。请用同一个用户启动虚拟模块和本软件")
                .arg(rootsTerminal.slave()),
        };
        // The box appears only when no port can be opened; with COM4 usable, the monitor lines are
        // enough.
        if (!openable) {
            expected.append(QStringLiteral("MESSAGE 未发现串口!"));
        }
        QCOMPARE(out, expected);
    }
};

// Written out instead of QTEST_MAIN, because the flag must be caught before qExec() parses the
// arguments as its own.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kChildFlag) == 0) {
        return RunChild(argc, argv);
    }
    QApplication app(argc, argv);
    PortAccessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_portaccess.moc"
