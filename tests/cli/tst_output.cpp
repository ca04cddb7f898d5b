// SPDX-License-Identifier: MIT
// kt26ctl's JSON for scripts: every value the module answered has a value of its own kind,
// every failure its status and its words, for each command that prints a result.

#include "cli/commissionjson.h"
#include "cli/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace kt26;
using namespace kt26::cli;

namespace {

// Checks the JSON that kt26ctl's commands print, on results built by hand, with no module or
// transport behind them. The helpers make a good or a failed ValueResult from a catalogue name,
// which must exist because the lookup is dereferenced directly. valueOfEachKind puts one decoded
// value at a time through ResultJson; fieldsOfEachCommand takes the finished text of a whole
// command, parses it and compares it with the expected keys through holds().
const catalogue::Entry& entry(const char* name) {
    return *catalogue::Find(name);
}

// The reading comes from the catalogue's own decoding of the raw number, so a row tests decoding
// and printing together: 253 for temperature is printed as 25.3. The failure in `io` stays at its
// default, which counts as success.
client::ValueResult read(const char* name, std::int64_t raw) {
    client::ValueResult v{&entry(name), {}, catalogue::Decode(entry(name), raw), {}};
    v.io.attempts = 1;
    return v;
}

// The reading stays empty, which is why these results print a null value. `exception` matters only
// with Failure::Exception; other rows leave it at 0.
client::ValueResult failed(const char* name, client::Failure f, std::uint8_t exception = 0) {
    client::ValueResult v{&entry(name), client::Result::of(f), {}, {}};
    v.io.exceptionCode = exception;
    v.io.attempts = 2;
    return v;
}

// A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
// array of one. That is where the brackets in the expected texts come from, and the text also
// shows the kind: [7] is a number, ["K"] a string.
QString compact(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}

// Every key of `want` is in `got` with the same value; objects are compared the same way.
bool holds(const QJsonObject& got, const QJsonObject& want, QString& why) {
    // Only the keys of `want` are walked, so extra keys in `got` pass and a row lists just the
    // fields it is about. An empty `want` matches everything.
    for (auto it = want.begin(); it != want.end(); ++it) {
        if (!got.contains(it.key())) {
            why = it.key() + QStringLiteral(" missing");
            return false;
        }
        const QJsonValue g = got.value(it.key());
        if (it->isObject() && g.isObject()) {
            if (!holds(g.toObject(), it->toObject(), why)) {
                // Each level puts its own key in front on the way out, so a wrong status deep
                // inside is reported as "values.offset.status is ...".
                why = it.key() + QStringLiteral(".") + why;
                return false;
            }
        } else if (g != *it) {
            why = QStringLiteral("%1 is %2, not %3").arg(it.key(), compact(g), compact(*it));
            return false;
        }
    }
    return true;
}

QJsonObject object(const char* json) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    if (!d.isObject()) {
        // A mistyped expectation ends the whole run. Passed on as an empty object it would match
        // any output, and the row would test nothing.
        qFatal("bad expectation %s: %s", json, qPrintable(e.errorString()));
    }
    return d.object();
}

} // namespace

class TestOutput : public QObject {
    Q_OBJECT

private slots:
    void valueOfEachKind_data();
    void valueOfEachKind();
    void fieldsOfEachCommand_data();
    void fieldsOfEachCommand();
};

void TestOutput::valueOfEachKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("status");
    QTest::newRow("tenths") << "temperature" << qint64(253) << "[25.3]"
                            << "ok";
    // The value is null, so a script cannot take -2048 for a temperature of -204.8; the raw number
    // is still printed beside it.
    QTest::newRow("broken sensor") << "temperature" << qint64(-2048) << "[null]"
                                   << "sensor_error";
    QTest::newRow("unsigned") << "station_address" << qint64(7) << "[7]"
                              << "ok";
    // The raw number is a code and not the rate itself: 5 stands for 9600 and, in later rows, 6
    // for 19200.
    QTest::newRow("rate") << "baud_rate" << qint64(5) << "[9600]"
                          << "ok";
    // Rate code 8: the module is at 43000, though the PC side cannot be set to it.
    QTest::newRow("rate read, never set") << "baud_rate" << qint64(8) << "[43000]"
                                          << "ok";
    QTest::newRow("unknown rate code") << "baud_rate" << qint64(40) << "[null]"
                                       << "unknown_code";
    // The codes run 0, 1, 2 for 1, 1.5 and 2 stop bits, so code 1 does not mean one stop bit.
    QTest::newRow("one stop bit") << "stop_bits" << qint64(0) << "[1]"
                                  << "ok";
    QTest::newRow("one and a half") << "stop_bits" << qint64(1) << "[1.5]"
                                    << "ok";
    QTest::newRow("two stop bits") << "stop_bits" << qint64(2) << "[2]"
                                   << "ok";
    QTest::newRow("parity") << "parity" << qint64(2) << "[\"EVEN\"]"
                            << "ok";
    QTest::newRow("sensor type") << "sensor_type" << qint64(0x42) << "[\"+4~+20MA\"]"
                                 << "ok";
    QTest::newRow("thermocouple") << "sensor_type" << qint64(0x10) << "[\"K\"]"
                                  << "ok";
    QTest::newRow("voltage") << "sensor_type" << qint64(0x2D) << "[\"0~10V\"]"
                             << "ok";
    QTest::newRow("protocol") << "auto_send_protocol" << qint64(1) << "[\"协议2\"]"
                              << "ok";
    QTest::newRow("AD reading") << "ch1_ad" << qint64(10625) << "[10625]"
                                << "ok";
}

