// SPDX-License-Identifier: MIT
#include "commission/certificate.h"

#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstring>

namespace kt26::commission {

namespace {

// Turns one record line into a commissioning certificate, first as HTML and then as an A4 PDF.
// CertificateHtml picks a word table by language, builds one table of job fields and one of module
// values, and escapes the record's free text on the way in. WriteCertificate lays that HTML out in
// memory and hands the finished bytes to WriteWholeFile. CheckCertificatePath tests a path
// beforehand and makes its folders; WriteCertificate itself repeats only the regular-file check.
// Both report trouble as a FileFault and success as nullopt, and the only shared state is the
// constant word tables.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Dots per inch of the PDF: an A4 page is then about 2480 by 3508 dots.
constexpr int kResolution = 300;

} // namespace

namespace {

// Both tables below fill this by position, and every member has the same type, so a member added
// or moved here must be added or moved in both. A slip still compiles and prints words under the
// wrong heading.
struct Words {
    const char* title;
    const char* customer;
    const char* site;
    const char* tag;
    const char* profile;
    const char* comments;
    const char* module;
    const char* port;
    const char* line;
    const char* date;
    const char* tool;
    const char* operatorName;
    const char* outcome;
    const char* values;
    const char* value;
    const char* found;
    const char* left;
    const char* unit;
    const char* technician;
    const char* customerSign;
    const char* signDate;
    const char* none;
    const char* notRead;
    const char* unknownId;
    const char* station;
    const char* verified;
    const char* recordedOnly;
    const char* notVerified;
    const char* notApplied;
    const char* interrupted;
};

// The outcome words near the end also serve outcomeWords() as prefixes to strip from stored
// messages. Reword one and records already written with the old wording keep it in their detail,
// so the outcome appears twice.
constexpr Words kChinese{"KT26 调试证书",
                         "客户",
                         "现场",
                         "位号",
                         "档案",
                         "备注",
                         "模块 (硬件 ID)",
                         "端口",
                         "通信参数",
                         "日期",
                         "工具版本",
                         "操作员",
                         "验证结果",
                         "模块的值",
                         "值",
                         "调试前 (读取)",
                         "调试后 (读回)",
                         "单位",
                         "技术员签字",
                         "客户签字",
                         "日期",
                         "—",
                         "未读取",
                         "未知",
                         "站地址",
                         "已验证：每个值读回均与档案一致",
                         "仅记录：未写入任何值，所列为读取的值",
                         "未通过验证",
                         "未应用",
                         "已中断"};
constexpr Words kEnglish{"KT26 commissioning certificate",
                         "Customer",
                         "Site",
                         "Tag",
                         "Profile",
                         "Comments",
                         "Module (hardware ID)",
                         "Port",
                         "Line settings",
                         "Date",
                         "Tool version",
                         "Operator",
                         "Verification",
                         "Values of the module",
                         "Value",
                         "As found",
                         "As left (read back)",
                         "Unit",
                         "Technician",
                         "Customer",
                         "Date",
                         "—",
                         "not read",
                         "unknown",
                         "station",
                         "Verified: every value read back as the profile gives it",
                         "Recorded only: nothing was written; the values are as read",
                         "Not verified",
                         "Not applied",
                         "Interrupted"};

QString w(const char* text) {
    return QString::fromUtf8(text);
}

// The outcome of a line an older tool wrote, which has no outcome column: by the first
// words of kt26ctl's message.
std::optional<Outcome> outcomeOfText(const QString& verify) {
    // An exact match, unlike the prefix tests below: "verified" followed by more text is not taken
    // as a pass.
    if (verify == QLatin1String("verified")) {
        return Outcome::Verified;
    }
    if (verify.startsWith(QLatin1String("recorded only"))) {
        return Outcome::RecordedOnly;
    }
    // Each prefix includes the colon and space, so a bare "INTERRUPTED" matches nothing and the
    // caller prints the text as it stands.
    for (const auto& [prefix, outcome] : {std::pair{"NOT VERIFIED: ", Outcome::NotVerified},
                                          std::pair{"NOT APPLIED: ", Outcome::NotApplied},
                                          std::pair{"INTERRUPTED: ", Outcome::Interrupted}}) {
        if (verify.startsWith(QLatin1String(prefix))) {
            return outcome;
        }
    }
    return std::nullopt;
}

// The switch has no default, which lets a compiler warn about an enumerator without a case.
// Interrupted leaves by the break, so the return after the switch also catches a value outside the
// enum.
const char* outcomeWord(Outcome outcome, const Words& words) {
    switch (outcome) {
    case Outcome::Verified:
        return words.verified;
    case Outcome::RecordedOnly:
        return words.recordedOnly;
    case Outcome::NotVerified:
        return words.notVerified;
    case Outcome::NotApplied:
        return words.notApplied;
    case Outcome::Interrupted:
        break;
    }
    return words.interrupted;
}

// The record's outcome in words, then the tool's own message without its first word, which
// is kt26ctl's ("NOT VERIFIED: ") or the window's in either language ("未通过验证: ").
QString outcomeWords(const RecordLine& r, const Words& words) {
    // The stored outcome wins; the message text is parsed only when the record has none. If
    // neither gives an outcome, the message is returned unchanged rather than classed by
    // guesswork.
    const std::optional<Outcome> outcome = r.outcome ? r.outcome : outcomeOfText(r.verify);
    if (!outcome) {
        return r.verify;
    }
    // These two outcomes have fixed sentences, so the record's own message is dropped.
    if (*outcome == Outcome::Verified || *outcome == Outcome::RecordedOnly) {
        return w(outcomeWord(*outcome, words));
    }
    // The message may have been written in the other language than the certificate's, so both
    // languages' words are tried as well as the upper-case form. Matching is case-sensitive, and
    // the loop stops after one prefix. For NotVerified and "NOT VERIFIED: x", 12 characters plus 2
    // for the colon and space are cut, leaving "x", and an English certificate shows "Not
    // verified: x".
    QString detail = r.verify;
    for (const QString& first :
         {QString::fromLatin1(outcome == Outcome::NotVerified  ? "NOT VERIFIED"
                              : outcome == Outcome::NotApplied ? "NOT APPLIED"
                                                               : "INTERRUPTED"),
          w(outcomeWord(*outcome, kChinese)), w(outcomeWord(*outcome, kEnglish))}) {
        if (detail.startsWith(first + QStringLiteral(": "))) {
            detail = detail.mid(first.size() + 2);
            break;
        }
    }
    // With no detail left, as for "INTERRUPTED: ", the outcome word stands alone without a
    // trailing colon.
    return detail.isEmpty() ? w(outcomeWord(*outcome, words))
                            : w(outcomeWord(*outcome, words)) + QStringLiteral(": ") + detail;
}

// Returns HTML ready to insert, so its result must not be escaped again. Text of spaces only
// counts as empty and gives the dash.
QString orNone(const QString& text, const Words& words) {
    return text.trimmed().isEmpty() ? w(words.none) : text.toHtmlEscaped();
}

} // namespace

QString CertificateHtml(const RecordLine& r, Language language) {
    const Words& words = language == Language::Chinese ? kChinese : kEnglish;
    QString rows;
    // Tells two kinds of gap apart: with no earlier readings at all the column shows a dash, while
    // one value missing among others shows "not read".
    const bool anyFound = !r.found.empty();
    // Rows follow RecordEntries(), not the readings in the record, so a value that was not read
    // still gets its row.
    for (const catalogue::Entry* e : RecordEntries()) {
        QString left = TextOf(r.values, e);
        // Adds the scaled form after the text when the reading succeeded and has one: text "250"
        // with scaled "25.0" becomes "250 (25.0)".
        for (const client::ValueResult& v : r.values) {
            if (v.entry == e && v.ok() && v.reading && v.reading->scaled) {
                left += QStringLiteral(" (%1)").arg(QString::fromStdString(*v.reading->scaled));
            }
        }
        const QString found = TextOf(r.found, e);
        // All four texts go into one arg() call, which fills the places in a single pass: a "%1"
        // inside a value is not taken for a place to fill.
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(ValueLabel(*e, language).toHtmlEscaped(),
                         found.isEmpty() ? (anyFound ? w(words.notRead) : w(words.none))
                                         : found.toHtmlEscaped(),
                         left.isEmpty() ? w(words.notRead) : left.toHtmlEscaped(),
                         qs(e->unit).toHtmlEscaped());
    }
    const QString id = r.hardwareId ? HardwareIdText(*r.hardwareId) : w(words.unknownId);
    // The first arg() fills %1 and %2, and the second puts the station number into the %3 that
    // remains.
    const QString line = QStringLiteral("%1, %2 %3")
                             .arg(LineText(r.settings.line), w(words.station))
                             .arg(r.settings.station);
    // The record's own names come first. OperatorName() is asked only when it holds neither, so
    // that name dates from the making of the certificate, not from the record.
    const QString who = !r.operatorName.isEmpty() ? r.operatorName
                        : !r.user.isEmpty()       ? r.user
                                                  : OperatorName();
    // Inserts its second argument as HTML, unescaped, so whoever calls it must escape free text
    // first.
    const auto field = [](const char* name, const QString& html) {
        return QStringLiteral("<tr><td width='30%'><b>%1</b></td><td>%2</td></tr>")
            .arg(w(name), html);
    };
    // Comments are joined by newlines, then escaped, and only then are newlines turned into line
    // breaks. Escaping last would print the break tags as text. The comments "a<b" and "c" give
    // "a&lt;b", a break, then "c"; a newline inside a comment becomes a break too.
    QString fields =
        field(words.customer, orNone(r.job.customer, words)) +
        field(words.site, orNone(r.job.site, words)) + field(words.tag, orNone(r.job.tag, words)) +
        field(words.profile, orNone(r.profile, words)) +
        field(words.comments, r.comments.isEmpty()
                                  ? w(words.none)
                                  : r.comments.join(QLatin1Char('\n'))
                                        .toHtmlEscaped()
                                        .replace(QLatin1Char('\n'), QStringLiteral("<br>"))) +
        field(words.module, id) + field(words.port, orNone(r.port, words)) +
        field(words.line, line.toHtmlEscaped()) + field(words.date, TimeText(r.time)) +
        field(words.tool, orNone(r.toolVersion, words)) +
        field(words.operatorName, orNone(who, words)) +
        field(words.outcome,
              QStringLiteral("<b>%1</b>").arg(outcomeWords(r, words).toHtmlEscaped()));
    // A template for one signature row, used twice below: arg() returns a new string and leaves
    // this one unchanged.
    const QString sign =
        QStringLiteral("<tr><td width='50%'><br><br>%1: ______________________</td>"
                       "<td><br><br>%2: ______________</td></tr>");
    // Joined, not filled in by arg(): a comment may hold "%1".
    return QStringLiteral("<h2>") + w(words.title) + QStringLiteral("</h2>") +
           QStringLiteral("<table cellpadding='2' width='100%'>") + fields +
           QStringLiteral("</table><h3>") + w(words.values) + QStringLiteral("</h3>") +
           QStringLiteral("<table border='1' cellspacing='0' cellpadding='2' width='100%'>") +
           QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>")
               .arg(w(words.value), w(words.found), w(words.left), w(words.unit)) +
           rows + QStringLiteral("</table><table cellpadding='2' width='100%'>") +
           sign.arg(w(words.technician), w(words.signDate)) +
           sign.arg(w(words.customerSign), w(words.signDate)) + QStringLiteral("</table>");
}

// Not a pure check: it creates the missing folders of the path, and does so first because the
// later tests concern a file in that folder. The first fault found is the one returned.
std::optional<FileFault> CheckCertificatePath(const QString& path) {
    const QFileInfo info(path);
    if (!toolkit::MakeFolders(info.absolutePath())) {
        return CertificateFault(FileFault::Kind::FolderNotMade, path);
    }
    if (auto why = toolkit::NotARegularFile(path)) {
        return CertificateFault(FileFault::Kind::NotRegular, path, *why);
    }
    // Asked only of a file that exists; a path with no file yet goes on to the next test.
    if (info.exists() && !info.isWritable()) {
        return CertificateFault(FileFault::Kind::ReadOnly, path);
    }
    if (auto why = toolkit::CannotWriteWholeFile(path)) {
        return CertificateFault(FileFault::Kind::NotWritable, path, *why);
    }
    return std::nullopt;
}

// Tests the path again before any layout work, since what lies there may have changed after an
// earlier CheckCertificatePath.
std::optional<FileFault> WriteCertificate(const QString& path, const RecordLine& line,
                                          Language language) {
    if (auto why = toolkit::NotARegularFile(path)) {
        return CertificateFault(FileFault::Kind::NotRegular, path, *why);
    }
    // Laid out in memory, then written whole: the writer of the PDF does not check its writes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before buffer.data() is read below, so the bytes
        // passed on are those of a finished document. Page size and resolution must be set before
        // print(), which lays the text out on the writer's pages.
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(kResolution);
        pdf.setTitle(language == Language::Chinese ? w(kChinese.title) : w(kEnglish.title));
        pdf.setCreator(QStringLiteral("kt26ctl"));
        QTextDocument doc;
        doc.setHtml(CertificateHtml(line, language));
        doc.print(&pdf);
    }
    if (auto why = toolkit::WriteWholeFile(path, buffer.data())) {
        return CertificateFault(FileFault::Kind::NotWritable, path, *why);
    }
    return std::nullopt;
}

} // namespace kt26::commission
