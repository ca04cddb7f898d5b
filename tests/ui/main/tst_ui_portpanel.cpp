// SPDX-License-Identifier: MIT
// The port panel: the port list at Load, the remembered settings, opening and closing, what a
// failed open tells the technician, and a port that goes away while open.

#include "tests/ui/main/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

// Plays the technician at the port panel: selects entries by index, presses the buttons, then
// compares the widgets, the simulated ports in f->serial, the stored settings, the monitor and the
// recorded boxes. Ports to be listed and settings to be restored must be in place before
// f->load(), which reads them. The window can be reset and loaded again within one test while
// ports and settings live on, which stands for a restart of the program. Time is virtual and moves
// when a test advances it.
class PortPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void loadListsPortsAndRestoresSettings_data() {
        // Both stored values are list indexes written as text, not port numbers or rates. In the
        // rate list 0 is 300, 5 is 9600 and 11 is 115200.
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<QString>("storedRate");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("rate");
        // A null string means the key is not stored at all; the first entry of each list is then
        // selected.
        QTest::newRow("nothing stored") << QString() << QString() << "COM1"
                                        << "300";
        QTest::newRow("second entry") << "1"
                                      << "11"
                                      << "COM3"
                                      << "115200";
        // Two ports have the indexes 0 and 1, so 2 is the first one past the end; 12 is likewise
        // past the rates. Both fall back to the first entry.
        QTest::newRow("past the list") << "2"
                                       << "12"
                                       << "COM1"
                                       << "300";
        // These texts do occur in the lists, yet they must not be matched by name: as indexes they
        // are unusable.
        QTest::newRow("not a number") << "COM3"
                                      << "9600"
                                      << "COM1"
                                      << "300";
        // The two lists differ here: -1 is kept as "no port selected", while the rate still falls
        // back to 300.
        QTest::newRow("no selection") << "-1"
                                      << "-1"
                                      << ""
                                      << "300";
        // Only -1 itself can mean no selection; anything lower counts as a bad value and gives the
        // first entry.
        QTest::newRow("below -1") << "-2"
                                  << "-5"
                                  << "COM1"
                                  << "300";
        // Spaces are trimmed before the number is read: " 1 " is index 1, the second port, and "
        // 5" is 9600.
        QTest::newRow("spaces around") << " 1 "
                                       << " 5"
                                       << "COM3"
                                       << "9600";
    }
    void loadListsPortsAndRestoresSettings() {
        QFETCH(QString, storedPort);
        QFETCH(QString, storedRate);
        f->serial.addPort(1, {"/dev/ttyUSB0", "USB-Serial Controller"});
        f->serial.addPort(3, {"/dev/pts/4", "kt26sim virtual module"});
        // Testing one value is enough, because the rows store either both or neither.
        if (!storedPort.isNull()) {
            f->settings.save("Config", "ComPort", storedPort);
            f->settings.save("Config", "Baudrate", storedRate);
        }
        f->load();
        auto* ports = f->c<QComboBox>("ComboPort");
        QCOMPARE(ports->count(), 2);
        QCOMPARE(ports->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(ports->itemText(1), QStringLiteral("COM3"));
        QTEST(ports->currentText(), "port");
        QTEST(f->c<QComboBox>("Combt")->currentText(), "rate");
        // An unusable stored value is replaced silently, without a box.
        QVERIFY(f->messages.shown.empty());
    }

    void portEntriesNameTheirDevice() {
        f->serial.addPort(1, {"/dev/ttyUSB0", "USB-Serial Controller"});
        // With no description the tooltip is the bare path, without empty brackets after it.
        f->serial.addPort(2, {"/dev/pts/4", ""});
        f->load();
        auto* ports = f->c<QComboBox>("ComboPort");
        QCOMPARE(ports->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/ttyUSB0 (USB-Serial Controller)"));
        QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/pts/4"));
    }

    // Parity and stop bits are ours, in [Port] by name beside the port's number; the two
    // [Config] keys stay as they are.
    void lineSettingsRestored_data() {
        QTest::addColumn<QString>("storedParity");
        QTest::addColumn<QString>("storedStop");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stop");
        QTest::newRow("nothing stored") << QString() << QString() << "None"
                                        << "1";
        QTest::newRow("even, two") << "Even"
                                   << "2"
                                   << "Even"
                                   << "2";
        // The stored name is matched without regard to case or outer spaces, but the list shows
        // its own spelling.
        QTest::newRow("any case, spaces") << " odd"
                                          << " 2 "
                                          << "Odd"
                                          << "2";
        // A name that is not in the list leaves the default, None or 1, instead of clearing the
        // selection.
        QTest::newRow("no such entries") << "Mark"
                                         << "1.5"
                                         << "None"
                                         << "1";
        // As indexes these would select Even and two stop bits. Read as names, "2" is no parity
        // and falls back to None, while "1" is one stop bit.
        QTest::newRow("indexes are not names") << "2"
                                               << "1"
                                               << "None"
                                               << "1";
    }
    void lineSettingsRestored() {
        QFETCH(QString, storedParity);
        QFETCH(QString, storedStop);
        f->serial.addPort(1);
        if (!storedParity.isNull()) {
            f->settings.save("Port", "Parity", storedParity);
            f->settings.save("Port", "StopBits", storedStop);
        }
        f->load();
        QTEST(f->c<QComboBox>("Parity")->currentText(), "parity");
        QTEST(f->c<QComboBox>("StopBit")->currentText(), "stop");
        QVERIFY(f->messages.shown.empty());
    }

    // Saved as they change, at "打开" and at Unload; the next window starts with them.
    void lineSettingsSaved() {
        f->serial.addPort(1);
        f->load();
        // Loading alone must not write the defaults into the settings.
        QVERIFY(!f->settings.get("Port", "Parity"));
        // Changing one of the two lists saves both, so StopBits is stored below although it was
        // not touched.
        f->select("Parity", 2);
        QCOMPARE(f->settings.get("Port", "Parity"), std::optional<QString>("Even"));
        QCOMPARE(f->settings.get("Port", "StopBits"), std::optional<QString>("1"));
        f->select("StopBit", 1);
        QCOMPARE(f->settings.get("Port", "StopBits"), std::optional<QString>("2"));
        // Port 1 is the first entry, hence the stored ComPort "0"; rate index 6 is 19200.
        f->openPort(1, 6);
        QCOMPARE(f->serial.mode(1), 24 | 3 | 4);
        QCOMPARE(f->settings.get("Config", "ComPort"), std::optional<QString>("0"));
        QCOMPARE(f->settings.get("Config", "Baudrate"), std::optional<QString>("6"));
        // The line settings are locked while the port is open, so it is closed before the parity
        // is changed.
        f->click("cmdClosePort");
        f->select("Parity", 1);
        // The change just made has already stored "Odd". Erasing it proves that Unload writes the
        // key again; otherwise the older save would satisfy the check.
        f->settings.values.erase({"Port", "Parity"});
        f->window.reset();
        QCOMPARE(f->settings.get("Port", "Parity"), std::optional<QString>("Odd"));
        QCOMPARE(f->settings.get("Port", "StopBits"), std::optional<QString>("2"));
        // Guards the [Config] section: a key there other than ComPort and Baudrate fails the test
        // and is named in the output.
        for (const auto& [key, value] : f->settings.values) {
            QVERIFY2(key.first != "Config" || key.second == "ComPort" || key.second == "Baudrate",
                     qPrintable(key.second));
        }
        // A second window over the same settings, as after a restart.
        f->load();
        QCOMPARE(f->c<QComboBox>("Parity")->currentText(), QStringLiteral("Odd"));
        QCOMPARE(f->c<QComboBox>("StopBit")->currentText(), QStringLiteral("2"));
        QCOMPARE(f->c<QComboBox>("Combt")->currentText(), QStringLiteral("19200"));
    }

    void loadSetsThePanel() {
        f->serial.addPort(2);
        f->load();
        QVERIFY(f->window->AllowMonitor);
        QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{0});
        QCOMPARE(f->c<QComboBox>("StopBit")->currentText(), QStringLiteral("1"));
        QCOMPARE(f->c<QComboBox>("Parity")->currentText(), QStringLiteral("None"));
        QVERIFY(f->enabled("ComboPort"));
        QVERIFY(f->enabled("cmdOpenPort"));
        QVERIFY(!f->enabled("cmdClosePort"));
        // In milliseconds. portLostWhileOpen relies on it when it advances the clock by 60.
        QCOMPARE(f->window->timerPCComm().interval(), 50);
        // The module's own lists start with no entry.
        QCOMPARE(f->index("bt"), -1);
        QCOMPARE(f->index("sensor_type"), -1);
    }

    void noPortFound() {
        // The rate must be restored even when there is no port to select: 6 gives 19200.
        f->settings.save("Config", "Baudrate", "6");
        f->load();
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QCOMPARE(f->messages.shown[0], (Message{"未发现串口!", MessageIcon::Information, "警告"}));
        QCOMPARE(f->c<QComboBox>("ComboPort")->count(), 0);
        QCOMPARE(f->c<QComboBox>("Combt")->currentText(), QStringLiteral("19200"));
        // With nothing to open, "打开" does nothing.
        f->click("cmdOpenPort");
        QVERIFY(f->messages.shown.size() == 1);
        // The click added no line. The empty string stays last in the list; a later line goes in
        // before it, as failedOpenTellsWhy shows.
        QCOMPARE(f->monitor(), QStringList({"本软件不支持43000波特率", ""}));
    }

    void openAndClose() {
        f->serial.addPort(1);
        // The second port has number 12 but index 1, so mixing up the two would show: port 12 must
        // be opened and "1" stored.
        f->serial.addPort(12);
        f->load();
        f->select("StopBit", 1);
        f->select("Parity", 2);
        f->openPort(12, 6);
        QVERIFY(f->serial.isOpen(12));
        // COM1 was swept at Load and must not have been left open.
        QVERIFY(!f->serial.isOpen(1));
        QCOMPARE(f->serial.baud(12), 19200);
        // Even parity (24) | eight data bits (3) | two stop bits (4).
        QCOMPARE(f->serial.mode(12), 24 | 3 | 4);
        QVERIFY(f->window->oComm()->PortOpen());
        QVERIFY(!f->enabled("ComboPort"));
        QVERIFY(!f->enabled("cmdOpenPort"));
        QVERIFY(f->enabled("cmdClosePort"));
        // The line settings and Command1 are locked while the port is open, and must all be free
        // again after closing.
        for (const char* name : {"Command1", "Combt", "StopBit", "Parity"}) {
            QVERIFY2(!f->enabled(name), name);
        }
        QCOMPARE(f->settings.get("Config", "ComPort"), std::optional<QString>("1"));
        QCOMPARE(f->settings.get("Config", "Baudrate"), std::optional<QString>("6"));
        // A successful open is not reported in the monitor; the list is the same as after Load.
        QCOMPARE(f->monitor(), QStringList({"本软件不支持43000波特率", ""}));

        f->click("cmdClosePort");
        QVERIFY(!f->serial.isOpen(12));
        QVERIFY(f->enabled("ComboPort"));
        QVERIFY(f->enabled("cmdOpenPort"));
        QVERIFY(!f->enabled("cmdClosePort"));
        for (const char* name : {"Command1", "Combt", "StopBit", "Parity"}) {
            QVERIFY2(f->enabled(name), name);
        }
    }

    void nothingHappensWithoutAUsableSelection_data() {
        QTest::addColumn<QString>("portEntry");
        QTest::addColumn<int>("rateIndex");
        // Here the port entry is good and only the rate is missing; the other rows have a good
        // rate and an entry that gives no port number.
        QTest::newRow("no rate") << "COM1" << -1;
        QTest::newRow("entry without number") << "USB" << 5;
        QTest::newRow("COM alone") << "COM" << 5;
        // The whole rest of the text must be a number: reading just the leading digits would open
        // COM1.
        QTest::newRow("number with letters") << "COM1a" << 5;
    }
    void nothingHappensWithoutAUsableSelection() {
        QFETCH(QString, portEntry);
        QFETCH(int, rateIndex);
        f->serial.addPort(1);
        f->load();
        auto* ports = f->c<QComboBox>("ComboPort");
        // COM1 is already listed by Load; the malformed entries have to be added by hand.
        if (ports->findText(portEntry) < 0) {
            ports->addItem(portEntry);
        }
        ports->setCurrentIndex(ports->findText(portEntry));
        f->select("Combt", rateIndex);
        f->click("cmdOpenPort");
        QCOMPARE(f->serial.openCount(1), 1); // the sweep of GetComPortList only
        QVERIFY(!f->window->oComm()->PortOpen());
        // Nothing was attempted, so nothing is saved, unlike a failed open, which does store the
        // choice.
        QVERIFY(!f->settings.get("Config", "ComPort"));
        QVERIFY(f->enabled("Combt"));
    }

    // A failed open leaves the line settings free to change and says why, in the monitor only.
    void failedOpenTellsWhy_data() {
        QTest::addColumn<int>("rateIndex");
        // The error the simulated port reports, as an int. With None the port itself would open,
        // so the refusal must come from the rate.
        QTest::addColumn<int>("openError");
        QTest::addColumn<QString>("line");
        using K = PortError::Kind;
        // Rates 43000 and 56000 are in the list at 8 and 9 but cannot be used on the PC side, so
        // the advice is to pick another.
        QTest::newRow("43000") << 8 << int(K::None)
                               << "串口 COM2 没有打开: PC 串口不支持波特率 43000，请选择其他波特率";
        QTest::newRow("56000") << 9 << int(K::None)
                               << "串口 COM2 没有打开: PC 串口不支持波特率 56000，请选择其他波特率";
        // Index 5 is 9600, a usable rate, which leaves the device as the cause. In these rows the
        // simulated port's own text, "refused", follows the advice in brackets.
        QTest::newRow("no permission")
            << 5 << int(K::NoPermission)
            << "串口 COM2 没有打开: 没有访问 /dev/ttyS1 的权限。请用 ls -l /dev/ttyS1 查看设备所属"
               "的组，执行 sudo usermod -aG <组名> $USER 然后重新登录 (refused)";
        QTest::newRow("in use")
            << 5 << int(K::InUse)
            << "串口 COM2 没有打开: /dev/ttyS1 正被其他程序使用，请先关闭那个程序"
               " (refused)";
        QTest::newRow("no device")
            << 5 << int(K::NoSuchDevice)
            << "串口 COM2 没有打开: 没有这个设备 /dev/ttyS1，请检查连接线或重新插上串口适配器"
               " (refused)";
    }
    void failedOpenTellsWhy() {
        QFETCH(int, rateIndex);
        QFETCH(int, openError);
        QFETCH(QString, line);
        f->serial.addPort(2, {"/dev/ttyS1", ""});
        f->load();
        if (openError != int(PortError::Kind::None)) {
            // Set after load(): a port refused during Load's sweep would already put a line of its
            // own into the monitor, and the exact comparison below would fail.
            f->serial.setOpenError(2, PortError::Kind(openError));
        }
        f->openPort(2, rateIndex);
        QVERIFY(!f->window->oComm()->PortOpen());
        QVERIFY(f->messages.shown.empty());
        // Exactly one line is added to what Load wrote.
        QCOMPARE(f->monitor(), QStringList({"本软件不支持43000波特率", line, ""}));
        QVERIFY(f->enabled("cmdOpenPort"));
        QVERIFY(!f->enabled("cmdClosePort"));
        for (const char* name : {"Command1", "Combt", "StopBit", "Parity"}) {
            QVERIFY2(f->enabled(name), name);
        }
        // The settings are saved even so, as the operator chose them.
        QCOMPARE(f->settings.get("Config", "Baudrate"),
                 std::optional<QString>(QString::number(rateIndex)));
    }

    // The operator picks another rate after a refused one and opens without restarting.
    void anotherRateAfterARefusedOne() {
        f->serial.addPort(2);
        f->load();
        // Index 8 is the refused rate 43000.
        f->openPort(2, 8);
        QVERIFY(!f->serial.isOpen(2));
        // Only the rate is changed. The port selection must have survived the failed open, or the
        // second press would have nothing to open.
        f->select("Combt", 5);
        f->click("cmdOpenPort");
        QVERIFY(f->serial.isOpen(2));
        QCOMPARE(f->serial.baud(2), 9600);
    }

    void portLostWhileOpen() {
        f->serial.addPort(3, {"/dev/pts/7", "kt26sim virtual module"});
        f->load();
        f->openPort(3);
        // Lets the 50 ms timer run with a healthy device first, so the port is lost in the middle
        // of normal work and not while opening.
        f->time.advanceMs(120);
        f->serial.loseDevice(3);
        // Longer than one 50 ms period, so at least one tick falls after the loss, whatever the
        // phase of the timer.
        f->time.advanceMs(60);
        QVERIFY(!f->window->oComm()->PortOpen());
        QVERIFY(f->enabled("ComboPort"));
        QVERIFY(f->enabled("cmdOpenPort"));
        QVERIFY(!f->enabled("cmdClosePort"));
        for (const char* name : {"Command1", "Combt", "StopBit", "Parity"}) {
            QVERIFY2(f->enabled(name), name);
        }
        // One line tells of the loss, with the library's own text in brackets at the end; no box
        // interrupts the technician.
        QCOMPARE(f->monitor(),
                 QStringList({"本软件不支持43000波特率",
                              "串口 COM3 已断开 (设备被拔出或程序已结束)，串口已关闭 (device gone)",
                              ""}));
        QVERIFY(f->messages.shown.empty());
    }

    void closingTheWindowClosesThePort() {
        f->serial.addPort(1);
        f->load();
        f->openPort(1);
        QVERIFY(f->serial.isOpen(1));
        // close() does not destroy the window object, so it can still be questioned below.
        f->window->close();
        QVERIFY(!f->serial.isOpen(1));
        // Both pointers are null after closing, so code that can run later has to test them before
        // use.
        QVERIFY(!f->window->oComm());
        QVERIFY(!f->window->oAC());
    }

    // The restart and reset keys come from the settings, decimal or 0x-hex.
    void moduleKeysFromSettings_data() {
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("reset");
        QTest::addColumn<QString>("restartFrame");
        QTest::addColumn<QString>("resetFrame");
        // Byte by byte: slave address 01, function 06, two bytes of register (00 25 or 01 09), the
        // key with its high byte first, then a two-byte checksum.
        QTest::newRow("defaults") << QString() << QString() << "01 06 00 25 55 AA 27 2E"
                                  << "01 06 01 09 A5 5A A3 5F";
        // 4660 is 0x1234, so both notations must put the same bytes 12 34 into the frame.
        QTest::newRow("hex and decimal") << "0x1234"
                                         << "4660"
                                         << "01 06 00 25 12 34 95 76"
                                         << "01 06 01 09 12 34 55 43";
        // Short values are padded to two bytes: 0xa becomes 00 0A, and 0x00fF becomes 00 FF.
        QTest::newRow("one to four hex digits, either case") << "0xa"
                                                             << "0x00fF"
                                                             << "01 06 00 25 00 0A 18 06"
                                                             << "01 06 01 09 00 FF 18 74";
    }
    void moduleKeysFromSettings() {
        QFETCH(QString, restart);
        QFETCH(QString, reset);
        // A row stores both keys or neither; with neither, the built-in defaults are sent.
        if (!restart.isNull()) {
            f->settings.save("Module", "RestartKey", restart);
            f->settings.save("Module", "ResetKey", reset);
        }
        f->serial.addPort(1);
        f->load();
        f->openPort(1);
        // The address becomes the first byte of the frames, the 01 in the expected texts.
        f->setText("Slaveaddr", "1");
        // Command38 sends the restart frame and Command25 the reset frame; the order of the clicks
        // is the order in written.
        f->click("Command38");
        f->click("Command25");
        const auto written = f->serial.written(1);
        QCOMPARE(written.size(), std::size_t(2));
        QTEST(QString::fromStdString(GetHEXString(written[0])), "restartFrame");
        QTEST(QString::fromStdString(GetHEXString(written[1])), "resetFrame");
    }

    // A value that is no key stops the command that needs it, with one message naming the
    // key, the value and the allowed form; the other command still sends.
    void badModuleKeySendsNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // 65535 is the largest key, so 65536 and 0x10000 are the first values refused. Unlike the
        // stored list indexes, a key is not trimmed (" 12"), and the prefix must be a small 0x.
        // Signs, exponents and a prefix without digits are refused too.
        for (const char* value : {"0x1FFFF", "-1", "1e3", "", "0x+12", "0x 12", " 12", "0X12",
                                  "65536", "0x10000", "0x", "key"}) {
            QTest::newRow(qPrintable(QStringLiteral("RestartKey=%1").arg(value)))
                << "RestartKey" << value;
        }
        QTest::newRow("ResetKey=0x1FFFF") << "ResetKey"
                                          << "0x1FFFF";
    }
    void badModuleKeySendsNothing() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Only the key under test is stored, so the other command still has its default to send.
        f->settings.save("Module", key, value);
        f->serial.addPort(1);
        f->load();
        f->openPort(1);
        f->setText("Slaveaddr", "1");
        const bool restart = key == "RestartKey";
        f->click(restart ? "Command38" : "Command25");
        // The key is checked before anything goes out: not even part of a frame may reach the
        // port.
        QVERIFY(f->serial.written(1).empty());
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        // Both values go into one arg() call, which fills the places in a single pass, so a
        // percent sign in the value would not be taken for a place.
        const QString expected =
            QStringLiteral("设置中 [Module] %1 的值 \"%2\" 不能用: 只能是 0 到 "
                           "65535 的十进制数, 或 0x 后跟 1 到 4 位十六进制"
                           "数字 (例如 0x55AA)。命令没有发送")
                .arg(key, value);
        QCOMPARE(f->messages.shown[0].text, expected);
        // The other command, with its good key, must go through and add no second message.
        f->click(restart ? "Command25" : "Command38");
        QCOMPARE(f->serial.written(1).size(), std::size_t(1));
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
    }

private:
    // Built anew for each data row, so ports, settings and messages start empty.
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(PortPanelTest)
#include "tst_ui_portpanel.moc"
