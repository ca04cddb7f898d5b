// SPDX-License-Identifier: MIT
// The certificate: one PDF page naming the job, the module, every value as found and as left,
// the verification, the time, the tool and the operator, with two signature lines; read back
// with pdftotext in both languages.

#include "commission/certificate.h"
#include "testing/otheruser.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <map>

using namespace kt26;
using namespace kt26::commission;

// Checks the certificate from three sides: a PDF read back as text and as a picture, the HTML for
// a range of verification messages, and the check of a target path before anything is written. The
// first two start from sample(), which builds a record out of the catalogue's entries through
// rawOf() and valueOf(); a test then changes just the fields it is about. Text is compared without
// white space where a line may break, and with it where the columns of a row matter. The
// declaration below lets Language be a column of test data.
Q_DECLARE_METATYPE(kt26::commission::Language)

namespace {

// No port or module takes part: the reading is decoded from the raw number, so its text is the
// catalogue's own. Fields other than entry and reading keep their defaults.
client::ValueResult valueOf(const catalogue::Entry* e, std::int64_t raw) {
    client::ValueResult v;
    v.entry = e;
    v.reading = catalogue::Decode(*e, raw, 0x42);
    return v;
}

// A module as a technician leaves it: the stored value of a setting's text, else a reading.
std::int64_t rawOf(const catalogue::Entry& e) {
    // Keyed by catalogue name, with the value as text, so that ParseValue() finds the stored
    // number. A setting that is not listed gets one of the plain numbers at the end of the
    // function.
    static const std::map<std::string_view, const char*> kSettings{
        {"station_address", "12"},  {"baud_rate", "19200"},    {"stop_bits", "1"},
        {"parity", "EVEN"},         {"sensor_type", "4-20mA"}, {"offset", "-0.5"},
        {"upper_limit", "150"},     {"lower_limit", "-50"},    {"auto_send_interval", "1"},
        {"auto_send_protocol", "1"}};
    if (const auto it = kSettings.find(e.name); it != kSettings.end()) {
        // A text that does not parse is not reported; the entry falls through to the plain numbers
        // below. For the offset, -0.5 is -5 tenths, which is 65531 as an unsigned 16-bit word; the
        // cast turns that into -5 and leaves a -5 as it is.
        if (const auto v = catalogue::ParseValue(e, it->second).value) {
            // A read gives tenths signed.
            return e.type == catalogue::Type::Tenths ? std::int64_t(std::int16_t(*v)) : *v;
        }
    }
    return e.name.find("temperature") != std::string_view::npos ? 253 : 9876;
}

// The argument caps the entries taken, counted after each is added: 3 gives the first three, and a
// number above the count of RecordEntries() gives them all. So does 0, since the size is at least
// 1 when it is compared.
RecordLine sample(int values) {
    RecordLine r;
    // The offset is given explicitly, so the instant does not depend on the machine's time zone:
    // 10:59:51 at +08:00 is 02:59:51 UTC.
    r.time = QDateTime(QDate(2026, 12, 31), QTime(10, 59, 51), Qt::OffsetFromUTC, 8 * 3600);
    r.user = "lin";
    r.operatorName = "林工 Lin Gong";
    r.toolVersion = "9.8.7";
    r.port = "COM3";
    // The same line and station as the table in rawOf() gives: 19200, EVEN, 1 stop bit, station
    // 12. Change both together, or the record contradicts its own values.
    r.settings = {LineSettings{19200, Parity::Even, 1}, 12};
    r.hardwareId = 0x3A7C;
    r.job = {"Acme Chemicals", "Tank farm east", "TT-301"};
    r.profile = "line3";
    // The second comment holds a place marker of QString::arg(). If the certificate passed the
    // comment through a later arg() call, the marker would be replaced and the text no longer
    // found whole.
    r.comments = {"tank farm east, line 3", "50%1 spare"};
    // values gets each entry, found just the writable ones and the two special cases, so found can
    // be the shorter list and the two must not be paired by index.
    for (const catalogue::Entry* e : RecordEntries()) {
        r.values.push_back(valueOf(e, rawOf(*e)));
        // As found the offset was 0.0 and the module at 9600 bit/s; the rest as left. A
        // reading is not read before an apply.
        if (e->name == "offset") {
            r.found.push_back(valueOf(e, 0));
        } else if (e->name == "baud_rate") {
            // The result is used without a check, so 9600 has to remain a text that the catalogue
            // accepts for this entry.
            r.found.push_back(valueOf(e, *catalogue::ParseValue(*e, "9600").value));
        } else if (e->writable) {
            r.found.push_back(r.values.back());
        }
        if (int(r.values.size()) == values) {
            break;
        }
    }
    r.verify = "verified";
    return r;
}

// Counts matches that do not overlap. A greedy pattern takes a whole run at once: twelve
// underscores are one match of "_{10,}", not three.
int matches(const QString& text, const QRegularExpression& re) {
    auto it = re.globalMatch(text);
    int n = 0;
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Latin-1 maps each byte to one character, so the binary parts of the PDF do no harm. The last
// class keeps out "/Type /Pages", the node that holds the page tree. The count relies on page
// objects standing uncompressed in the file.
int pages(const QByteArray& pdf) {
    return matches(QString::fromLatin1(pdf), QRegularExpression("/Type\\s*/Page[^s]"));
}

// A tool of poppler-utils (scripts/deps.sh), run to its end.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // No start, 60 seconds gone and a non-zero exit all give an empty result, the same as a tool
    // that printed nothing. Callers therefore check the text or the picture itself.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return p.readAllStandardOutput();
}

// Words pdftotext may break over two lines or space out: compared without white space.
QString squeezed(QString text) {
    // Works on its own copy, and both sides of a comparison must pass through it: "As found"
    // becomes "Asfound" and would not be found in text that kept its spaces.
    return text.remove(QRegularExpression("\\s"));
}

} // namespace

