// SPDX-License-Identifier: MIT
// The commissioning record: a header, one whole line per module, and nothing sent when the
// file cannot take a line.

#include "commission/record.h"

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
    r.settings = {SerialSettings{19200, SerialSettings::Parity::Even, 1}, 5};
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
    QVERIFY(lines[0].endsWith(",verify"));
    QVERIFY(lines[0].contains(",sensor_type,offset,"));
    const QStringList first = lines[1].split(',');
    QCOMPARE(first.size(), RecordColumns().size());
    QCOMPARE(first[0], QString("2026-12-31T10:41:07Z"));
    QCOMPARE(first[3], QString("19200 8E1"));
    QCOMPARE(first[4], QString("5"));
    QCOMPARE(first[5], QString("0x1234"));
    QCOMPARE(first[RecordColumns().indexOf("sensor_type")], QString("+4~+20MA"));
    QCOMPARE(first[RecordColumns().indexOf("offset")], QString("-0.5"));
    QCOMPARE(first[RecordColumns().indexOf("baud_rate")], QString("19200"));
    QCOMPARE(first[RecordColumns().indexOf("temperature")], QString());
    QCOMPARE(first.last(), QString("verified"));
    QVERIFY(lines[2].contains(",0xBEEF,"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.filePath("records")).entryList(QDir::Files), QStringList{"site.csv"});
}

void TestRecord::fieldsAreQuotedWhereNeeded() {
    const QString csv = RecordCsv(lineFor(1, "NOT VERIFIED: offset: read back 1.0, \"x\""));
    QVERIFY2(csv.endsWith(",\"NOT VERIFIED: offset: read back 1.0, \"\"x\"\"\""), qPrintable(csv));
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
    QVERIFY2(why->contains("folder cannot be made"), qPrintable(*why));
    QVERIFY(underFile.append(lineFor(1, "verified")));

    const QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(locked).isWritable()) {
        QSKIP("the folder part needs a user whom permissions stop, not root");
    }
    const RecordFile inLocked(locked + "/site.csv");
    const auto lockedWhy = inLocked.check();
    QVERIFY(lockedWhy);
    QVERIFY2(lockedWhy->contains("cannot be written"), qPrintable(*lockedWhy));
    QVERIFY(inLocked.append(lineFor(1, "verified")));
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
    QVERIFY(why->contains("other columns"));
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
