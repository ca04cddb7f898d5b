// SPDX-License-Identifier: MIT
// The window's menu end to end: the real window on real time, its link and the client's
// transport over the QSerialPort backend, against kt26sim on a pseudo-terminal.

#include "commission/linesettings.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/applywords.h"
#include "ui/tools/finddialog.h"
#include "ui/tools/profiledialog.h"
#include "ui/tools/readall.h"
#include "ui/tools/recordsdialog.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/shapewidget.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kReplyTimeoutMs = 3000;
constexpr int kReadAllTimeoutMs = 5000;
constexpr int kModulePort = 7;
constexpr int kOtherPort = 8; // a module at 19200 bit/s, 2 stop bits, station 5
constexpr int kFindTimeoutMs = 30000;

} // namespace

class MenuEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(w.valid());
        // An analog input half way through 0 to 5 V, so every AD read has a known reading.
        QVERIFY(
            sim.start({"--com", QString::number(kModulePort), "--sensor", "0~5V", "--input", "2.5"},
                      w.filePath("sim.log")));
        QVERIFY(other.start({"--com", QString::number(kOtherPort), "--baud", "19200", "--stop", "2",
                             "--address", "5"},
                            w.filePath("other.log")));
        w.messages.answer = true; // 是 to 档案's question before it applies
        QVERIFY(w.show());
        QVERIFY(w.open(kModulePort));
        w->panel().setText("Slaveaddr", "1");
    }

    void cleanupTestCase() {
        w.close();
        if (QTest::currentTestFailed()) {
            qWarning("kt26sim log:\n%s", qPrintable(sim.log()));
        }
    }

    // 全部读取 leaves every field as pressing each read button in turn does, well within a
    // second at 9600 bit/s, and gives the port back to the window.
    void readAllFillsEveryField() {
        for (std::string_view b : tools::ReadAll::Buttons()) {
            const QString button = QString::fromUtf8(b.data(), qsizetype(b.size()));
            const qsizetype before = MonitorLines(*w).size();
            w->control<QPushButton>(button)->click();
            // Sent, then the reply: "发送: ", frame, "接收: ", frame.
            QTRY_VERIFY2_WITH_TIMEOUT(MonitorLines(*w).size() >= before + 4, qPrintable(button),
                                      kReplyTimeoutMs);
            QCOMPARE(MonitorLines(*w).value(before + 1), QStringLiteral("接收: "));
        }
        const QMap<QString, QString> byButtons = ShownFields(*w);
        QCOMPARE(byButtons.value("TC"), QStringLiteral("25.3"));
        QCOMPARE(byButtons.value("MAV"), QStringLiteral("2.500V"));

        BlankEveryField(*w);
        QVERIFY(ShownFields(*w) != byButtons);
        const qsizetype before = MonitorLines(*w).size();
        w->menu().readAll->trigger();
        // The client has the port; the window's own buttons wait.
        QVERIFY(w->clientOwnsPort());
        QVERIFY(!w->oComm()->PortOpen());
        QVERIFY(!w->control("Command8")->isEnabled());
        QVERIFY(!w->control("cmdClosePort")->isEnabled());
        QVERIFY(!w->menu().readAll->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w->clientOwnsPort(), kReadAllTimeoutMs);

        QCOMPARE(ShownFields(*w), byButtons);
        // The text ends with a line break: the first new line takes the empty last one.
        const QStringList lines = MonitorLines(*w).mid(before - 1);
        const int requests = int(tools::ReadAll::Buttons().size());
        // Each read proven by a second request.
        QCOMPARE(lines.count(QStringLiteral("发送: ")), 2 * requests);
        QCOMPARE(lines.count(QStringLiteral("接收: ")), requests); // the answer taken
        const auto summary =
            QRegularExpression(
                QStringLiteral("^全部读取: 读取 (\\d+) 项, 失败 0 项, 用时 (\\d+) ms$"))
                .match(lines.value(lines.size() - 2));
        QVERIFY2(summary.hasMatch(), qPrintable(lines.join('|')));
        QCOMPARE(summary.captured(1).toInt(), requests);
        picture(w.window.get(), "read-all");
        const int elapsedMs = summary.captured(2).toInt();
        qInfo("read all: %d values in %d ms", requests, elapsedMs);
        QVERIFY(elapsedMs < 800);

        // The window has its port again, as it had it.
        QVERIFY(w->oComm()->PortOpen());
        QVERIFY(w->control("cmdClosePort")->isEnabled());
        QVERIFY(!w->control("cmdOpenPort")->isEnabled());
        QVERIFY(!w->control("Combt")->isEnabled());
        QVERIFY(w->control("Command8")->isEnabled());
        QVERIFY(w->menu().readAll->isEnabled());
        w->panel().setText("TC", "");
        w->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panel().text("TC"), std::string("25.3"), kReplyTimeoutMs);
        QVERIFY(w.messages.shown.empty());
    }

    // A station that does not answer: the first value says so after its retry, the others
    // are not asked, and the port is the window's again.
    void readAllWithNoAnswer() {
        w->panel().setText("Slaveaddr", "77");
        const qsizetype before = MonitorLines(*w).size();
        w->menu().readAll->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w->clientOwnsPort(), kReadAllTimeoutMs);
        // The text ends with a line break: the first new line takes the empty last one.
        const QStringList lines = MonitorLines(*w).mid(before - 1);
        QCOMPARE(lines.count(QStringLiteral("发送: ")), 2);
        QCOMPARE(lines.mid(4, 2),
                 QStringList({"全部读取: 传感器类型设置 无应答",
                              "全部读取: 其余 16 项未读取（请检查波特率、校验、停止位和站地址）"}));
        QVERIFY2(lines.value(6).startsWith("全部读取: 读取 0 项, 失败 17 项"),
                 qPrintable(lines.join('|')));
        // The sensor list cleared by its command, as its button clears it; the values not
        // asked keep what they showed.
        QCOMPARE(w->panel().listIndex("sensor_type"), -1);
        QCOMPARE(w->panel().text("TC"), std::string("25.3"));
        QVERIFY(w->oComm()->PortOpen());
        w->panel().setText("Slaveaddr", "1");
    }

    // Without an open port the menu's read asks for one, as a button does.
    void readAllNeedsTheOpenPort() {
        w->control<QPushButton>("cmdClosePort")->click();
        w->menu().readAll->trigger();
        QVERIFY(!w->clientOwnsPort());
        QCOMPARE(w.messages.shown.size(), std::size_t(1));
        QCOMPARE(w.messages.shown[0].text, QStringLiteral("串口未打开!"));
        w.messages.shown.clear();
    }

    // 查找模块… with the first module switched off: the search finds the other one, and
    // choosing it sets the port panel and the station address; the port then opens there
    // and a button reads the module.
    void findSetsThePortPanel() {
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!w->oComm()->PortOpen(), kReplyTimeoutMs);
        w->menu().findModule->trigger();
        auto* dialog = w->findChild<tools::FindDialog*>();
        QVERIFY(dialog);
        QVERIFY(w->clientOwnsPort());
        QVERIFY(!w->control("cmdOpenPort")->isEnabled());
        QVERIFY(!w->menu().readAll->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible() && !dialog->searching(), kFindTimeoutMs);
        picture(dialog, "find");
        QCOMPARE(dialog->hits().size(), std::size_t(1));
        const commission::FindHit hit = dialog->hits().front();
        QCOMPARE(hit.port, QStringLiteral("COM%1").arg(kOtherPort));
        QCOMPARE(hit.settings.line.rate, 19200);
        QCOMPARE(hit.settings.line.stopBits, 2);
        QCOMPARE(int(hit.settings.station), 5);
        QCOMPARE(hit.hardwareId, std::optional<std::uint16_t>(0x1234));
        auto* progress = dialog->findChild<QProgressBar*>("findProgress");
        QCOMPARE(progress->value(), progress->maximum());

        dialog->choose(0);
        QTRY_VERIFY(!w->findChild<tools::FindDialog*>());
        QVERIFY(!w->clientOwnsPort());
        QCOMPARE(w->control<QComboBox>("ComboPort")->currentText(),
                 QStringLiteral("COM%1").arg(kOtherPort));
        QCOMPARE(w->control<QComboBox>("Combt")->currentText(), QStringLiteral("19200"));
        QCOMPARE(w->control<QComboBox>("StopBit")->currentText(), QStringLiteral("2"));
        QCOMPARE(w->panel().text("Slaveaddr"), std::string("5"));
        QCOMPARE(MonitorLines(*w).value(MonitorLines(*w).size() - 2),
                 QStringLiteral("查找模块: COM%1 %2, 站地址 5")
                     .arg(kOtherPort)
                     .arg(commission::LineText(hit.settings.line)));
        // The port was closed before the search, and stays so; the operator opens it.
        QVERIFY(!w->oComm()->PortOpen());
        QVERIFY(w->control("cmdOpenPort")->isEnabled());
        w->control<QPushButton>("cmdOpenPort")->click();
        QVERIFY(w->oComm()->PortOpen());
        w->panel().setText("TC", "");
        w->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panel().text("TC"), std::string("25.3"), kReplyTimeoutMs);
    }

    // 取消 stops a search at once and keeps the dialog; 关闭 then gives the port back.
    void findCancelled() {
        w->menu().findModule->trigger();
        auto* dialog = w->findChild<tools::FindDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->searching(), kReplyTimeoutMs);
        auto* cancel = dialog->findChild<QPushButton*>("findCancel");
        cancel->click();
        QVERIFY(!dialog->searching());
        QVERIFY(dialog->isVisible());
        QVERIFY(w->clientOwnsPort());
        cancel->click();
        QTRY_VERIFY(!w->findChild<tools::FindDialog*>());
        QVERIFY(!w->clientOwnsPort());
        // Open before the search, open after it, where it was.
        QVERIFY(w->oComm()->PortOpen());
        QCOMPARE(w->oComm()->Port(), kOtherPort);
    }

    // 档案…: the module's profile saved; a profile with other line settings, station and
    // offset compared and applied with verify; the module is followed to its new settings,
    // the apply recorded, and the window's port panel follows the module.
    void profileAppliedFollowedAndRecorded() {
        const QString saved = w.filePath("saved.json");
        const QString wanted = w.filePath("wanted.json");
        const QString record = w.filePath("records/commissioning.csv");
        QFile file(wanted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"format": "kt26tool profile", "format_version": 1, "tool_version": "1.0.0",
                       "values": {"baud_rate": "9600", "stop_bits": "1", "station_address": "3",
                                  "offset": "-0.5"}})");
        file.close();

        w->menu().profiles->trigger();
        auto* dialog = w->findChild<tools::ProfileDialog*>();
        QVERIFY(dialog);
        QVERIFY(w->clientOwnsPort());
        QString next = saved;
        dialog->setFileChooser([&next](bool, const QString&) { return next; });
        dialog->setRecordPath(record);

        dialog->saveFromModule();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kReplyTimeoutMs);
        QFile savedFile(saved);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        const QByteArray savedJson = savedFile.readAll();
        QVERIFY2(savedJson.contains(R"("baud_rate": "19200")"), savedJson.constData());
        QVERIFY(savedJson.contains(R"("station_address": "5")"));

        next = wanted;
        dialog->openProfile();
        QCOMPARE(dialog->rows(), 4);
        dialog->compare();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kReplyTimeoutMs);
        QStringList differing;
        picture(dialog, "profile-compare");
        for (int i = 0; i < dialog->rows(); ++i) {
            if (dialog->row(i).value(3) == "≠") {
                differing << dialog->row(i).value(0);
            }
        }
        QCOMPARE(differing.size(), 4);
        QVERIFY2(dialog->row(0).join('|').contains("19200") ||
                     dialog->row(1).join('|').contains("19200") ||
                     dialog->row(2).join('|').contains("19200") ||
                     dialog->row(3).join('|').contains("19200"),
                 qPrintable(differing.join('|')));

        const std::size_t asked = w.messages.asked.size();
        dialog->apply();
        QVERIFY(dialog->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kFindTimeoutMs);
        QCOMPARE(w.messages.asked.size(), asked + 1);
        QVERIFY2(w.messages.asked.back().text.contains(QStringLiteral("的 4 个值")),
                 qPrintable(w.messages.asked.back().text));
        QVERIFY(dialog->lastReport());
        const commission::ApplyReport report = *dialog->lastReport();
        QVERIFY2(report.verified, qPrintable(tools::ApplyWords::message(report) +
                                             tools::ApplyWords::faults(report).join('|')));
        QVERIFY(report.now);
        QCOMPARE(report.now->line.rate, 9600);
        QCOMPARE(int(report.now->station), 3);
        for (int i = 0; i < dialog->rows(); ++i) {
            QCOMPARE(dialog->row(i).value(3), QString());
        }
        // Recorded, as verified, with the module's hardware ID.
        QFile recordFile(record);
        QVERIFY(recordFile.open(QIODevice::ReadOnly));
        const QStringList recordLines =
            QString::fromUtf8(recordFile.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(recordLines.size(), 2);
        QVERIFY(recordLines[1].contains("0x1234"));
        QVERIFY(recordLines[1].contains("verified"));
        // The window's port panel follows the module.
        QCOMPARE(w->control<QComboBox>("Combt")->currentText(), QStringLiteral("9600"));
        QCOMPARE(w->control<QComboBox>("StopBit")->currentText(), QStringLiteral("1"));
        QCOMPARE(w->panel().text("Slaveaddr"), std::string("3"));

        dialog->close();
        QTRY_VERIFY(!w->findChild<tools::ProfileDialog*>());
        QVERIFY(!w->clientOwnsPort());
        QVERIFY(w->oComm()->PortOpen());
        w->panel().setText("tadjust", "");
        w->control<QPushButton>("Command10")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->panel().text("tadjust"), std::string("-0.5"), kReplyTimeoutMs);
    }

    // 调试记录…: the module on the window's line recorded in the record under XDG_DATA_HOME,
    // shown in the table, and its certificate written.
    void recordAndCertificate() {
        w->menu().records->trigger();
        auto* dialog = w->findChild<tools::RecordsDialog*>();
        QVERIFY(dialog);
        QVERIFY(w->clientOwnsPort());
        QCOMPARE(dialog->rows(), 0);
        dialog->recordModule();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kReplyTimeoutMs);
        QCOMPARE(dialog->rows(), 1);
        const QString line = dialog->row(0).join('|');
        // In the window's words, with the outcome column for programs.
        QVERIFY2(line.contains("|0x1234|") && line.contains(QStringLiteral("仅记录")) &&
                     line.endsWith("|recorded_only"),
                 qPrintable(line));
        QVERIFY(QFile::exists(w.filePath("data/kt26tool/records/commissioning.csv")));

        const QString pdf = w.filePath("certificate.pdf");
        dialog->setFileChooser([pdf](const QString&) { return pdf; });
        dialog->writeCertificate();
        QFile certificate(pdf);
        QVERIFY2(certificate.open(QIODevice::ReadOnly), qPrintable(dialog->status()));
        QVERIFY(certificate.read(5) == "%PDF-");
        certificate.close();
        // The columns by their names, not the record's keys.
        const QStringList headers = dialog->headers();
        QVERIFY2(headers.contains("硬件 ID") && headers.contains("传感器类型") &&
                     headers.contains("客户") && !headers.contains("hardware_id"),
                 qPrintable(headers.join('|')));

        // A second line; sorted newest first, the earlier row's certificate is its own.
        const QString first = dialog->row(0).first();
        QTRY_VERIFY_WITH_TIMEOUT(commission::TimeText(QDateTime::currentDateTime()) > first, 5000);
        dialog->recordModule();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), kReplyTimeoutMs);
        QCOMPARE(dialog->rows(), 2);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("recordsTable"));
        QVERIFY(table);
        table->sortItems(0, Qt::DescendingOrder);
        const QString earlier = dialog->row(1).first();
        QVERIFY(earlier < dialog->row(0).first());
        dialog->selectRow(1);
        dialog->writeCertificate();
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(30000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains(earlier) && words.contains("调试证书") && words.contains("0x1234"),
                 qPrintable(words));
        // Filtered by hardware ID.
        dialog->setFilter("beef");
        QCOMPARE(dialog->shownRows(), 0);
        dialog->setFilter("0x12");
        QCOMPARE(dialog->shownRows(), 2);
        dialog->setFilter({});
        picture(dialog, "records");

        dialog->close();
        QTRY_VERIFY(!w->findChild<tools::RecordsDialog*>());
        QVERIFY(w->oComm()->PortOpen());
        QVERIFY(MonitorLines(*w).join('|').contains("调试记录: 已记录模块 0x1234"));
    }

private:
    // With KT26_SCREENSHOT_DIR set, a picture of `w` as the run shows it, for looking at.
    static void picture(QWidget* w, const char* name) {
        const QString dir = qEnvironmentVariable("KT26_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QApplication::processEvents();
            w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
        }
    }

    RealWindow w;
    SimProcess sim;
    SimProcess other;
};

QTEST_MAIN(MenuEndToEnd)
#include "tst_e2e_menu.moc"
