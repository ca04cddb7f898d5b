// SPDX-License-Identifier: MIT
// Watching on virtual time: rounds of reads through the engine and the module client, one a
// second, each answered as the row says; the statistics since the start and the log's lines
// that kt26ctl watch and the window's 连续读取 both write. Runs with TZ at UTC+8 (CMake).

#include "client/watchlog.h"
#include "testing/crcframe.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"

#include <QtTest>

using namespace kt26;
using namespace kt26::client;
using kt26::testing::FakeTransport;
using kt26::testing::VirtualClock;
using kt26::testing::WithCrc;

namespace {

const QDateTime kStart = QDateTime(QDate(2027, 1, 2), QTime(8, 0), QTimeZone::utc());

// The module's answer to one round: a register value ("253", "-2048"), "silent", "crc" (a
// reply whose CRC fails) or "x02" (exception 02).
QByteArray answerFor(const QString& token) {
    if (token == QLatin1String("crc")) {
        QByteArray bad = WithCrc(QByteArray::fromHex("010302 00FD"));
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x5A);
        return bad;
    }
    if (token == QLatin1String("x02")) {
        return WithCrc(QByteArray::fromHex("018302"));
    }
    const auto v = static_cast<std::uint16_t>(token.toShort());
    QByteArray reply = QByteArray::fromHex("010302");
    reply.append(char(v >> 8));
    reply.append(char(v & 0xFF));
    return WithCrc(reply);
}

struct Rig {
    VirtualClock clock;
    FakeTransport transport{clock};
    Engine engine{transport, clock};
    ModuleClient module{engine, 1};
    QString token;

    Rig() {
        (void)transport.open();
        transport.onWrite = [this](const QByteArray&) {
            if (token != QLatin1String("silent")) {
                transport.deliverAfter(5000, answerFor(token));
            }
        };
    }

    // One round a second from the start, as both front ends schedule them.
    QStringList watch(const QStringList& tokens, WatchStats& stats) {
        QStringList lines{WatchCsvHeader()};
        const catalogue::Entry* temperature = catalogue::Find("temperature");
        for (int round = 0; round < tokens.size(); ++round) {
            clock.advanceUs(std::int64_t(round) * 1'000'000 - clock.nowUs());
            token = tokens[round];
            const QDateTime at = kStart.addMSecs(clock.nowUs() / 1000);
            bool done = false;
            module.readMany({temperature}, [&](const std::vector<ValueResult>& values) {
                for (const ValueResult& v : values) {
                    stats.add(v);
                    lines << WatchCsvLine(at, v);
                }
                done = true;
            });
            if (!clock.advanceUntilUs([&] { return done; }, 900'000)) {
                return {QStringLiteral("round %1 did not end within 0.9 s").arg(round)};
            }
        }
        return lines;
    }
};

QString failuresText(const ValueStats& s) {
    QStringList out;
    for (const auto& [outcome, count] : s.failed) {
        out << QStringLiteral("%1 %2").arg(outcome.word()).arg(count);
    }
    return out.join(QStringLiteral(", "));
}

} // namespace

class TestWatchLog : public QObject {
    Q_OBJECT

private slots:
    void roundsGiveStatisticsAndLines_data();
    void roundsGiveStatisticsAndLines();
    void fieldsAndTimes();
    void leastRoundFollowsTheLine();
};

void TestWatchLog::roundsGiveStatisticsAndLines_data() {
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("failures");
    QTest::addColumn<QStringList>("lines"); // after the header

    QTest::newRow("readings") << "253 250 260" << 3 << "25.0"
                              << "26.0"
                              << "25.43"
                              << ""
                              << QStringList{
                                     "2027-01-02T16:00:00.000+08:00,temperature,25.3,°C,253,ok\n",
                                     "2027-01-02T16:00:01.000+08:00,temperature,25,°C,250,ok\n",
                                     "2027-01-02T16:00:02.000+08:00,temperature,26,°C,260,ok\n"};
    QTest::newRow("below zero") << "-5 -15" << 2 << "-1.5"
                                << "-0.5"
                                << "-1.00"
                                << ""
                                << QStringList{
                                       "2027-01-02T16:00:00.000+08:00,temperature,-0.5,°C,-5,ok\n",
                                       "2027-01-02T16:00:01.000+08:00,temperature,-1.5,°C,-15,"
                                       "ok\n"};
    // Failures count by kind and leave the figures alone; the kinds in a fixed order.
    QTest::newRow("failures by kind")
        << "253 x02 silent crc x02 247" << 2 << "24.7"
        << "25.3"
        << "25.00"
        << "no reply 1, bad CRC 1, exception 02 2"
        << QStringList{"2027-01-02T16:00:00.000+08:00,temperature,25.3,°C,253,ok\n",
                       "2027-01-02T16:00:01.000+08:00,temperature,,°C,,exception 02\n",
                       "2027-01-02T16:00:02.000+08:00,temperature,,°C,,no reply\n",
                       "2027-01-02T16:00:03.000+08:00,temperature,,°C,,bad CRC\n",
                       "2027-01-02T16:00:04.000+08:00,temperature,,°C,,exception 02\n",
                       "2027-01-02T16:00:05.000+08:00,temperature,24.7,°C,247,ok\n"};
    // A broken sensor is the module's answer, but no temperature: its raw word is logged,
    // and it counts with the failures.
    QTest::newRow("sensor error")
        << "-2048 253" << 1 << "25.3"
        << "25.3"
        << "25.30"
        << "sensor_error 1"
        << QStringList{"2027-01-02T16:00:00.000+08:00,temperature,,°C,-2048,sensor_error\n",
                       "2027-01-02T16:00:01.000+08:00,temperature,25.3,°C,253,ok\n"};
    QTest::newRow("nothing but silence")
        << "silent silent" << 0 << ""
        << ""
        << ""
        << "no reply 2"
        << QStringList{"2027-01-02T16:00:00.000+08:00,temperature,,°C,,no reply\n",
                       "2027-01-02T16:00:01.000+08:00,temperature,,°C,,no reply\n"};
}

