// SPDX-License-Identifier: MIT
// Profiles: refused whole at the first fault, which is named; saved and read back unchanged.

#include "cli/commissionwords.h"
#include "commission/profile.h"

#include <QtTest>

using namespace kt26;
using namespace kt26::commission;

namespace {

// Builds a profile as raw text: values lands inside the braces of "values", and extra goes after
// them at the top level. An extra must therefore start with its own comma, as in , "job": {...}.
// Nothing is escaped or checked, so rows can hold repeated keys, which a JSON object built in
// memory would merge. Empty values give "values": {}.
QByteArray withValues(const QByteArray& values, const QByteArray& extra = {}) {
    return R"({"format": "kt26tool profile", "format_version": 1, "tool_version": "1.0.0",
               "values": {)" +
           values + "}" + extra + "}";
}

} // namespace

// QtTest runs each private slot as a test of its own, and refusedWhole once for each row that
// refusedWhole_data adds. Most tests hand text straight to ParseProfile; savedAndReadBack also
// goes through a real file with SaveProfile and LoadProfile.
class TestProfile : public QObject {
    Q_OBJECT

private slots:
    void refusedWhole_data();
    void refusedWhole();
    void commandsOnlyWhenAllowed();
    void numbersAndTextsBothRead();
    void savedAndReadBack();
    void comparesValueByValue();
};

// Each fault given here is only the start of the expected text, because refusedWhole compares with
// startsWith. A row may stop before a detail it does not want to pin down.
void TestProfile::refusedWhole_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fault");
    QTest::newRow("not JSON") << QByteArray("{\n  \"format\": \"kt26tool profile\",\n  oops\n}")
                              << "site.json: not valid JSON at line 3, column ";
    QTest::newRow("not an object")
        << QByteArray("[1, 2]") << "site.json: not a profile: a JSON object is expected";
    QTest::newRow("unknown version")
        << QByteArray(R"({"format": "kt26tool profile", "format_version": 2, "values": {}})")
        << "site.json: format_version: 2 is not a version this tool reads; it reads 1";
    QTest::newRow("no version") << QByteArray(R"({"format": "kt26tool profile", "values": {}})")
                                << "site.json: format_version: missing or not a number";
    QTest::newRow("another format")
        << QByteArray(R"({"format": "something else", "format_version": 1, "values": {}})")
        << "site.json: format: must be \"kt26tool profile\"";
    QTest::newRow("unknown key") << withValues({}, R"(, "colour": "red")")
                                 << "site.json: colour: unknown key";
    QTest::newRow("unknown value") << withValues(R"("offset": "0.5", "sensor_colour": "red")")
                                   << "site.json: values.sensor_colour: no such value";
    QTest::newRow("out of range") << withValues(R"("offset": "13")")
                                  << "site.json: values.offset: \"13\" is out of range";
    QTest::newRow("unknown choice")
        << withValues(R"("sensor_type": "PT99")") << "site.json: values.sensor_type: \"PT99\"";
    QTest::newRow("read-only value")
        << withValues(R"("temperature": "25")") << "site.json: values.temperature: cannot be set";
    QTest::newRow("write-only value")
        << withValues(R"("auto_send": "on")") << "site.json: values.auto_send: cannot be read back";
    QTest::newRow("a key in the values") << withValues(R"("restart": "0x55AA")")
                                         << "site.json: values.restart: a command, not a value";
    // The rate gets a fault about the PC side, separate from the one for a choice that the
    // catalogue does not have.
    QTest::newRow("rate the PC cannot follow")
        << withValues(R"("baud_rate": "56000")")
        << "site.json: values.baud_rate: 56000 bit/s cannot be used by the PC side";
    QTest::newRow("a value of the wrong kind") << withValues(R"("offset": true)")
                                               << "site.json: values.offset: must be a text or a "
                                                  "number";
    // JSON readers keep one of the two silently; which one the author meant is unknown.
    QTest::newRow("a value twice")
        << withValues(R"("offset": "0.5", "sensor_type": "PT100", "offset": "-0.5")")
        << "site.json: values.offset: given twice";
    QTest::newRow("a value twice, once escaped")
        << withValues(R"("offset": "0.5", "off\u0073et": "-0.5")")
        << "site.json: values.offset: given twice";
    // withValues already writes format_version 1, so this is the second one. Repeating a key is a
    // fault even when both values agree.
    QTest::newRow("a key twice") << withValues({}, R"(, "format_version": 1)")
                                 << "site.json: format_version: given twice";
    // Under a key "" the path still starts at the top.
    QTest::newRow("twice under an empty key")
        << withValues({}, R"(, "": {"offset": "1", "offset": "2"})")
        << "site.json: .offset: given twice";
    // The first fault is the one named: keys are checked in order.
    QTest::newRow("first of two") << withValues(R"("lower_limit": "x", "offset": "99")")
                                  << "site.json: values.lower_limit:";
    QTest::newRow("job not an object")
        << withValues({}, R"(, "job": "Acme")") << "site.json: job: must be an object";
    QTest::newRow("unknown key in the job")
        << withValues({}, R"(, "job": {"customer": "Acme", "colour": "red"})")
        << "site.json: job.colour: unknown key; a job has customer, site, tag";
    // A number is refused here, although the values accept numbers as well as texts.
    QTest::newRow("job field not a text")
        << withValues({}, R"(, "job": {"tag": 301})") << "site.json: job.tag: must be a text";
    // The same name in two objects, and text that only looks like a key, are no fault.
    QTest::newRow("twice, but in other objects")
        << withValues(R"("offset": "0.5")", R"(, "comments": ["{\"offset\": 1}"], "offset": 1)")
        << "site.json: offset: unknown key";
}

