// SPDX-License-Identifier: MIT
// A port list entry opens the device it was listed with, or nothing: real pseudo-terminals and
// the QSerialPort backend in a private ports folder, the window on virtual time.

#include "testing/virtualclock.h"
#include "tests/ui/main/ptyports.h"
#include "ui/main/frmmain.h"
#include "ui/main/porttexts.h"
#include "ui/widgets/monitoredit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

using namespace kt26;
using namespace kt26::testing;

class PortIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        messages.shown.clear();
        ports = std::make_unique<PtyPorts>();
        a = std::make_unique<Pty>();
        b = std::make_unique<Pty>();
        QVERIFY(ports->config.isValid() && a->valid() && b->valid());
    }
    void cleanup() {
        window.reset();
        library.reset();
        ports.reset();
    }

    // The case: a virtual module on COM1 ends and removes its link, a system device
    // moves up to number 1, and "打开" on the old entry must not reach it.
    void linkRemovedAndItsNumberTaken() {
        QVERIFY(ports->pin(1, a->slave()));
        ports->system = {{b->slave(), QStringLiteral("built-in")}};
        load();
        QCOMPARE(entries(), (QStringList{"COM1", "COM2"}));
        QVERIFY(ports->unpin(1));
        open("COM1");
        expectRefused(QStringLiteral("COM1 列出时是 %1, 现在是 %2; 请重新打开程序或刷新串口列表")
                          .arg(a->slave(), b->slave()));
    }

    // And the other way round: a link pinned after Load hides the listed system device.
    void entryPinnedAfterLoad() {
        ports->system = {{a->slave(), QStringLiteral("built-in")}};
        load();
        QCOMPARE(entries(), (QStringList{"COM1"}));
        QVERIFY(ports->pin(1, b->slave()));
        open("COM1");
        expectRefused(QStringLiteral("COM1 列出时是 %1, 现在是 %2; 请重新打开程序或刷新串口列表")
                          .arg(a->slave(), b->slave()));
    }

    void linkRemovedAndNothingTakesIt() {
        QVERIFY(ports->pin(3, a->slave()));
        load();
        QCOMPARE(entries(), (QStringList{"COM3"}));
        QVERIFY(ports->unpin(3));
        open("COM3");
        expectRefused(
            QStringLiteral("COM3 列出时是 %1, 现在是 无设备; 请重新打开程序或刷新串口列表")
                .arg(a->slave()));
    }

    // Control: an entry whose number still means its device opens and writes to it.
    void unchangedEntryOpens() {
        QVERIFY(ports->pin(1, a->slave()));
        ports->system = {{b->slave(), QStringLiteral("built-in")}};
        load();
        open("COM2");
        QVERIFY(window->oComm()->PortOpen());
        read();
        QCOMPARE(b->received().toHex(' ').toUpper(), QByteArray("01 03 00 0A 00 01 A4 08"));
        QVERIFY(a->received().isEmpty());
    }

    // A pinned entry that is no serial device is not listed, and opening it says so instead of
    // blaming the rate.
    void notSerialDevice_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/null") << "null";
        QTest::newRow("regular file") << "file";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "dir";
    }
    void notSerialDevice() {
        QFETCH(QString, kind);
        QString target = QStringLiteral("/dev/null");
        if (kind == "file") {
            target = ports->config.filePath(QStringLiteral("notes.txt"));
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "fifo") {
            target = ports->config.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else if (kind == "dir") {
            target = ports->config.filePath(QStringLiteral("folder"));
            QVERIFY(QDir().mkpath(target));
        }
        QVERIFY(ports->pin(4, target));
        load();
        QVERIFY(entries().isEmpty());
        QCOMPARE(library->sio_open(4), -1);
        const PortError e = library->lastError(4);
        QCOMPARE(e.kind, PortError::Kind::NotSerial);
        QCOMPARE(
            OpenFailureText(4, 9600, OpenStatus::LibraryFailed, e),
            QStringLiteral("串口 COM4 没有打开: %1 不是串口设备，请检查端口文件夹里 COM4 的链接")
                .arg(target));
    }

private:
    void load() {
        library = ports->library();
        window = std::make_unique<frmMain>(time, *library, settings, messages);
        window->show();
    }
    QStringList entries() const {
        auto* list = window->control<QComboBox>(QStringLiteral("ComboPort"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            names.append(list->itemText(i));
        }
        return names;
    }
    void open(const QString& entry) {
        auto* list = window->control<QComboBox>(QStringLiteral("ComboPort"));
        list->setCurrentIndex(list->findText(entry));
        window->control<QComboBox>(QStringLiteral("Combt"))->setCurrentIndex(5);
        window->control<QPushButton>(QStringLiteral("cmdOpenPort"))->click();
    }
    void read() {
        window->control<QLineEdit>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
        window->control<QPushButton>(QStringLiteral("Command8"))->click();
    }
    QString lastLine() const {
        const QStringList lines =
            window->control<MonitorEdit>(QStringLiteral("txtMonitor"))->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    // Refused with `line`, the port closed, and a read afterwards writes to neither terminal.
    void expectRefused(const QString& line) {
        QCOMPARE(lastLine(), line);
        QVERIFY(!window->oComm()->PortOpen());
        read();
        QCOMPARE(messages.shown.size(), std::size_t(1));
        QCOMPARE(messages.shown[0].text, QStringLiteral("串口未打开!"));
        QVERIFY(a->received().isEmpty());
        QVERIFY(b->received().isEmpty());
    }

    testing::VirtualClock time;
    MemorySettingsStore settings;
    CapturedMessages messages;
    std::unique_ptr<PtyPorts> ports;
    std::unique_ptr<Pty> a;
    std::unique_ptr<Pty> b;
    std::unique_ptr<QtSerialLibrary> library;
    std::unique_ptr<frmMain> window;
};

QTEST_MAIN(PortIdentityTest)
#include "tst_ui_portidentity.moc"
