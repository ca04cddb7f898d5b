// SPDX-License-Identifier: MIT
// 档案 → 应用 on a port whose line settings are a network server's (raw TCP, a Modbus TCP
// gateway): a profile that changes them is refused before anything is written, as kt26ctl
// refuses it, since after its restart the module would answer where the server does not
// listen. An RFC 2217 server takes the new settings, and a serial port does.

#include "testing/fakemodule.h"
#include "toolkit/messages.h"
#include "ui/tools/profiledialog.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace kt26;
using commission::ApplyEnd;

Q_DECLARE_METATYPE(kt26::commission::ApplyEnd)

namespace {

constexpr std::int64_t kApplyUs = 60'000'000;

const QByteArray kProfile = R"({"format": "kt26tool profile", "format_version": 1,
    "values": {"baud_rate": "19200", "offset": "-0.5"}})";

} // namespace

class ProfileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void serverKeepsTheLine_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<ApplyEnd>("end");
        QTest::addColumn<int>("rate"); // where the module answers afterwards
        QTest::newRow("raw TCP") << "tcp://10.0.0.7:4001" << ApplyEnd::LineFixed << 9600;
        QTest::newRow("Modbus TCP gateway")
            << "modbus-tcp://10.0.0.7:502" << ApplyEnd::LineFixed << 9600;
        QTest::newRow("RFC 2217") << "rfc2217://10.0.0.7:4001" << ApplyEnd::Done << 19200;
        QTest::newRow("serial") << "/dev/ttyUSB0" << ApplyEnd::Done << 19200;
    }
    void serverKeepsTheLine() {
        QFETCH(QString, device);
        QFETCH(ApplyEnd, end);
        QFETCH(int, rate);
        QTemporaryDir dir;
        QFile file(dir.filePath("site.json"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kProfile) == kProfile.size());
        file.close();
        ::testing::VirtualClock clock;
        ::testing::FakeModule module(clock, {LineSettings{9600}, 1});
        CapturedMessages messages;
        messages.answer = true;
        tools::LineLoan loan{device, QStringLiteral("COM3"), LineSettings{9600}, {}, 1};
        {
            tools::ProfileDialog dialog(
                loan,
                [&module](const QString&, const QString&, const LineSettings& line) {
                    return module.transportAt(line);
                },
                clock, messages);
            dialog.setRecordPath(dir.filePath("record.csv"));
            dialog.setFileChooser([&](bool, const QString&) { return file.fileName(); });
            dialog.openProfile();
            QVERIFY(dialog.profile());
            dialog.apply();
            QVERIFY(
                clock.advanceUntilUs([&] { return dialog.lastReport().has_value(); }, kApplyUs));
            QCOMPARE(dialog.lastReport()->end, end);
            const QString log = dialog.findChild<QPlainTextEdit*>()->toPlainText();
            QVERIFY2(end != ApplyEnd::LineFixed || log.contains(QStringLiteral("由服务器设定")),
                     qPrintable(log));
        }
        QCOMPARE(module.inUse().line.rate, rate);
        // Nothing at all was written where the line is the server's.
        const catalogue::Entry& offset = *catalogue::Find("offset");
        QCOMPARE(module.reg(offset.reg) == std::uint16_t(-5), end == ApplyEnd::Done);
    }
};

QTEST_MAIN(ProfileDialogTest)
#include "tst_profiledialog.moc"
