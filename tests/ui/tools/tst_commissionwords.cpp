// SPDX-License-Identifier: MIT
// Every fault the commissioning work reports has the window's words in both languages, the
// translation installed as the window does: Chinese that is not kt26ctl's English, English
// with no Chinese in it, and the facts (file, key, port, the system's words) in both.

#include "cli/commissionwords.h"
#include "ui/main/language.h"
#include "ui/tools/commissionwords.h"

#include <QRegularExpression>
#include <QtTest>
#include <functional>

using namespace kt26;
using commission::FileFault;
using commission::FindPortFault;
using commission::PortLoss;
using commission::ProfileFault;

namespace {

// Sets the window's words for each commissioning fault beside those of the cli functions. A shared
// list of cases feeds the first test, which gets each case by its index and asks for its text once
// in Chinese and once in English. The second test compares a few English texts for equality. The
// window's words follow the language installed at the moment of the call, so each test controls
// when that call happens.
bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{ff01}-\\x{ff5e}]"));
    return text.contains(han);
}

// The window's text is kept as a function because it must be made again after each change of
// language; the cli text is made once, when the case is built. Each string in facts must appear in
// both window texts.
struct Case {
    QString name;
    std::function<QString()> window;
    QString kt26ctl;
    QStringList facts;
};

const QString kDetail = QStringLiteral("No space left on device");

std::vector<Case> cases() {
    std::vector<Case> out;
    // Each kind past None, to the last one the enum names.
    for (int k = int(ProfileFault::Kind::None) + 1; k <= int(ProfileFault::Kind::CommandNotAllowed);
         ++k) {
        // Every kind gets the same full set of fields, so whichever ones its sentence quotes are
        // there. Only the file and the key are required in the text.
        ProfileFault f;
        f.kind = ProfileFault::Kind(k);
        f.file = QStringLiteral("site.json");
        f.key = QStringLiteral("values.offset");
        f.entry = catalogue::Find("offset");
        f.value = QStringLiteral("13");
        f.detail = QStringLiteral("\"13\" is out of range (-12.8 to 12.7)");
        f.line = 3;
        f.column = 14;
        // The fault is captured by value, since the function runs long after this loop's variable
        // is gone.
        out.push_back({QStringLiteral("profile %1").arg(k),
                       [f] { return tools::CommissionWords::profileFault(f); },
                       cli::ProfileFaultText(f),
                       {f.file, f.key}});
    }
    for (const auto file :
         {FileFault::File::Profile, FileFault::File::Record, FileFault::File::Certificate}) {
        for (int k = int(FileFault::Kind::FolderNotMade); k <= int(FileFault::Kind::NoWriter);
             ++k) {
            const FileFault f{file, FileFault::Kind(k), QStringLiteral("/srv/k/records.csv"),
                              kDetail};
            QStringList facts{f.path};
            // For these three kinds only the path is required; for the others the system's words
            // must be passed on unchanged in both languages.
            if (f.kind != FileFault::Kind::FolderNotMade && f.kind != FileFault::Kind::ReadOnly &&
                f.kind != FileFault::Kind::OtherColumns) {
                facts << kDetail;
            }
            out.push_back({QStringLiteral("file %1 %2").arg(int(file)).arg(k),
                           [f] { return tools::CommissionWords::fileFault(f); },
                           cli::FileFaultText(f), facts});
        }
    }
    const PortLoss device{PortLoss::Kind::Device, QStringLiteral("COM3 (/dev/ttyUSB0)"), {}};
    const PortLoss network{PortLoss::Kind::Connection, QStringLiteral("rfc2217://10.0.0.7:4001"),
                           QStringLiteral("The remote host closed the connection")};
    const PortLoss unreachable{PortLoss::Kind::Unreachable,
                               QStringLiteral("rfc2217://10.0.0.7:4001"),
                               QStringLiteral("Connection refused")};
    for (const PortLoss& loss : {device, network, unreachable}) {
        QStringList facts{loss.where};
        // The lost device has no detail, so only its place is required; an empty string would be
        // found in any text and prove nothing.
        if (!loss.detail.isEmpty()) {
            facts << loss.detail;
        }
        out.push_back({QStringLiteral("lost %1").arg(int(loss.kind)),
                       [loss] { return tools::CommissionWords::lost(loss); }, cli::LostText(loss),
                       facts});
    }
    FindPortFault notOpened{FindPortFault::Kind::NotOpened, QStringLiteral("COM9"), {}, {}, 0, 60};
    out.push_back({QStringLiteral("find: not opened, no words"),
                   [notOpened] { return tools::CommissionWords::findFault(notOpened); },
                   cli::FindFaultText(notOpened),
                   {QStringLiteral("COM9")}});
    // The function in the case above holds its own copy, so adding the detail here leaves that
    // case without words and makes a second one with them.
    notOpened.error.detail = QStringLiteral("Permission denied");
    out.push_back({QStringLiteral("find: not opened"),
                   [notOpened] { return tools::CommissionWords::findFault(notOpened); },
                   cli::FindFaultText(notOpened),
                   {QStringLiteral("COM9"), QStringLiteral("Permission denied")}});
    // The counts 3 and 60 are required as facts along with the port's place.
    const FindPortFault partWay{
        FindPortFault::Kind::LostPartWay, QStringLiteral("COM3"), {}, device, 3, 60};
    out.push_back({QStringLiteral("find: lost part way"),
                   [partWay] { return tools::CommissionWords::findFault(partWay); },
                   cli::FindFaultText(partWay),
                   {device.where, QStringLiteral("3"), QStringLiteral("60")}});
    const FindPortFault details{
        FindPortFault::Kind::LostInDetails, QStringLiteral("COM3"), {}, network, 1, 60};
    out.push_back({QStringLiteral("find: lost reading details"),
                   [details] { return tools::CommissionWords::findFault(details); },
                   cli::FindFaultText(details),
                   {network.where, network.detail}});
    return out;
}

} // namespace

class CommissionWordsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(InstallLanguage(Language::Chinese)); }

    void bothLanguages_data() {
        // The row carries an index instead of the case itself, so Case needs no metatype; its name
        // still labels the row.
        QTest::addColumn<int>("index");
        const std::vector<Case> all = cases();
        for (std::size_t i = 0; i < all.size(); ++i) {
            QTest::newRow(qPrintable(all[i].name)) << int(i);
        }
    }
    void bothLanguages() {
        QFETCH(int, index);
        // The list is built afresh, so cases() must give the same order on each call. The case is
        // copied out because the temporary list ends with this statement.
        const Case c = cases()[std::size_t(index)];
        QVERIFY(InstallLanguage(Language::Chinese));
        const QString zh = c.window();
        QVERIFY2(hasChinese(zh), qPrintable(zh));
        QVERIFY2(zh != c.kt26ctl, qPrintable(zh));
        QVERIFY(InstallLanguage(Language::English));
        const QString en = c.window();
        // An empty text has no Chinese in it either, so emptiness is ruled out separately.
        QVERIFY2(!en.isEmpty() && !hasChinese(en), qPrintable(en));
        for (const QString& fact : c.facts) {
            QVERIFY2(zh.contains(fact), qPrintable(zh + " lacks " + fact));
            QVERIFY2(en.contains(fact), qPrintable(en + " lacks " + fact));
        }
    }

    // The English of the window is kt26ctl's where kt26ctl says nothing of its own options.
    void englishAsKt26ctl_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("kt26ctl");
        // These rows hold finished text, so English must be in place while they are built;
        // installing it in the test function would be too late. Chinese is put back after the last
        // row.
        QVERIFY(InstallLanguage(Language::English));
        const PortLoss device{PortLoss::Kind::Device, QStringLiteral("COM3 (/dev/ttyUSB0)"), {}};
        QTest::newRow("port lost") << tools::CommissionWords::lost(device) << cli::LostText(device);
        ProfileFault json;
        json.kind = ProfileFault::Kind::NotJson;
        json.file = QStringLiteral("p.json");
        json.line = 1;
        json.column = 2;
        json.detail = QStringLiteral("illegal value");
        QTest::newRow("not JSON") << tools::CommissionWords::profileFault(json)
                                  << cli::ProfileFaultText(json);
        const FileFault full{FileFault::File::Certificate, FileFault::Kind::NotWritable,
                             QStringLiteral("m.pdf"), kDetail};
        QTest::newRow("certificate not written")
            << tools::CommissionWords::fileFault(full) << cli::FileFaultText(full);
        QVERIFY(InstallLanguage(Language::Chinese));
    }
    void englishAsKt26ctl() {
        QFETCH(QString, window);
        QFETCH(QString, kt26ctl);
        QCOMPARE(window, kt26ctl);
    }
};

QTEST_MAIN(CommissionWordsTest)
#include "tst_commissionwords.moc"
