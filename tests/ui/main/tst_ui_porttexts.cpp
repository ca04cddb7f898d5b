// SPDX-License-Identifier: MIT
// The words of a failed open or a lost port, and the port entries' names and tooltips.

#include "ui/main/porttexts.h"

#include <QtTest>

using namespace kt26;
using K = PortError::Kind;

// Calls the pure text functions with hand-built inputs and compares whole results, so a changed
// comma or blank fails a row. Qt Test runs openFailure and portNumbers once per row of the table
// in the slot of the same name ending in _data; QFETCH takes the inputs by column name and QTEST
// compares with the column it names. PortError travels through such a table inside a QVariant,
// which needs the metatype declared here.
Q_DECLARE_METATYPE(kt26::PortError)

class PortTextsTest : public QObject {
    Q_OBJECT

private slots:
    // The members of PortError come in the order kind, path, owning group, system's words, ready
    // advice, device found now; those left out at the end take their defaults. Status is an int
    // column, cast back to OpenStatus in openFailure().
    void openFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rate");
        QTest::addColumn<PortError>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("no permission, group known")
            << 1 << 9600 << PortError{K::NoPermission, "/dev/ttyUSB0", "dialout", ""}
            << "串口 COM4 没有打开: 没有访问 /dev/ttyUSB0 的权限。该设备属于 dialout 组，请执行 "
               "sudo usermod -aG dialout $USER 然后重新登录";
        QTest::newRow("no permission, group unknown")
            << 1 << 9600 << PortError{K::NoPermission, "/dev/ttyS0", "", "Permission denied"}
            << "串口 COM4 没有打开: 没有访问 /dev/ttyS0 的权限。请用 ls -l /dev/ttyS0 查看设备所属"
               "的组，执行 sudo usermod -aG <组名> $USER 然后重新登录 (Permission denied)";
        QTest::newRow("in use") << 1 << 9600 << PortError{K::InUse, "/dev/ttyACM0", "", ""}
                                << "串口 COM4 没有打开: /dev/ttyACM0 正被其他程序使用，请先关闭"
                                   "那个程序";
        QTest::newRow("no device, no path")
            << 1 << 9600 << PortError{K::NoSuchDevice, "", "", ""}
            << "串口 COM4 没有打开: 没有这个设备 COM4，请检查连接线或重新插上串口适配器";
        // The error is as empty as in "no words at all"; status 3 instead of 1 is what selects the
        // sentence about the rate, and 56000 appears in it.
        QTest::newRow("rate not in the table")
            << 3 << 56000 << PortError{}
            << "串口 COM4 没有打开: PC 串口不支持波特率 56000，请选择其他波特率";
        QTest::newRow("setting refused by the device")
            << 1 << 115200 << PortError{K::UnsupportedSetting, "/dev/ttyUSB1", "", ""}
            << "串口 COM4 没有打开: /dev/ttyUSB1 不支持所选的波特率 "
               "115200、停止位或校验，请换一种设置";
        // The %1 must come out untouched: text filled in by chained QString::arg calls would take
        // it for a place still to fill.
        QTest::newRow("the system's words")
            << 1 << 9600 << PortError{K::Other, "/dev/x", "", "I/O error %1"}
            << "串口 COM4 没有打开: I/O error %1";
        QTest::newRow("no words at all")
            << 1 << 9600 << PortError{}
            << "串口 COM4 没有打开: 串口库没有说明原因，请检查设备和连接线";
        QTest::newRow("moved to another device")
            << 1 << 9600 << PortError{K::Moved, "/dev/pts/3", "", "x", "", "/dev/ttyS0"}
            << "COM4 列出时是 /dev/pts/3, 现在是 /dev/ttyS0; 请重新打开程序或刷新串口列表";
        QTest::newRow("moved to nothing")
            << 1 << 9600 << PortError{K::Moved, "/dev/pts/3", "", "x", "", ""}
            << "COM4 列出时是 /dev/pts/3, 现在是 无设备; 请重新打开程序或刷新串口列表";
        // Both paths are equal here, so the sentence needs the added words in brackets to say what
        // changed.
        QTest::newRow("another device under the same name")
            << 1 << 9600 << PortError{K::Moved, "/dev/ttyUSB0", "", "x", "", "/dev/ttyUSB0"}
            << "COM4 列出时是 /dev/ttyUSB0, 现在是 /dev/ttyUSB0 (已是另一个设备); "
               "请重新打开程序或刷新串口列表";
        QTest::newRow("nothing listed, something now")
            << 1 << 9600 << PortError{K::Moved, "", "", "x", "", "/dev/pts/7"}
            << "COM4 列出时是 无设备, 现在是 /dev/pts/7; 请重新打开程序或刷新串口列表";
        QTest::newRow("no serial device, the system's English left out")
            << 1 << 9600 << PortError{K::NotSerial, "/dev/null", "", "Inappropriate ioctl"}
            << "串口 COM4 没有打开: /dev/null 不是串口设备，请检查端口文件夹里 COM4 的链接";
        // Given advice replaces the whole reason: neither the path nor the group "root" shows up
        // in the line.
        QTest::newRow("no permission, the library's advice")
            << 1 << 9600 << PortError{K::NoPermission, "/dev/ttyS0", "root", "", "ADVICE"}
            << "串口 COM4 没有打开: ADVICE";
    }
    void openFailure() {
        QFETCH(int, status);
        QFETCH(int, rate);
        QFETCH(PortError, error);
        QTEST(OpenFailureText(4, rate, static_cast<OpenStatus>(status), error), "line");
    }

    void portLost() {
        QCOMPARE(PortLostText(2, {K::Lost, "/dev/pts/3", "", ""}),
                 QStringLiteral("串口 COM2 已断开 (设备被拔出或程序已结束)，串口已关闭"));
    }

    // 0 stands for "no port number", so COM0 gives the same result as a name that does not fit.
    // The signed rows matter because QString::toInt alone would accept "-1" and "+1".
    void portNumbers_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("port");
        QTest::newRow("COM1") << "COM1" << 1;
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("COM100") << "COM100" << 100;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("COM") << "COM" << 0;
        QTest::newRow("COM0") << "COM0" << 0;
        QTest::newRow("COM-1") << "COM-1" << 0;
        QTest::newRow("COM+1") << "COM+1" << 0;
        QTest::newRow("COM 1") << "COM 1" << 0;
        QTest::newRow("ttyUSB0") << "ttyUSB0" << 0;
    }
    void portNumbers() {
        QFETCH(QString, entry);
        QTEST(PortNumberOf(entry), "port");
    }

    // The brackets appear only when path and description are both there; a single part stands
    // alone.
    void tooltips() {
        QCOMPARE(PortTooltip({"/dev/ttyUSB0", "CP2102 USB to UART"}),
                 QStringLiteral("/dev/ttyUSB0 (CP2102 USB to UART)"));
        QCOMPARE(PortTooltip({"/dev/ttyS0", ""}), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(PortTooltip({"", "adapter"}), QStringLiteral("adapter"));
    }
};

QTEST_GUILESS_MAIN(PortTextsTest)
#include "tst_ui_porttexts.moc"