void TestWatchLog::roundsGiveStatisticsAndLines() {
    QFETCH(QString, tokens);
    QFETCH(int, count);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, mean);
    QFETCH(QString, failures);
    QFETCH(QStringList, lines);
    Rig rig;
    WatchStats stats;
    const QStringList written = rig.watch(tokens.split(QLatin1Char(' ')), stats);
    QCOMPARE(written.value(0), QStringLiteral("time,name,value,unit,raw,outcome\n"));
    QCOMPARE(written.mid(1), lines);

    const catalogue::Entry& temperature = *catalogue::Find("temperature");
    const ValueStats* s = stats.of(temperature);
    QVERIFY(s);
    QCOMPARE(s->count, count);
    QCOMPARE(s->count + s->failures(), int(lines.size()));
    const auto figure = [&](std::optional<double> v, int extra) {
        return v ? FigureText(temperature, *v, extra) : QString();
    };
    QCOMPARE(figure(s->min, 0), min);
    QCOMPARE(figure(s->max, 0), max);
    QCOMPARE(figure(s->mean(), 1), mean);
    QCOMPARE(failuresText(*s), failures);
}

// Times keep their offset across the date line and to the millisecond; fields with a comma
// or a quote are quoted; a value of another kind keeps its own decimals.
void TestWatchLog::fieldsAndTimes() {
    QCOMPARE(Rfc3339(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 7), QTimeZone::utc())),
             QStringLiteral("2027-01-01T07:59:59.007+08:00"));
    QCOMPARE(Rfc3339(QDateTime(QDate(2027, 1, 2), QTime(10, 0), QTimeZone(-5 * 3600 - 30 * 60))),
             QStringLiteral("2027-01-02T23:30:00.000+08:00"));
    ValueResult v;
    v.entry = catalogue::Find("sensor_type");
    v.reading = catalogue::Decode(*v.entry, 1);
    const QString line = WatchCsvLine(kStart, v);
    QVERIFY2(line.startsWith(QStringLiteral("2027-01-02T16:00:00.000+08:00,sensor_type,")),
             qPrintable(line));
    QVERIFY2(line.endsWith(QStringLiteral(",,1,ok\n")), qPrintable(line));
    // A code the list does not know is answered, but no value.
    ValueResult unknown = v;
    unknown.reading = catalogue::Decode(*v.entry, 0x7F);
    QCOMPARE(WatchCsvLine(kStart, unknown),
             QStringLiteral("2027-01-02T16:00:00.000+08:00,sensor_type,,,127,unknown_code\n"));
    QCOMPARE(line.count(QLatin1Char(',')) - (line.contains(QLatin1Char('"')) ? 1 : 0), 5);
    const catalogue::Entry& id = *catalogue::Find("hardware_id");
    QCOMPARE(FigureText(id, 4660), QStringLiteral("4660"));
    QCOMPARE(FigureText(id, 4660.5, 1), QStringLiteral("4660.5"));
    // Choices have no figures: a count but no min, max or mean.
    WatchStats stats;
    stats.add(v);
    QCOMPARE(stats.of(*v.entry)->count, 1);
    QVERIFY(!stats.of(*v.entry)->min);
    QVERIFY(!stats.of(*v.entry)->mean());
    QCOMPARE(stats.of(id), nullptr);
}

// A round takes longer at a slower rate and with more values; AD readings bring the sensor
// type with them.
void TestWatchLog::leastRoundFollowsTheLine() {
    const catalogue::Entry* t = catalogue::Find("temperature");
    const catalogue::Entry* m = catalogue::Find("module_temperature");
    const catalogue::Entry* ad = catalogue::Find("ch1_ad");
    const std::int64_t char9600 = 1042;
    const std::int64_t one = LeastRoundUs({t}, char9600);
    // Asked twice (the auto-send proof): 8 + 7 bytes and 7 characters of silence, 10 ms for
    // the module, each time; 20 ms to settle.
    QCOMPARE(one, 2 * (22 * char9600 + 10'000) + 20'000);
    QCOMPARE(LeastRoundUs({t, m}, char9600), one + 2 * (22 * char9600 + 10'000));
    QVERIFY(LeastRoundUs({t}, 87) < one);
    QCOMPARE(LeastRoundUs({ad}, char9600), 4 * (22 * char9600 + 10'000) + 20'000);
    QCOMPARE(LeastRoundUs({}, char9600), 0);

    // What the engine takes for such a round, with the module's 10 ms: never more.
    for (const auto& entries : {std::vector{t}, std::vector{t, m, ad}}) {
        Rig rig;
        rig.transport.onWrite = [&rig](const QByteArray&) {
            rig.transport.deliverAfter((8 + 7) * char9600 + 10'000, answerFor("253"));
        };
        const std::int64_t from = rig.clock.nowUs();
        bool done = false;
        rig.module.readMany(entries, [&](const std::vector<ValueResult>&) { done = true; });
        QVERIFY(rig.clock.advanceUntilUs([&] { return done; }, 5'000'000));
        const std::int64_t took = rig.clock.nowUs() - from;
        QVERIFY2(took <= LeastRoundUs(entries, char9600),
                 qPrintable(QStringLiteral("%1 values: %2 us, least %3 us")
                                .arg(entries.size())
                                .arg(took)
                                .arg(LeastRoundUs(entries, char9600))));
    }
}

QTEST_GUILESS_MAIN(TestWatchLog)
#include "tst_watchlog.moc"