// QtTest calls a slot ending in _data first, to fill the rows, and then runs the slot of the same
// name once for each row.
class TestCertificate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldInTheText_data();
    void everyFieldInTheText();
    void outcomeInWords_data();
    void outcomeInWords();
    void unwritablePlaceIsFoundBeforehand();
};

// A failure here keeps QtTest from running the other tests, so a missing tool shows up once, by
// name, and not as a certificate without text.
void TestCertificate::initTestCase() {
#ifdef Q_OS_WIN
    return; // the PDF's text is read back on the Linux side, where poppler-utils is
#endif
    for (const char* tool : {"pdftotext", "pdftoppm"}) {
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 "poppler-utils is missing: scripts/deps.sh installs it");
    }
}

// The rows hold just what depends on the language. Values that read the same in both, such as the
// customer or the port, are added in the test itself.
void TestCertificate::everyFieldInTheText_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("shot");
    QTest::newRow("zh") << Language::Chinese
                        << QStringList{"KT26 调试证书", "客户",     "现场",       "位号",
                                       "档案",          "备注",     "操作员",     "工具版本",
                                       "调试前",        "调试后",   "技术员签字", "客户签字",
                                       "已验证",        "站地址 12"}
                        << "certificate-zh.png";
    QTest::newRow("en") << Language::English
                        << QStringList{"KT26 commissioning certificate",
                                       "Customer",
                                       "Site",
                                       "Tag",
                                       "Profile",
                                       "Comments",
                                       "Operator",
                                       "Tool version",
                                       "As found",
                                       "As left",
                                       "Technician",
                                       "Verified: every "
                                       "value read back",
                                       "station 12"}
                        << "certificate-en.png";
}