// The profile must be absent as well as the fault named, so that a caller can never get the part
// read before the fault.
void TestProfile::refusedWhole() {
    QFETCH(QByteArray, json);
    QFETCH(QString, fault);
    // The name is only put in front of the fault text; the bytes come from the row and no file is
    // opened. The false refuses commands.
    const LoadedProfile loaded = ParseProfile(json, "site.json", false);
    QVERIFY(!loaded.profile);
    QVERIFY2(cli::ProfileFaultText(loaded.fault).startsWith(fault),
             qPrintable(cli::ProfileFaultText(loaded.fault)));
}

// The same bytes are parsed twice and only the last argument changes, so the differing outcome
// comes from the permission alone.
void TestProfile::commandsOnlyWhenAllowed() {
    const QByteArray json = withValues(R"("offset": "0.5")", R"(, "commands": ["reset"])");
    const LoadedProfile refused = ParseProfile(json, "a.json", false);
    QVERIFY(!refused.profile);
    QCOMPARE(cli::ProfileFaultText(refused.fault),
             QString("a.json: commands: the profile asks for reset; give --allow-commands to let "
                     "it"));
    const LoadedProfile allowed = ParseProfile(json, "a.json", true);
    QVERIFY(allowed.profile);
    QVERIFY(allowed.profile->reset);
    QVERIFY(!allowed.profile->restart);
    // Permission does not widen the list of commands: an unknown one is still refused with the
    // flag set.
    QVERIFY(!ParseProfile(withValues({}, R"(, "commands": ["format"])"), "a.json", true).profile);
}

void TestProfile::numbersAndTextsBothRead() {
    const LoadedProfile loaded = ParseProfile(
        withValues(R"("offset": -0.5, "upper_limit": "12.5", "baud_rate": 19200)"), "a", false);
    // QVERIFY2 leaves the test on failure, so the profile is not dereferenced below when it is
    // absent.
    QVERIFY2(loaded.profile, qPrintable(cli::ProfileFaultText(loaded.fault)));
    // Values are kept as raw 16-bit register words, here in tenths: -0.5 becomes -5, which is
    // 65531 as an unsigned word, and 12.5 becomes 125.
    QCOMPARE(loaded.profile->find("offset")->value, std::uint16_t(-5));
    QCOMPARE(loaded.profile->find("upper_limit")->value, std::uint16_t(125));
    // The baud rate is kept as a code, not as the rate: 19200 is stored as 6.
    QCOMPARE(loaded.profile->find("baud_rate")->value, std::uint16_t(6));
}

