// SPDX-License-Identifier: MIT
// The window's words for an apply's outcome, in both languages: each begins with the word
// the certificate gives its outcome, which the certificate of the record's line then says
// once; the English has no Chinese in it.

#include "commission/certificate.h"
#include "ui/main/language.h"
#include "ui/tools/applywords.h"

#include <QRegularExpression>
#include <QtTest>

using namespace kt26;
using commission::ApplyEnd;
using commission::ApplyReport;

// Checks the text that ApplyWords::message gives for an apply report. Each data row starts from
// one base report and changes what its case needs. The test then installs each language in turn,
// compares the start of the message with the row's text, and puts the same message into a record
// line to see how the certificate prints it. The message takes no language argument, so the
// language must be installed before each call. The metatype declaration lets a report be a test
// data column.
Q_DECLARE_METATYPE(kt26::commission::ApplyReport)

namespace {

// Find's result is dereferenced at once, so the name must be one the catalogue holds. Returning a
// reference lets the rows take the entry's address for the pointers that a report keeps.
const catalogue::Entry& entry(const char* name) {
    return *catalogue::Find(name);
}

commission::ModuleSettings at9600() {
    return {LineSettings{9600}, 1};
}

// Fills in more than any one ending needs, so that a row changes only what sets it apart: the old
// settings (9600, station 1), the new ones (19200 8E1, station 5) and the value that stopped the
// work, with "no reply" as its reason. The phase, the loss, the faults and the verified flag keep
// their defaults.
ApplyReport report(ApplyEnd end) {
    ApplyReport r;
    r.end = end;
    r.port = QStringLiteral("COM3");
    r.at = at9600();
    r.target = {LineSettings{19200, Parity::Even, 1}, 5};
    r.answeredAt = at9600();
    r.profileValues = 2;
    r.written = {&entry("offset")};
    r.stopEntry = &entry("offset");
    r.stopFault.failure = client::Failure::NoReply;
    return r;
}

// The certificate's words for an outcome that is not verified.
std::pair<QString, QString> certificateWords(commission::Outcome outcome) {
    using O = commission::Outcome;
    // Any outcome other than the first two falls through to "Interrupted", so a verified one must
    // not be passed in; the test skips those rows before it calls this.
    return outcome == O::NotVerified
               ? std::pair{QStringLiteral("未通过验证"), QStringLiteral("Not verified")}
           : outcome == O::NotApplied
               ? std::pair{QStringLiteral("未应用"), QStringLiteral("Not applied")}
               : std::pair{QStringLiteral("已中断"), QStringLiteral("Interrupted")};
}

bool hasChinese(const QString& text) {
    // Matches ideographs and full-width forms, so a full-width comma or semicolon left in an
    // English sentence is found as well as a Chinese word.
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}\\x{ff01}-\\x{ff5e}]"));
    return text.contains(han);
}

} // namespace

class ApplyWordsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every data row, also when a failed check has left the test early with English
    // installed.
    void cleanup() { QVERIFY(InstallLanguage(Language::Chinese)); }

    void outcomeFirst_data() {
        QTest::addColumn<ApplyReport>("report");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        ApplyReport verified = report(ApplyEnd::Done);
        // Done alone does not mean success: the next row has the same end, but carries a fault
        // instead of this flag and must read "Not verified".
        verified.verified = true;
        verified.now = verified.target;
        QTest::newRow("verified") << verified << "已应用并验证: "
                                  << "Applied and verified: ";
        ApplyReport differs = report(ApplyEnd::Done);
        differs.now = at9600();
        commission::ApplyFault f;
        f.kind = commission::ApplyFault::Kind::ReadBackDiffers;
        f.entry = &entry("offset");
        // Register values are in tenths: 15 is shown as 1.5, and -5, held as the unsigned 65531,
        // as -0.5.
        f.found = 15;
        f.wanted = std::uint16_t(-5);
        differs.faults = {f};
        QTest::newRow("read back differs") << differs << "未通过验证: 偏移值: 读回 1.5，档案为 -0.5"
                                           << "Not verified: Offset: read back 1.5, the profile "
                                              "gives -0.5";
        QTest::newRow("port did not open") << report(ApplyEnd::NotOpened) << "未应用: "
                                           << "Not applied: COM3 cannot be opened at 9600 8N1";
        QTest::newRow("read failed") << report(ApplyEnd::ReadFailed) << "未应用: "
                                     << "Not applied: Offset could not be read at 9600 8N1, "
                                        "station 1: no reply";
        QTest::newRow("lost") << report(ApplyEnd::Lost) << "未应用: "
                              << "Not applied: after its restart the module answers neither at "
                                 "19200 8E1, station 5 (new) nor at 9600 8N1, station 1 (old)";
        ApplyReport gone = report(ApplyEnd::PortLost);
        gone.phase = commission::ApplyPhase::ReadingBack;
        gone.readingBack = true;
        gone.sentAnything = true;
        gone.loss = {commission::PortLoss::Kind::Device, QStringLiteral("COM3 (/dev/ttyUSB0)"), {}};
        QTest::newRow("port lost reading back")
            << gone << "未通过验证: 读回每个值时端口 COM3 (/dev/ttyUSB0) 已断开"
            << "Not verified: the port COM3 (/dev/ttyUSB0) was lost while reading every value "
               "back (the device is gone); written: Offset";
        ApplyReport stopped = report(ApplyEnd::Interrupted);
        // Both lists replace the base report's, with two entries written so that the separator
        // between names is covered in each language.
        stopped.sentAnything = true;
        stopped.written = {&entry("offset"), &entry("sensor_type")};
        stopped.notWritten = {&entry("baud_rate")};
        QTest::newRow("interrupted")
            << stopped << "已中断: 已写入: 偏移值、传感器类型；未写入: 波特率"
            << "Interrupted: written: Offset, Sensor type; not written: "
               "Baud rate";
    }
    void outcomeFirst() {
        QFETCH(ApplyReport, report);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        for (const auto& [language, expected] :
             {std::pair{Language::Chinese, zh}, std::pair{Language::English, en}}) {
            QVERIFY(InstallLanguage(language));
            const QString said = tools::ApplyWords::message(report);
            // Only the start is compared, so a row may stop after the outcome's word, as the
            // Chinese texts of several rows do.
            QVERIFY2(said.startsWith(expected), qPrintable(said));
            QVERIFY2(language == Language::Chinese || !hasChinese(said), qPrintable(said));
            // certificateWords has no words for a verified outcome, so the certificate part is
            // left out for it.
            if (report.verified) {
                continue;
            }
            // The record's line as the window writes it: its certificate, in either language,
            // says the outcome's word once, then the window's words after theirs.
            commission::RecordLine line;
            line.verify = said;
            line.outcome = report.outcome();
            const auto [zhWord, enWord] = certificateWords(report.outcome());
            // Drops the text up to the first ": " and keeps later ones: "Not verified: Offset:
            // read back 1.5" leaves "Offset: read back 1.5".
            const QString detail = said.section(QStringLiteral(": "), 1);
            // The certificate's language is independent of the window's, so a Chinese message is
            // also put on an English certificate and the reverse.
            for (const auto& [paper, word] : {std::pair{commission::Language::Chinese, zhWord},
                                              std::pair{commission::Language::English, enWord}}) {
                const QString html = commission::CertificateHtml(line, paper);
                // The certificate's own word must stand directly before the detail; the window's
                // word in the other language left between them would break the match. The expected
                // text is escaped because it is looked for in HTML.
                QVERIFY2(html.contains((word + QStringLiteral(": ") + detail).toHtmlEscaped()),
                         qPrintable(html));
            }
        }
    }
};

QTEST_MAIN(ApplyWordsTest)
#include "tst_applywords.moc"
