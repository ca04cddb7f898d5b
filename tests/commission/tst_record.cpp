// SPDX-License-Identifier: MIT
// The commissioning record: a header, one whole line per module, and nothing sent when the
// file cannot take a line.

#include "cli/commissionwords.h"
#include "commission/record.h"
#include "testing/otheruser.h"

#include <QtTest>
#include <future>

using namespace kt26;
using namespace kt26::commission;

namespace {

RecordLine lineFor(std::uint16_t id, const QString& verify) {
    RecordLine r;
    r.time = QDateTime(QDate(2026, 12, 31), QTime(10, 41, 7), Qt::UTC);
    r.user = "tech";
    r.port = "COM3";
    r.settings = {LineSettings{19200, Parity::Even, 1}, 5};
    r.hardwareId = id;
    for (const catalogue::Entry* e : RecordEntries()) {
        client::ValueResult v;
        v.entry = e;
        if (e->name == "offset") {
            v.reading = catalogue::Decode(*e, -5);
        } else if (e->name == "sensor_type") {
            v.reading = catalogue::Decode(*e, 0x42);
        } else if (e->name == "baud_rate") {
            v.reading = catalogue::Decode(*e, 6);
        } else {
            v.io.failure = client::Failure::NoReply; // left empty
        }
        r.values.push_back(v);
    }
    r.verify = verify;
    return r;
}

// One CSV line's fields, quoted ones with commas, doubled quotes and line breaks.
QStringList csvFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            field += c;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            fields << field;
            field.clear();
        } else if (!quoted && c == '\n') {
            break;
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QStringList linesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n');
}

} // namespace

class TestRecord : public QObject {
    Q_OBJECT

private slots:
    void headerThenOneLinePerModule();
    void fieldsAreQuotedWhereNeeded();
    void unwritableRecordIsFoundBeforehand();
    void foreignFileIsLeftAlone();
    void defaultPathIsUnderTheDataFolder();
    void writersAtOnceLoseNoLine();
    void olderRecordReadsAndTakesNewLines_data();
    void olderRecordReadsAndTakesNewLines();
    void lineReadBackAsWritten();
    void operatorIsNamedWithoutTheEnvironment();
};

void TestRecord::headerThenOneLinePerModule() {
    QTemporaryDir dir;
    const RecordFile file(dir.filePath("records/site.csv"));
    QVERIFY(!file.check());
    QVERIFY(!file.append(lineFor(0x1234, "verified")));
    QVERIFY(!file.append(lineFor(0xBEEF, "verified")));
    const QStringList lines = linesOf(file.path());
    QCOMPARE(lines.size(), 4); // header, two lines, and the last line's end
    QCOMPARE(lines.last(), QString());
    QVERIFY(lines[0].startsWith("time,user,port,line,station,hardware_id,temperature,"));
    QVERIFY(lines[0].contains(",sensor_type,offset,"));
    // The columns added later come after the first ones, which end at verify.
    QVERIFY(lines[0].startsWith(FirstRecordColumns().join(',') + ","));
    QVERIFY(FirstRecordColumns().endsWith("verify"));
    QVERIFY(lines[0].contains(",verify,customer,site,tag,profile,comments,operator,tool_version,"
                              "found_temperature,"));
    QCOMPARE(lines[0], RecordColumns().join(','));
    // The outcome for programs comes last, so that older readers find every column where it was.
    QVERIFY(lines[0].endsWith(",found_ad_protocol2,outcome"));
    const QStringList first = lines[1].split(',');
    QCOMPARE(first.size(), RecordColumns().size());
    // Local time with its offset, the same instant.
    QVERIFY2(QRegularExpression("^2026-12-3\\dT\\d\\d:\\d\\d:07[+-]\\d\\d:\\d\\d$")
                 .match(first[0])
                 .hasMatch(),
             qPrintable(first[0]));
    QCOMPARE(QDateTime::fromString(first[0], Qt::ISODate), lineFor(1, {}).time);
    QCOMPARE(first[3], QString("19200 8E1"));
    QCOMPARE(first[4], QString("5"));
    QCOMPARE(first[5], QString("0x1234"));
    QCOMPARE(first[RecordColumns().indexOf("sensor_type")], QString("+4~+20MA"));
    QCOMPARE(first[RecordColumns().indexOf("offset")], QString("-0.5"));
    QCOMPARE(first[RecordColumns().indexOf("baud_rate")], QString("19200"));
    QCOMPARE(first[RecordColumns().indexOf("temperature")], QString());
    QCOMPARE(first[RecordColumns().indexOf("verify")], QString("verified"));
    QVERIFY(lines[2].contains(",0xBEEF,"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.filePath("records")).entryList(QDir::Files), QStringList{"site.csv"});
}

void TestRecord::fieldsAreQuotedWhereNeeded() {
    const QString csv = RecordCsv(lineFor(1, "NOT VERIFIED: offset: read back 1.0, \"x\""));
    QVERIFY2(csv.contains(",\"NOT VERIFIED: offset: read back 1.0, \"\"x\"\"\","), qPrintable(csv));
}