void TestOutput::valueOfEachKind() {
    QFETCH(QString, name);
    QFETCH(qint64, raw);
    QFETCH(QString, value);
    QFETCH(QString, status);
    const QJsonObject o = ResultJson(read(name.toUtf8().constData(), raw));
    QCOMPARE(compact(o.value("value")), value);
    QCOMPARE(o.value("status").toString(), status);
    QCOMPARE(o.value("raw").toInteger(), raw);
    QVERIFY(o.value("text").isString());
    // Holds for the null values too: a broken sensor or an unknown code is still an answer from
    // the module, told by `status` alone. `error` is for requests that failed.
    QVERIFY(!o.contains("error"));
}

// The commands' texts are made here, while the table is filled; the test slot only parses and
// compares them.
void TestOutput::fieldsOfEachCommand_data() {
    using client::Failure;
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("holds");
    QTest::newRow("get, no reply")
        << ValuesText({read("baud_rate", 6), failed("parity", Failure::NoReply)}, Format::Json)
        << R"j({"baud_rate":{"value":19200,"text":"19200","unit":"bit/s","status":"ok"},
              "parity":{"value":null,"status":"no_reply","error":"no reply"}})j";
    QTest::newRow("get, exception")
        << ValuesText({failed("sensor_type", Failure::Exception, 2)}, Format::Json)
        << R"j({"sensor_type":{"value":null,"status":"exception","exception":2,
              "error":"exception 02 (illegal data address)"}})j";
    {
        client::ValueResult ok = read("stop_bits", 1);
        ok.written = 1;
        // The module was sent 2 (EVEN) and reads back 1 (ODD). The reading is kept so that
        // `read_back` can show it, while `value` must be null.
        client::ValueResult mismatch = read("parity", 1);
        mismatch.written = 2;
        mismatch.io.failure = Failure::VerifyMismatch;
        const catalogue::Entry* offset = &entry("offset");
        QTest::newRow("set, verify mismatch, not sent")
            << SetText({ok, mismatch},
                       {{&entry("stop_bits"), 1, "1.5"},
                        {&entry("parity"), 2, "even"},
                        {offset, 5, "0.5"}},
                       Format::Json)
            << R"j({"stop_bits":{"written":"1.5","read_back":"1.5","value":1.5,"status":"ok"},
                  "parity":{"written":"EVEN","read_back":"ODD","value":null,
                            "status":"verify_mismatch","error":"read back ODD"},
                  "offset":{"written":"0.5","value":null,"read_back":null,"status":"not_sent"}})j";
    }
    QTest::newRow("restart")
        << CommandText(catalogue::Command::Restart,
                       {&catalogue::CommandEntry(catalogue::Command::Restart), {}, {}, {}}, 1,
                       Format::Json)
        << R"j({"command":"restart","status":"ok","tries":1})j";
    // `tries` follows the 12 passed in, not the 2 attempts that failed() puts in the result.
    QTest::newRow("reset refused")
        << CommandText(catalogue::Command::Reset, failed("reset", Failure::Exception, 3), 12,
                       Format::Json)
        << R"j({"command":"reset","status":"exception","exception":3,"tries":12,
              "error":"exception 03 (illegal data value)"})j";
    {
        const std::vector<client::ValueResult> readings{
            read("sensor_type", 0), failed("offset", Failure::NoReply), read("baud_rate", 5)};
        // Each entry holds the profile's raw value, then the module's. 0xFFFD is -3 as a signed
        // 16-bit number, so -0.3 in tenths. A module value that could not be read counts as
        // differing, which makes 2 of the 3.
        const std::vector<commission::Difference> d{{&entry("sensor_type"), 0x42, 0},
                                                    {&entry("offset"), 0xFFFD, std::nullopt},
                                                    {&entry("baud_rate"), 5, 5}};
        QTest::newRow("profile diff")
            << DiffJson(0x3A7C, d, readings)
            << R"j({"hardware_id":"0x3A7C","differing":2,"count":3,"values":{
                  "sensor_type":{"module":"PT100","profile":"+4~+20MA","differs":true,
                                 "status":"ok"},
                  "offset":{"module":null,"profile":-0.3,"profile_text":"-0.3","differs":true,
                            "status":"no_reply","error":"no reply"},
                  "baud_rate":{"module":9600,"module_text":"9600","profile":9600,
                               "differs":false}}})j";
    }
    {
        commission::RecordLine line;
        line.time = QDateTime(QDate(2027, 1, 2), QTime(10, 0), Qt::UTC);
        line.user = "lin";
        line.port = "COM3";
        line.settings = {{19200, Parity::Even, 1}, 12};
        line.hardwareId = 0x3A7C;
        // The raw -125 is in tenths and must be printed as -12.5.
        line.values = {read("sensor_type", 0x42), read("lower_limit", -125)};
        line.verify = "recorded only (nothing applied)";
        line.outcome = commission::Outcome::RecordedOnly;
        QTest::newRow("record")
            << RecordJson(line, "/tmp/r.csv")
            << R"j({"hardware_id":"0x3A7C","port":"COM3","line":"19200 8E1","station":12,
                  "user":"lin","record":"/tmp/r.csv","time":"2027-01-02T10:00:00Z",
                  "verify":"recorded only (nothing applied)","outcome":"recorded_only",
                  "values":{"sensor_type":{"value":"+4~+20MA"},"lower_limit":{"value":-12.5}}})j";
    }
    QTest::newRow("profile save") << SavedJson(0x3A7C, 10, "site.json")
                                  << R"j({"hardware_id":"0x3A7C","count":10,"file":"site.json"})j";
    {
        commission::ApplyReport r;
        r.verified = true;
        r.profileValues = 2;
        r.hardwareId = 0x3A7C;
        // `line` and `station` are taken from here: 19200, Even and 2 stop bits give "19200 8E2",
        // and 12 is the station.
        r.now = commission::ModuleSettings{{19200, Parity::Even, 2}, 12};
        r.written = {&entry("sensor_type"), &entry("baud_rate")};
        r.finalValues = {read("sensor_type", 0x42), read("baud_rate", 6)};
        QTest::newRow("profile apply")
            << ApplyJson(r, "/tmp/r.csv")
            << R"j({"hardware_id":"0x3A7C","verified":true,"outcome":"verified",
                  "message":"applied and verified: 2 of 2 values written (sensor_type, baud_rate), every value read back as the profile gives; the module answers at 19200 8E2, station 12",
                  "written":["sensor_type","baud_rate"],"faults":[],"line":"19200 8E2",
                  "station":12,"record":"/tmp/r.csv",
                  "values":{"sensor_type":{"value":"+4~+20MA"},"baud_rate":{"value":19200}}})j";
        // hardwareId and `now` are left unset, so hardware_id, line and station must be null. The
        // settings in `at` appear only inside the message, as the place where the module stopped
        // answering.
        commission::ApplyReport lost;
        lost.end = commission::ApplyEnd::NoAnswer;
        lost.at = commission::ModuleSettings{{9600, Parity::None, 1}, 1};
        commission::ApplyFault unread;
        unread.kind = commission::ApplyFault::Kind::NotReadBack;
        unread.entry = &entry("offset");
        lost.faults = {unread};
        // With an empty path `record` is null, not an empty string.
        QTest::newRow("profile apply, module lost")
            << ApplyJson(lost, QString())
            << R"j({"hardware_id":null,"verified":false,"line":null,"station":null,
                  "outcome":"not_applied","record":null,
                  "message":"NOT APPLIED: offset: could not be read back; the module no longer answers at 9600 8N1, station 1; written: none",
                  "faults":["offset: could not be read back"],"written":[],"values":{}})j";
    }
    {
        commission::FindHit hit{"COM5", {{2400, Parity::None, 2}, 7}, 0x3A7C, std::nullopt};
        QTest::newRow("find")
            << HitJson(hit)
            << R"j({"port":"COM5","line":"2400 8N2","station":7,"hardware_id":"0x3A7C"})j";
    }
}

void TestOutput::fieldsOfEachCommand() {
    QFETCH(QString, json);
    QFETCH(QString, holds);
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8(), &e);
    QVERIFY2(d.isObject(), qPrintable(json + e.errorString()));
    QString why;
    // The leading :: is needed because the fetched column `holds` is a local variable that hides
    // the function of the same name.
    QVERIFY2(::holds(d.object(), object(holds.toUtf8().constData()), why),
             qPrintable(why + QStringLiteral(" in ") + json));
    // A script can read the output line by line only if no object is broken over several lines.
    // Trimming first allows the newline at the end.
    QVERIFY2(!json.trimmed().contains(QLatin1Char('\n')), "one object, one line");
}

QTEST_GUILESS_MAIN(TestOutput)
#include "tst_output.moc"