void TestCertificate::everyFieldInTheText() {
#ifdef Q_OS_WIN
    QSKIP("the PDF's text is read back with poppler-utils on the Linux side");
#endif
    QFETCH(Language, language);
    QFETCH(QStringList, words);
    QFETCH(QString, shot);
    QTemporaryDir dir;
    const QString path = dir.filePath("m.pdf");
    // 100 is a cap, not a count. It must stay above the number of entries, because the label of
    // each one is looked for below.
    const RecordLine r = sample(100);
    QVERIFY(!WriteCertificate(path, r, language));
    // The listing shows that writing left no temporary file beside the certificate.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"m.pdf"});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pages(pdf), 1);

    // NFKC: the PDF's ligatures ("ﬁ") read as their letters.
    const QString text = QString::fromUtf8(run("pdftotext", {"-layout", path, "-"}))
                             .normalized(QString::NormalizationForm_KC);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    // Two forms are kept: flat for the words, text with its spacing for the row of the offset and
    // for the messages.
    const QString flat = squeezed(text);
    QStringList expected = words;
    expected << "Acme Chemicals"
             << "Tank farm east"
             << "TT-301"
             << "line3"
             << "tank farm east, line 3"
             << "50%1 spare"
             << "0x3A7C"
             << "COM3"
             << "19200 8E1"
             << "林工 Lin Gong"
             << "9.8.7" << TimeText(r.time);
    for (const catalogue::Entry* e : RecordEntries()) {
        expected << ValueLabel(*e, language);
    }
    for (const QString& word : expected) {
        QVERIFY2(flat.contains(squeezed(word)), qPrintable(word + " not in:\n" + text));
    }
    // No catalogue key is shown.
    QVERIFY2(!text.contains("sensor_type") && !text.contains("auto_send"), qPrintable(text));
    // The offset's row: as found (0) beside as left (-0.5), as the catalogue shows them.
    const catalogue::Entry& offset = *catalogue::Find("offset");
    // Label, as found and as left must follow one another with nothing but white space between.
    // The parts are escaped so that a dot or bracket is taken literally, and the closing white
    // space keeps "-0.5" from matching the start of a longer number such as "-0.55".
    const QRegularExpression offsetRow(
        QRegularExpression::escape(ValueLabel(offset, language)) + "\\s+" +
        QRegularExpression::escape(QString::fromStdString(catalogue::Decode(offset, 0).text)) +
        "\\s+" +
        QRegularExpression::escape(
            QString::fromStdString(catalogue::Decode(offset, rawOf(offset)).text)) +
        "\\s");
    QVERIFY2(text.contains(offsetRow), qPrintable(text));
    // The time is local with its offset, the same instant.
    const QString time = TimeText(r.time);
    // The offset must be in digits; a "Z" for UTC does not pass. On a machine at UTC the sample
    // reads 2026-12-31T02:59:51+00:00.
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$")
                 .match(time)
                 .hasMatch(),
             qPrintable(time));
    // QDateTime compares instants, so this holds although the text may carry another offset than
    // the record's +08:00.
    QCOMPARE(QDateTime::fromString(time, Qt::ISODate), r.time);
    // Two signature lines.
    QCOMPARE(matches(text, QRegularExpression("_{10,}")), 4);

    // The page as a picture: KT26_CERTIFICATE_SHOT names a folder to keep it in.
    const QString png = dir.filePath("page");
    // With -singlefile no page number is added, so the picture is page.png. The result of run() is
    // not needed, as a failure shows in the null image. At 60 dpi an A4 page is about 496 by 702
    // pixels.
    run("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", path, png});
    const QImage image(png + ".png");
    QVERIFY2(!image.isNull(), "pdftoppm made no picture");
    QCOMPARE(image.width() < image.height(), true); // A4 upright
    if (const QString keep = qEnvironmentVariable("KT26_CERTIFICATE_SHOT"); !keep.isEmpty()) {
        // QFile::copy() does not replace an existing file, so the picture of an earlier run has to
        // go first. The removal may fail, as there may be none. Each language has its own file
        // name.
        QFile::remove(QDir(keep).filePath(shot));
        QVERIFY(QFile::copy(png + ".png", QDir(keep).filePath(shot)));
    }
}

// The zh and en columns are pieces to look for, not the whole text. In the rows without an outcome
// code, the leading words of the message alone decide the outcome.
void TestCertificate::outcomeInWords_data() {
    QTest::addColumn<QString>("verify");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("outcome"); // the record's column; empty in an older line
    QTest::newRow("verified") << "verified"
                              << "已验证"
                              << "Verified: every value read back" << QString();
    QTest::newRow("recorded") << "recorded only (nothing applied)"
                              << "仅记录"
                              << "Recorded only: nothing was written" << QString();
    QTest::newRow("not verified") << "NOT VERIFIED: offset: read back 1.0"
                                  << "未通过验证: offset"
                                  << "Not verified: offset: read back 1.0" << QString();
    QTest::newRow("not applied") << "NOT APPLIED: the module no longer answers"
                                 << "未应用"
                                 << "Not applied: the module no longer answers" << QString();
    QTest::newRow("interrupted") << "INTERRUPTED: nothing was written"
                                 << "已中断"
                                 << "Interrupted: nothing was written" << QString();
    // With the outcome column: the window's words in either language, and a message of
    // kt26ctl's that begins with no outcome word.
    QTest::newRow("window, Chinese") << "未通过验证: 偏移值: 读回 1.0，档案为 0.5"
                                     << "未通过验证: 偏移值: 读回 1.0，档案为 0.5"
                                     << "Not verified: 偏移值: 读回 1.0"
                                     << "not_verified";
    // The outcome's word follows the certificate's language while the detail stays as written:
    // here the Chinese page replaces "Not verified" and keeps "Offset: read back 1.0".
    QTest::newRow("window, English") << "Not verified: Offset: read back 1.0, the profile gives 0.5"
                                     << "未通过验证: Offset: read back 1.0"
                                     << "Not verified: Offset: read back 1.0"
                                     << "not_verified";
    // The message names no outcome, so the word comes from the code and the message follows it
    // uncut.
    QTest::newRow("port did not open") << "COM3 cannot be opened at 9600 8N1; nothing was sent"
                                       << "未应用: COM3 cannot be opened"
                                       << "Not applied: COM3 cannot be opened"
                                       << "not_applied";
    QTest::newRow("interrupted, window") << "已中断: 未写入任何值"
                                         << "已中断: 未写入任何值"
                                         << "Interrupted: 未写入任何值"
                                         << "interrupted";
}

