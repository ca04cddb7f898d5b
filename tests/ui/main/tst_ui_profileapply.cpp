// SPDX-License-Identifier: MIT
// 档案 → 应用 from the window, on virtual time against a fake module: afterwards every field
// the apply read back shows the module's new value as the window's own decoding shows it, the
// port panel and the window's line follow the module to its new rate, parity and station, and
// the advice of the next 无应答 names them.

#include "testing/fakemodule.h"
#include "tests/e2e/windowfields.h"
#include "tests/ui/main/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/clientline.h"
#include "ui/tools/profiledialog.h"

#include <QAction>
#include <QTemporaryDir>

using namespace kt26;
using namespace kt26::testing;

namespace {

// Runs a profile through the dialog that the window's menu opens, then checks the window, the
// module and the question asked. init() builds a new window and module for each row, both starting
// at 9600 baud and station 1; openedDialog() loads the profile, and applyFromTheWindow() confirms
// it and waits for the end. The clock in the fixture drives the module and the client road, so
// nothing moves until a test advances it, and it must outlive both.
constexpr int kPort = 3;
constexpr int kRate9600 = 5; // Combt's entry
// An upper limit of 60 s in virtual time; advanceUntilUs is given a condition and can stop well
// before it.
constexpr std::int64_t kApplyUs = 60'000'000;
constexpr std::int64_t kNoReplyMs = 3000;

// Every value differs from the module out of its box; two of them are line settings.
const QByteArray kProfile = R"({
    "format": "kt26tool profile",
    "format_version": 1,
    "tool_version": "1.0.0",
    "values": {
        "baud_rate": "19200",
        "parity": "even",
        "station_address": "5",
        "sensor_type": "+4~+20MA",
        "offset": "-0.5",
        "upper_limit": "150",
        "lower_limit": "-20"
    }
})";

} // namespace

class ProfileApplyTest : public QObject {
    Q_OBJECT

private slots:
    // The order counts: the profile is on disk before a dialog can read it, and the window is
    // loaded before its port is opened and its fields are changed.
    void init() {
        QVERIFY(dir.isValid());
        QFile profile(dir.filePath("site.json"));
        QVERIFY(profile.open(QIODevice::WriteOnly) && profile.write(kProfile) == kProfile.size());
        // Closing flushes the buffered bytes, so the dialog later reads the complete file from the
        // same path.
        profile.close();
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(kPort, {QStringLiteral("/dev/fake3"), {}});
        f->load();
        module = std::make_unique<FakeModule>(f->time, FakeModule::Line{{9600}, 1});
        // The dialog's traffic gets its transport from the fake module instead of the fake serial
        // port. The line settings are handed on, so the module side knows at which rate and parity
        // the PC is talking.
        f->window->setClientRoad(std::make_unique<tools::ClientRoad>(
            [this](const QString&, const QString&, const LineSettings& line) {
                return module->transportAt(line);
            },
            f->time));
        f->openPort(kPort, kRate9600);
        f->setText("Slaveaddr", "1");
        // Cleared after loading, so that a value found later was put there by the apply.
        BlankEveryField(*f->window);
        f->setText("TC", "x");
    }
    void cleanup() {
        // The window goes first because it was given the client road, whose function reaches into
        // module.
        f->window.reset();
        module.reset(); // before the clock it runs on
        f.reset();
    }

