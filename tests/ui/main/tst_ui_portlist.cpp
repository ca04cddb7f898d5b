// SPDX-License-Identifier: MIT
// The live port list: opening the drop-down lists the ports again, and the remembered port is
// kept by its COM number, so a changed list never selects another port.

#include "tests/ui/main/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

class PortListTest : public QObject {
    Q_OBJECT

private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    // A module plugged in after start shows up when the list is opened; one unplugged goes.
    // The selected port stays selected while it is listed, and nothing is selected once it
    // has gone.
    void openingTheListSweepsAgain() {
        f->serial.addPort(1);
        f->load();
        QCOMPARE(entries(), QStringList({"COM1"}));
        f->serial.addPort(4, {"/dev/pts/9", "kt26sim virtual module"});
        QCOMPARE(entries(), QStringList({"COM1"})); // not before the list is opened
        popup();
        QCOMPARE(entries(), QStringList({"COM1", "COM4"}));
        QCOMPARE(ports()->currentText(), QStringLiteral("COM1"));
        QCOMPARE(ports()->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/pts/9 (kt26sim virtual module)"));

        ports()->setCurrentIndex(1);
        f->serial.addPort(2);
        popup();
        QCOMPARE(entries(), QStringList({"COM1", "COM2", "COM4"}));
        QCOMPARE(ports()->currentText(), QStringLiteral("COM4"));

        f->serial.removePort(4);
        popup();
        QCOMPARE(entries(), QStringList({"COM1", "COM2"}));
        QCOMPARE(ports()->currentIndex(), -1);
        QVERIFY(f->messages.shown.empty());
    }

    // With nothing at Load ("未发现串口!"), a module plugged in later is found by opening the
    // list, and opens.
    void firstPortAfterStart() {
        f->load();
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        f->serial.addPort(3);
        popup();
        QCOMPARE(entries(), QStringList({"COM3"}));
        f->openPort(3);
        QVERIFY(f->window->oComm()->PortOpen());
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
    }

    // A device refused at Load is told once, not at every opening of the list.
    void refusalToldOnce() {
        f->serial.addPort(1);
        f->serial.addPort(2, {"/dev/ttyUSB0", ""});
        f->serial.setOpenError(2, PortError::Kind::NoPermission);
        f->load();
        const qsizetype lines = f->monitor().size();
        QVERIFY(f->monitor()[lines - 2].startsWith(QStringLiteral("串口 COM2 (/dev/ttyUSB0)")));
        popup();
        popup();
        QCOMPARE(f->monitor().size(), lines);
    }

    // Pressing "打开" remembers the number beside the index.
    void openRemembersTheNumber() {
        f->serial.addPort(2);
        f->serial.addPort(7);
        f->load();
        f->openPort(7);
        QCOMPARE(f->settings.get("Port", "ComNumber"), std::optional<QString>("7"));
        QCOMPARE(f->settings.get("Config", "ComPort"), std::optional<QString>("1"));
    }

    // The remembered number selects its own port in a changed list, or none; without it (or
    // with no number in it) the index selects, as it always has.
    void rememberedNumber_data() {
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<QString>("number"); // null: not stored
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("selected");
        QTest::newRow("same list") << QList<int>{1, 3} << "3"
                                   << "1"
                                   << "COM3";
        QTest::newRow("a port before it") << QList<int>{1, 2, 3} << "3"
                                          << "1"
                                          << "COM3";
        QTest::newRow("its port gone") << QList<int>{1, 2} << "3"
                                       << "1"
                                       << "";
        QTest::newRow("its port gone, index past the list") << QList<int>{1} << "3"
                                                            << "1"
                                                            << "";
        QTest::newRow("no number: the index") << QList<int>{1, 2, 3} << QString() << "1"
                                              << "COM2";
        QTest::newRow("not a number: the index") << QList<int>{1, 2, 3} << "COM3"
                                                 << "1"
                                                 << "COM2";
        QTest::newRow("out of range: the index") << QList<int>{1, 2, 3} << "101"
                                                 << "2"
                                                 << "COM3";
    }
    void rememberedNumber() {
        QFETCH(QList<int>, listed);
        QFETCH(QString, number);
        QFETCH(QString, index);
        for (int port : listed) {
            f->serial.addPort(port);
        }
        if (!number.isNull()) {
            f->settings.save("Port", "ComNumber", number);
        }
        f->settings.save("Config", "ComPort", index);
        f->load();
        QTEST(ports()->currentText(), "selected");
    }

    // The number rides through a run: opened as COM3, the list changes, the next run selects
    // COM3 again, and its index is saved anew.
    void numberAcrossRuns() {
        f->serial.addPort(1);
        f->serial.addPort(3);
        f->load();
        f->openPort(3);
        f->window.reset();
        f->serial.addPort(2);
        f->load();
        QCOMPARE(ports()->currentText(), QStringLiteral("COM3"));
        f->click("cmdOpenPort");
        QCOMPARE(f->settings.get("Config", "ComPort"), std::optional<QString>("2"));
    }

private:
    QComboBox* ports() const { return f->c<QComboBox>("ComboPort"); }
    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < ports()->count(); ++i) {
            out << ports()->itemText(i);
        }
        return out;
    }
    void popup() {
        ports()->showPopup();
        ports()->hidePopup();
    }

    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(PortListTest)
#include "tst_ui_portlist.moc"
