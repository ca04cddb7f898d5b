// SPDX-License-Identifier: MIT
// Every outcome in the monitor and the live port list, end to end on real time: the real
// window and serial backend against kt26sim modules and their named faults on pseudo-terminals.

#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 21;
constexpr int kLatePort = 22;
constexpr int kRate9600Entry = 5;
constexpr int kRate19200Entry = 6;
// Past the longest wait here (971 ms at 9600 bit/s) and the reply timer after it.
constexpr int kOutcomeTimeoutMs = 3000;

const QString kRequest = QStringLiteral("01 03 00 0A 00 01 A4 08");

} // namespace

class OutcomesEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init() {
        w = std::make_unique<RealWindow>();
        QVERIFY(w->valid());
    }
    void cleanup() {
        w->close();
        sim.reset();
        late.reset();
        w.reset();
    }

    // The named faults and the technician's usual mistakes, each with its exact lines after
    // the request's two.
    void outcomeLines_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("rateEntry");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no-reply")
            << QStringList{"--fault", "no-reply"} << kRate9600Entry << "1"
            << QStringList{"发送: ", kRequest,
                           "无应答 (已等待 971 ms): 请检查波特率 (9600)、校验 (None) 和站地址 (1) "
                           "是否与模块一致"};
        QTest::newRow("bad-crc") << QStringList{"--fault", "bad-crc"} << kRate9600Entry << "1"
                                 << QStringList{"发送: ", kRequest,
                                                "校验错误: 01 03 02 00 FD 79 3A"};
        QTest::newRow("wrong station")
            << QStringList{} << kRate9600Entry << "9"
            << QStringList{"发送: ", "09 03 00 0A 00 01 A5 40",
                           "无应答 (已等待 971 ms): 请检查波特率 (9600)、校验 (None) 和站地址 (9) "
                           "是否与模块一致"};
        QTest::newRow("wrong rate")
            << QStringList{} << kRate19200Entry << "1"
            << QStringList{"发送: ", kRequest,
                           "无应答 (已等待 961 ms): 请检查波特率 (19200)、校验 (None) 和站地址 (1) "
                           "是否与模块一致"};
        QTest::newRow("answered") << QStringList{} << kRate9600Entry << "1"
                                  << QStringList{"发送: ", kRequest,
                                                 "接收: ", "01 03 02 00 FD 79 C5"};
    }
    void outcomeLines() {
        QFETCH(QStringList, options);
        QFETCH(int, rateEntry);
        QFETCH(QString, station);
        QFETCH(QStringList, lines);
        sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start(QStringList{"--com", QString::number(kPort)} + options,
                           w->filePath("sim.log")));
        load();
        w->open(kPort, rateEntry);
        QVERIFY(w->window->oComm()->PortOpen());
        w->window->panel().setText("Slaveaddr", station.toStdString());
        w->window->panel().setText("TC", "?");
        const int from = int(monitor().size()) - 1;
        w->window->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(monitor().mid(from, lines.size()), lines, kOutcomeTimeoutMs);
        QTest::qWait(kOutcomeTimeoutMs); // and nothing after them
        QCOMPARE(monitor().mid(from), lines + QStringList{""});
        const bool answered = lines.contains(QStringLiteral("接收: "));
        QCOMPARE(QString::fromStdString(w->window->panel().text("TC")),
                 answered ? QStringLiteral("25.3") : QString());
    }

    // A module started after the window is listed when the list is opened, and opens; ended,
    // it goes from the list at the next opening, and the entry selected before is not replaced
    // by another port.
    void moduleAppearsAndVanishes() {
        sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start({"--com", QString::number(kPort)}, w->filePath("sim.log")));
        load();
        QCOMPARE(entries(), QStringList({"COM21"}));
        late = std::make_unique<SimProcess>();
        QVERIFY(late->start({"--com", QString::number(kLatePort)}, w->filePath("late.log")));
        QCOMPARE(entries(), QStringList({"COM21"}));
        popup();
        QCOMPARE(entries(), QStringList({"COM21", "COM22"}));
        w->open(kLatePort, kRate9600Entry);
        QVERIFY(w->window->oComm()->PortOpen());
        w->window->panel().setText("Slaveaddr", "1");
        w->window->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(w->window->panel().text("TC")),
                                  QStringLiteral("25.3"), kOutcomeTimeoutMs);
        w->window->control<QPushButton>("cmdClosePort")->click();

        late->stop();
        popup();
        QCOMPARE(entries(), QStringList({"COM21"}));
        QCOMPARE(combo("ComboPort")->currentIndex(), -1);
        QCOMPARE(w->settings->get("Port", "ComNumber"), std::optional<QString>("22"));

        // The next run remembers COM22 by its number: with it gone nothing is selected, though
        // the stored index 1 would once have meant COM21's neighbour.
        w->close();
        load();
        QCOMPARE(combo("ComboPort")->currentIndex(), -1);
        late = std::make_unique<SimProcess>();
        QVERIFY(late->start({"--com", QString::number(kLatePort)}, w->filePath("late2.log")));
        popup();
        QCOMPARE(combo("ComboPort")->currentText(), QStringLiteral("COM22"));
    }

private:
    void load() {
        if (!w->backend) {
            // The modules' links only: the machine's own serial devices are not the test's.
            w->backend = std::make_unique<QtSerialLibrary>(
                w->portsFolder(), [] { return std::vector<SystemPort>{}; });
        }
        QVERIFY(w->show());
        w->window->setShowOutcomes(true);
    }
    QComboBox* combo(const char* name) const { return w->combo(name); }
    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < combo("ComboPort")->count(); ++i) {
            out << combo("ComboPort")->itemText(i);
        }
        return out;
    }
    void popup() {
        combo("ComboPort")->showPopup();
        combo("ComboPort")->hidePopup();
    }
    QStringList monitor() const { return w->monitorLines(); }

    std::unique_ptr<RealWindow> w;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<SimProcess> late;
};

QTEST_MAIN(OutcomesEndToEnd)
#include "tst_e2e_outcomes.moc"