void TestRecord::unwritableRecordIsFoundBeforehand() {
    QTemporaryDir dir;
    // A file where the records folder should be: no folder can be made there.
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const RecordFile underFile(dir.filePath("plain/site.csv"));
    const auto why = underFile.check();
    QVERIFY(why);
    QVERIFY2(cli::FileFaultText(*why).contains("folder cannot be made"),
             qPrintable(cli::FileFaultText(*why)));
    QVERIFY(underFile.append(lineFor(1, "verified")));

    // A folder the user may not write into: the system's own reason, and nothing left there.
#ifdef Q_OS_WIN
    QSKIP("a folder's write right is an ACL on Windows, which this test does not set");
#else
    const QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(testing::OpenToOthers(dir.path()));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther));
    const RecordFile inLocked(locked + "/site.csv");
    const auto lockedWhy = testing::AsOtherUser([&inLocked] {
        const auto checked = inLocked.check();
        const auto appended = inLocked.append(lineFor(1, "verified"));
        return (checked ? cli::FileFaultText(*checked) : QStringLiteral("none")) + "|" +
               (appended ? "refused" : "appended");
    });
    QVERIFY(lockedWhy);
    QCOMPARE(*lockedWhy,
             "record " + locked + "/site.csv cannot be written: Permission denied|refused");
    QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), {});
#endif
}

void TestRecord::foreignFileIsLeftAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath("other.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("name,price\napple,3\n");
    f.close();
    const RecordFile file(path);
    const auto why = file.check();
    QVERIFY(why);
    QVERIFY(cli::FileFaultText(*why).contains("other columns"));
    QVERIFY(file.append(lineFor(1, "verified")));
    QCOMPARE(linesOf(path), (QStringList{"name,price", "apple,3", ""}));
}

void TestRecord::defaultPathIsUnderTheDataFolder() {
#ifdef Q_OS_WIN
    // Windows: the local (not roaming) application data, %LOCALAPPDATA%\kt26tool.
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    QVERIFY(!local.isEmpty());
    QCOMPARE(DefaultRecordPath(), local + "/kt26tool/records/commissioning.csv");
    return;
#endif
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCOMPARE(DefaultRecordPath(), dir.path() + "/kt26tool/records/commissioning.csv");
}

void TestRecord::olderRecordReadsAndTakesNewLines_data() {
    QTest::addColumn<QString>("lastColumn");
    QTest::newRow("ends at verify") << "verify";
    QTest::newRow("ends at the values as found") << "found_ad_protocol2";
}

// A record an older tool wrote: its columns end at verify, or at the values as found before
// the outcome came, and its times may be UTC "Z". It is still taken; the next line brings
// the new columns, and both lines read back.
void TestRecord::olderRecordReadsAndTakesNewLines() {
    QFETCH(QString, lastColumn);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    RecordLine old = lineFor(0x1111, "verified");
    old.outcome = Outcome::Verified;
    const QStringList oldColumns = RecordColumns().mid(0, RecordColumns().indexOf(lastColumn) + 1);
    QCOMPARE(oldColumns.last(), lastColumn);
    QStringList fields = RecordCsv(old).split(',').mid(0, oldColumns.size());
    fields[0] = "2026-12-30T08:00:00Z";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((oldColumns.join(',') + "\n" + fields.join(',') + "\n").toUtf8());
    f.close();

    const RecordFile file(path);
    QVERIFY(!file.check());
    RecordLine now = lineFor(0x2222, "verified");
    now.job = {"Acme", "East, line 3", "TT-301"};
    now.profile = "site";
    now.comments = {"tank farm east", "line 3"};
    now.operatorName = "Lin Gong";
    now.toolVersion = "9.8.7";
    now.found = now.values;
    now.found[1] = {}; // one value not read as found
    now.found[1].entry = now.values[1].entry;
    now.found[1].io.failure = client::Failure::NoReply;
    now.outcome = Outcome::Verified;
    QVERIFY(!file.append(now));

    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(back.readAll());
    // The header gains the new columns; the old line stays as it was.
    const QString start = RecordColumns().join(',') + "\n" + fields.join(',') + "\n";
    QVERIFY2(text.startsWith(start), qPrintable(text));
    const QStringList header = RecordColumns();

    const RecordLine first = RecordLineOf(header, fields);
    QCOMPARE(first.time, QDateTime(QDate(2026, 12, 30), QTime(8, 0), Qt::UTC));
    QCOMPARE(first.hardwareId, std::optional<std::uint16_t>(0x1111));
    QCOMPARE(first.port, QString("COM3"));
    QCOMPARE(first.settings.station, std::uint8_t(5));
    QCOMPARE(first.settings.line.rate, 19200);
    QCOMPARE(TextOf(first.values, catalogue::Find("offset")), QString("-0.5"));
    QCOMPARE(first.verify, QString("verified"));
    QVERIFY(!first.outcome);
    QVERIFY(first.job.isEmpty());
    QVERIFY(first.operatorName.isEmpty());
    QVERIFY(first.found.empty() || TextOf(first.found, catalogue::Find("offset")).isEmpty());

    // The new line, its comments' line break quoted within it.
    const RecordLine read = RecordLineOf(header, csvFields(text.mid(start.size())));
    QVERIFY(text.endsWith("\n"));
    QCOMPARE(read.hardwareId, std::optional<std::uint16_t>(0x2222));
    QCOMPARE(read.time, now.time);
    QCOMPARE(read.job.customer, QString("Acme"));
    QCOMPARE(read.job.site, QString("East, line 3"));
    QCOMPARE(read.job.tag, QString("TT-301"));
    QCOMPARE(read.profile, QString("site"));
    QCOMPARE(read.comments, now.comments);
    QCOMPARE(read.operatorName, QString("Lin Gong"));
    QCOMPARE(read.toolVersion, QString("9.8.7"));
    QCOMPARE(TextOf(read.found, catalogue::Find("offset")), QString("-0.5"));
    QVERIFY(TextOf(read.found, now.values[1].entry).isEmpty());
    QCOMPARE(TextOf(read.values, catalogue::Find("sensor_type")), QString("+4~+20MA"));
    QCOMPARE(read.outcome, std::optional<Outcome>(Outcome::Verified));
    QVERIFY(text.endsWith(",verified\n"));
}