    // The first rows mirror the profile, though in the window's spelling: "even" is shown as EVEN.
    // Stop bits, temperatures and the auto-send interval are not in the profile, so their values
    // come from the module.
    void fieldsShowTheModule_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("module rate") << "bt"
                                     << "19200";
        QTest::newRow("module parity") << "usart_PS"
                                       << "EVEN";
        QTest::newRow("module stop bits") << "usart_stop"
                                          << "1.0";
        QTest::newRow("station address") << "fhGPRSaddr"
                                         << "5";
        QTest::newRow("sensor type") << "sensor_type"
                                     << "+4~+20MA";
        QTest::newRow("offset") << "tadjust"
                                << "-0.5";
        QTest::newRow("upper limit") << "Conversion_H"
                                     << "150";
        QTest::newRow("lower limit") << "Conversion_L"
                                     << "-20";
        QTest::newRow("temperature") << "TC"
                                     << "25.3";
        QTest::newRow("module temperature") << "Module_T"
                                            << "30";
        QTest::newRow("auto-send interval") << "SNEDTIME"
                                            << "10";
        QTest::newRow("hardware ID: not read back, as it was") << "random_ID"
                                                               << "x";
    }
    void fieldsShowTheModule() {
        applyFromTheWindow();
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QCOMPARE(ShownFields(*f->window).value(field), shown);
    }

    // The port panel, the port and the station follow the module; 无应答 names where the PC
    // is now.
    void lineFollowsTheModule() {
        applyFromTheWindow();
        QCOMPARE(f->c<QComboBox>("Combt")->currentText(), QStringLiteral("19200"));
        QCOMPARE(f->c<QComboBox>("Parity")->currentText(), QStringLiteral("Even"));
        QCOMPARE(f->text("Slaveaddr"), QStringLiteral("5"));
        QVERIFY(f->serial.isOpen(kPort));
        QCOMPARE(f->serial.baud(kPort), 19200);
        f->window->setShowOutcomes(true);
        // The fake serial port has no answer prepared and the module is reachable only over the
        // client road, so this request stays unanswered and the wait runs out.
        f->click("Command8");
        f->time.advanceMs(kNoReplyMs);
        const QStringList lines = f->monitor().filter(QStringLiteral("无应答"));
        QVERIFY2(lines.size() == 1,
                 qPrintable(f->monitor().mid(f->monitor().size() - 6).join('|')));
        // The old settings were 9600 and station 1, so a line built from values kept from before
        // the apply would fail here.
        QVERIFY2(lines.front().contains(
                     QStringLiteral("请检查波特率 (19200)、校验 (Even) 和站地址 (5)")),
                 qPrintable(lines.front()));
    }

    // 应用 reads the module and asks, naming every value that will change as the module has
    // it and as the profile gives it; 否 writes nothing, 是 applies.
    void askedFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("否") << false;
        QTest::newRow("是") << true;
    }
    void askedFirst() {
        QFETCH(bool, answer);
        // Set before apply(), because the question is answered from this value as soon as it is
        // asked.
        f->messages.answer = answer;
        tools::ProfileDialog* dialog = openedDialog();
        QVERIFY(dialog);
        dialog->apply();
        QVERIFY(f->time.advanceUntilUs([&] { return !f->messages.asked.empty(); }, kApplyUs));
        QCOMPARE(f->messages.asked.size(), std::size_t(1));
        const QString question = f->messages.asked.front().text;
        // The 7 is the number of entries in kProfile. The heading still names the old line, 9600
        // 8N1 and station 1, while the strings after it are the new values.
        for (const char* change :
             {"应用档案将改变模块 COM3 (9600 8N1，站地址 1) 的 7 个值", "19200", "EVEN", "+4~+20MA",
              "-0.5", "150", "-20", "\n是否应用?"}) {
            QVERIFY2(question.contains(QString::fromUtf8(change)), qPrintable(question));
        }
        QVERIFY(f->time.advanceUntilUs([&] { return !dialog->busy(); }, kApplyUs));
        // Byte 0 of a Modbus RTU request is the station and byte 1 the function code; 0x06 writes
        // a single register. After 否 the count must be 0, while reads are allowed.
        const auto writes = std::count_if(module->heard.begin(), module->heard.end(),
                                          [](const QByteArray& r) { return r.at(1) == 0x06; });
        QCOMPARE(writes > 0, answer);
        QCOMPARE(module->inUse().line.rate, answer ? 19200 : 9600);
        QCOMPARE(module->inUse().station, std::uint8_t(answer ? 5 : 1));
        // A refused apply leaves no report. The two checks after it make sure that no second
        // question and no message box followed.
        QCOMPARE(dialog->lastReport().has_value(), answer);
        QCOMPARE(f->messages.asked.size(), std::size_t(1));
        QVERIFY(f->messages.shown.empty());
    }

private:
    // Returns null if the menu action produced no dialog or the profile did not load, so callers
    // check the result before using it.
    tools::ProfileDialog* openedDialog() {
        f->window->menu().profiles->trigger();
        auto* dialog = f->window->findChild<tools::ProfileDialog*>();
        if (!dialog) {
            return nullptr;
        }
        // The record goes to the temporary directory, and the chooser answers with site.json
        // whatever it is asked. Both are set before openProfile(), which needs the chooser.
        dialog->setRecordPath(dir.filePath("record.csv"));
        dialog->setFileChooser([this](bool, const QString&) { return dir.filePath("site.json"); });
        dialog->openProfile();
        return dialog->profile() ? dialog : nullptr;
    }

    void applyFromTheWindow() {
        f->messages.answer = true;
        tools::ProfileDialog* dialog = openedDialog();
        QVERIFY(dialog);
        dialog->apply();
        QVERIFY(f->time.advanceUntilUs([&] { return !dialog->busy(); }, kApplyUs));
        // The report must also hold the reading taken afterwards, since the field checks rest on
        // what was read back.
        QVERIFY(dialog->lastReport() && dialog->lastReport()->now);
        QCOMPARE(module->inUse().line.rate, 19200);
        // Closing the dialog and letting pending events run gives the port back to the window;
        // lineFollowsTheModule() then expects it open at the new rate.
        dialog->reject();
        QApplication::processEvents();
        QVERIFY(!f->window->clientOwnsPort());
    }

    // Lives as long as the test object, so every init() overwrites the same site.json.
    QTemporaryDir dir;
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(ProfileApplyTest)
#include "tst_ui_profileapply.moc"