void TestProfile::savedAndReadBack() {
    QTemporaryDir dir;
    Profile p;
    p.toolVersion = "1.0.0";
    p.comments = QStringList{"line 3", "tank farm, east"};
    for (const auto& [name, text] : {std::pair{"station_address", "5"},
                                     {"baud_rate", "19200"},
                                     {"stop_bits", "1.5"},
                                     {"sensor_type", "+4~+20MA"},
                                     {"offset", "-0.5"},
                                     {"lower_limit", "-20"}}) {
        // Both the lookup and the parsed value are dereferenced unchecked, so a name or text added
        // to the list above must be one the catalogue accepts.
        p.values.push_back(
            {catalogue::Find(name), *catalogue::ParseValue(*catalogue::Find(name), text).value});
    }
    const QString path = dir.filePath("site.json");
    // SaveProfile returns a fault, so an empty result means that the file was written.
    QVERIFY(!SaveProfile(path, p));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close(); // Windows replaces no file that is open
    // People read it: names and the values as the window shows them.
    QVERIFY(text.contains("\"sensor_type\": \"+4~+20MA\""));
    QVERIFY(text.contains("\"offset\": \"-0.5\""));
    QVERIFY(text.contains("\"format_version\": 1"));
    const LoadedProfile back = LoadProfile(path, false);
    QVERIFY2(back.profile, qPrintable(cli::ProfileFaultText(back.fault)));
    QCOMPARE(back.profile->comments, p.comments);
    // The loop below walks only the values that were saved; this count is what catches an extra
    // one in the profile read back.
    QCOMPARE(back.profile->values.size(), p.values.size());
    for (const ProfileValue& v : p.values) {
        QCOMPARE(back.profile->find(v.entry->name)->value, v.value);
    }
    // Writing the loaded profile again must give the same bytes, which also covers what is not
    // compared singly, such as the tool version.
    QCOMPARE(ProfileJson(*back.profile), text);
    // Without a job none is written, and the profile reads as before.
    QVERIFY(!text.contains("\"job\""));
    QVERIFY(back.profile->job.isEmpty());

    p.job = {"Acme", "Tank farm east", "TT-301"};
    // The second save goes to the path that already exists, so replacing a file is tested too.
    QVERIFY(!SaveProfile(path, p));
    const LoadedProfile withJob = LoadProfile(path, false);
    QVERIFY2(withJob.profile, qPrintable(cli::ProfileFaultText(withJob.fault)));
    QCOMPARE(withJob.profile->job.customer, QString("Acme"));
    QCOMPARE(withJob.profile->job.site, QString("Tank farm east"));
    QCOMPARE(withJob.profile->job.tag, QString("TT-301"));
    // A job that gives only some fields keeps the others empty.
    const LoadedProfile part =
        ParseProfile(withValues({}, R"(, "job": {"tag": "TT-302"})"), "a.json", false);
    QVERIFY2(part.profile, qPrintable(cli::ProfileFaultText(part.fault)));
    QCOMPARE(part.profile->job.tag, QString("TT-302"));
    QVERIFY(part.profile->job.customer.isEmpty());
}

// One reading matches the profile and the other failed, which shows how a value that could not be
// read is told from one that agrees.
void TestProfile::comparesValueByValue() {
    const LoadedProfile loaded =
        ParseProfile(withValues(R"("offset": "0.5", "sensor_type": "K")"), "a", false);
    QVERIFY(loaded.profile);
    std::vector<client::ValueResult> readings(2);
    readings[0].entry = catalogue::Find("offset");
    // Raw 5 is 0.5 in tenths, the same value as the profile's text "0.5".
    readings[0].reading = catalogue::Decode(*readings[0].entry, 5);
    readings[1].entry = catalogue::Find("sensor_type");
    readings[1].io.failure = client::Failure::NoReply;
    const auto d = Compare(*loaded.profile, readings);
    // Matching values are listed too, so callers must ask differs() and not take the length as the
    // number of differences.
    QCOMPARE(d.size(), std::size_t(2));
    // The JSON and the readings both give offset first, yet sensor_type leads here: the result
    // does not follow the order of the readings.
    QCOMPARE(d[0].entry->name, std::string_view("sensor_type"));
    QVERIFY(d[0].differs()); // unread counts as differing
    // With no reply there is no module value to show, so code using the result must check for one
    // first.
    QVERIFY(!d[0].module);
    QCOMPARE(d[1].entry->name, std::string_view("offset"));
    QVERIFY(!d[1].differs());
}

// The guiless main sets up a QCoreApplication, so the test runs without a display. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