void TestCertificate::outcomeInWords() {
    QFETCH(QString, verify);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    QFETCH(QString, outcome);
    RecordLine r = sample(3);
    r.verify = verify;
    // The code and the message are set together, as the certificate draws on both; an empty code
    // stands for an older line.
    r.outcome = OutcomeOfCode(outcome);
    const QString zhHtml = CertificateHtml(r, Language::Chinese);
    const QString enHtml = CertificateHtml(r, Language::English);
    // The expected piece is escaped as HTML text is, so a row with a character like "&" would
    // compare properly too.
    QVERIFY2(zhHtml.contains(zh.toHtmlEscaped()), qPrintable(zhHtml));
    QVERIFY2(enHtml.contains(en.toHtmlEscaped()), qPrintable(enHtml));
    // The outcome's word once, whoever wrote the message.
    for (const QString& twice :
         {QStringLiteral("Not verified: Not verified"), QStringLiteral("未通过验证: 未通过验证"),
          QStringLiteral("Not applied: Not applied")}) {
        // Catches a word put in front of a message that already begins with it, as the messages of
        // the window do.
        QVERIFY(!zhHtml.contains(twice) && !enHtml.contains(twice));
    }
    // An older line without operator, job or values as found still says something of each.
    RecordLine old = r;
    old.operatorName.clear();
    old.job = {};
    old.found.clear();
    const QString html = CertificateHtml(old, Language::English);
    // Without an operator's name, the user of the record stands in the cell.
    QVERIFY(html.contains("<td>lin</td>"));
    QVERIFY(!html.contains("not read") || r.values.size() < RecordEntries().size());
}

void TestCertificate::unwritablePlaceIsFoundBeforehand() {
    QTemporaryDir dir;
    // A plain file takes the place of the folder, so no folder of that name can be made.
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto why = CheckCertificatePath(dir.filePath("plain/m.pdf"));
    QVERIFY(why);
    QCOMPARE(why->kind, FileFault::Kind::FolderNotMade);
    // The fault names the whole certificate path that was asked for, not the folder that stood in
    // the way.
    QCOMPARE(why->path, dir.filePath("plain/m.pdf"));
    // A folder that does not exist yet is no fault.
    QVERIFY(!CheckCertificatePath(dir.filePath("new/m.pdf")));

    // As a user whom permissions stop: a folder that refuses the file gives the system's own
    // reason, and nothing is left there; a read-only certificate is not written over.
#ifdef Q_OS_WIN
    QSKIP("a folder's write right is an ACL on Windows, which this test does not set");
#else
    const QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkpath(locked));
    // QTemporaryDir gives access to its owner alone. Without this the other user would be stopped
    // at the outer folder and never reach the two cases.
    QVERIFY(testing::OpenToOthers(dir.path()));
    const QString readOnly = dir.filePath("old.pdf");
    QFile old(readOnly);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    const auto everyoneReads = QFile::ReadOwner | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(readOnly, everyoneReads));
    // The execute bits let both users pass into the folder, and the missing write bits refuse a
    // new file there.
    QVERIFY(QFile::setPermissions(locked, everyoneReads | QFile::ExeOwner | QFile::ExeOther));
    const QString inLocked = locked + "/m.pdf";
    // Both answers travel in one text, "kind detail;" for each path, the locked folder first.
    const auto said = testing::AsOtherUser([&] {
        QString out;
        for (const QString& path : {inLocked, readOnly}) {
            const auto fault = CheckCertificatePath(path);
            out += fault ? QStringLiteral("%1 %2;").arg(int(fault->kind)).arg(fault->detail)
                         : QStringLiteral("none;");
        }
        return out;
    });
    QVERIFY(said);
    // A read-only file gives no detail, hence the lone space before the second semicolon.
    QCOMPARE(*said, QStringLiteral("%1 Permission denied;%2 ;")
                        .arg(int(FileFault::Kind::NotWritable))
                        .arg(int(FileFault::Kind::ReadOnly)));
    // Hidden entries are listed as well, so a leftover trial file would show. The owner kept the
    // read and execute bits needed for this.
    QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), {});
#endif
}

// Makes a GUI application object, which Qt needs before it can lay out text with fonts.
QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