void TestRecord::lineReadBackAsWritten() {
    RecordLine r = lineFor(0xBEEF, "NOT VERIFIED: offset: read back 1.0, \"x\"");
    r.job = {"A \"quoted\" customer", "", "T-1"};
    r.outcome = Outcome::NotVerified;
    const RecordLine back = RecordLineOf(RecordColumns(), csvFields(RecordCsv(r) + '\n'));
    QVERIFY2(RecordCsv(r).endsWith(",not_verified"), qPrintable(RecordCsv(r)));
    QCOMPARE(back.verify, r.verify);
    QCOMPARE(back.outcome, r.outcome);
    QCOMPARE(back.job.customer, r.job.customer);
    QCOMPARE(back.job.tag, r.job.tag);
    QCOMPARE(RecordCsv(back).section(',', 1), RecordCsv(r).section(',', 1));
    // A line cut short (a hand-edited record) reads as far as it goes.
    const RecordLine cut = RecordLineOf(RecordColumns(), {"2026-12-31T10:41:07+01:00", "tech"});
    QCOMPARE(cut.time, QDateTime(QDate(2026, 12, 31), QTime(9, 41, 7), Qt::UTC));
    QVERIFY(!cut.hardwareId);
    QVERIFY(TextOf(cut.values, catalogue::Find("offset")).isEmpty());
}

// The operator comes from the account, so a session without $USER still names someone.
void TestRecord::operatorIsNamedWithoutTheEnvironment() {
    const QByteArray user = qgetenv("USER");
    const QByteArray logname = qgetenv("LOGNAME");
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    qunsetenv("USERNAME");
    const QString name = OperatorName();
    qputenv("USER", user);
    qputenv("LOGNAME", logname);
    QVERIFY(!name.isEmpty());
    QVERIFY2(name != "unknown", qPrintable(name));
#ifdef Q_OS_WIN
    // No account database to ask: the reason names the variables looked at.
    QVERIFY2(!name.startsWith("not known") || name.contains("%USERNAME%"), qPrintable(name));
#else
    QVERIFY2(!name.startsWith("not known") || name.contains("no account entry"), qPrintable(name));
#endif
}

QTEST_GUILESS_MAIN(TestRecord)
// Four writers adding to one record at the same moment, as four benches sharing a record do:
// each reads the record under its lock, so none writes over a line another added.
void TestRecord::writersAtOnceLoseNoLine() {
#ifdef Q_OS_WIN
    // Windows' lock is a lock file beside the record, polled: under Wine the hundred lines take
    // some 6 s, so a writer can wait out its 5 s. The flock road is tested on Linux.
    QSKIP("a polled lock file: a hundred lines take longer than one writer's wait under Wine");
#endif
    constexpr int kWriters = 4;
    constexpr int kLinesEach = 25;
    QTemporaryDir dir;
    const RecordFile file(dir.filePath("site.csv"));
    std::vector<std::future<int>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::async(std::launch::async, [&file, w] {
            int failed = 0;
            for (int i = 0; i < kLinesEach; ++i) {
                failed += file.append(lineFor(std::uint16_t(w * 100 + i), "verified")) ? 1 : 0;
            }
            return failed;
        }));
    }
    int failed = 0;
    for (auto& w : writers) {
        failed += w.get();
    }
    QCOMPARE(failed, 0);
    QStringList lines = linesOf(file.path());
    lines.removeAll(QString());
    QCOMPARE(lines.size(), 1 + kWriters * kLinesEach);
    QCOMPARE(lines.filter(QStringLiteral("time,user")).size(), 1);
}

#include "tst_record.moc"
