// SPDX-License-Identifier: MIT
// The virtual module's request handling, driven without a terminal and on given times.
// Expected frames carry CRCs worked out apart from libmodbus (CRC-16, seed FFFF, poly A001).
#include "sim/options.h"
#include "sim/simulator.h"

#include <QtTest>

using namespace kt26::sim;

namespace {

// Feeds request bytes to a Simulator and compares what it sends, as hex text, with fixed frames. A
// Rig ties together the options parsed from a flag string, the simulator, its log, the PC side's
// line settings and a clock that moves only in run and bursts, one millisecond per step. ask hands
// over a request at the current time and then runs the clock, so replies, silences and gaps are
// exact and need no real waiting. Tests of restart, reset and automatic sending keep one Rig over
// several requests, so the order of their calls matters.
Bytes hex(const QString& text) {
    Bytes out;
    for (const QString& b : text.split(' ', Qt::SkipEmptyParts))
        out.push_back(static_cast<std::uint8_t>(b.toUInt(nullptr, 16)));
    return out;
}

QString text(const Bytes& bytes) {
    return QString::fromStdString(hexText(bytes));
}

// Turns a flag string into Options through the real parser, with the program name as first word.
// It splits at spaces, so a value cannot contain one. A refused flag aborts the whole test
// program, which is why badOptions calls parseOptions itself.
Options optionsFrom(const QString& line) {
    std::vector<std::string> words{"kt26sim"};
    for (const QString& w : line.split(' ', Qt::SkipEmptyParts))
        words.push_back(w.toStdString());
    // These pointers aim into the strings held by words, so words must be complete before they are
    // taken: a later push_back could move the strings.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    std::string error;
    const auto o = parseOptions(static_cast<int>(argv.size()), argv.data(), error);
    if (!o)
        qFatal("bad test options '%s': %s", qPrintable(line), error.c_str());
    return *o;
}

// The module, the PC side's line settings and a millisecond clock.
struct Rig {
    // The log callback drops the time stamp and captures this, so a copied or moved Rig would
    // still log into the old object.
    explicit Rig(const QString& flags = {})
        : options(optionsFrom(flags)),
          sim(options.start, options.faults,
              [this](std::int64_t, const std::string& l) { log << QString::fromStdString(l); }) {}

    // Sends a request at the current time and returns what the module has sent by `waitMs`.
    QString ask(const QString& request, int waitMs = 10) {
        // Receiving does not move the clock. The default wait of 10 ms outlasts the 5 ms of
        // silence that ends a request, so a prompt reply is in the result.
        sim.receive(hex(request), now, pc);
        return text(run(waitMs));
    }

    Bytes run(int ms) {
        Bytes out;
        // The clock steps before each poll, so a run of 10 from time 0 covers 1 to 10 and not 0
        // itself. A following run carries on at 11, with no instant polled twice.
        for (const std::int64_t end = now + ms; now < end;) {
            ++now;
            // advance comes first so that whatever the module decides in this millisecond can be
            // collected by takeDue in the same step.
            sim.advance(now, pc);
            const Bytes due = sim.takeDue(now);
            out.insert(out.end(), due.begin(), due.end());
        }
        return out;
    }

    // Like run, but notes when each write happened.
    QList<QPair<std::int64_t, QString>> bursts(int ms) {
        // One entry holds all that takeDue hands over in one millisecond; steps without output
        // leave no entry, so the size is the number of sending instants.
        QList<QPair<std::int64_t, QString>> out;
        for (const std::int64_t end = now + ms; now < end;) {
            ++now;
            sim.advance(now, pc);
            if (const Bytes due = sim.takeDue(now); !due.empty())
                out.append({now, text(due)});
        }
        return out;
    }

    // Order matters here: the initializer of sim reads options, and its callback writes to log, so
    // both must be constructed before sim and destroyed after it.
    Options options;
    QStringList log;
    Simulator sim;
    // The second value is true for two stop bits. Tests change pc to put the PC side out of step
    // with the module, and it is passed on at every receive and advance.
    LineSettings pc{9600, false};
    std::int64_t now = 0;
};

} // namespace

// Lets LineSettings be a column type in ignored_data. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(kt26::sim::LineSettings)

class TestSimCore : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs a slot once per row of the slot with the same name plus _data, so the two names
    // must stay paired.
    void replies_data();
    void replies();
    void ignored_data();
    void ignored();
    void restartAppliesStoredLineSettings();
    void resetOnlyInWindow_data();
    void resetOnlyInWindow();
    void replyFaults_data();
    void replyFaults();
    void noReplyLeavesStateAlone();
    void stopHalfwayAnswersThenFallsSilent();
    void splitReplyTiming();
    void echoComesFirst_data();
    void echoComesFirst();
    void floodNeverLetsTheLineRest();
    void autoSend();
    void requestsEndAtSilence();
    void badOptions_data();
    void badOptions();
    void helpHasALinePerFault();
};

void TestSimCore::replies_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("reply");
    // The request doubles as the row's tag, and replies reads it back from there; a tag changed to
    // a description would be sent as the request.
    const auto row = [](const char* request, const char* flags, const char* reply) {
        QTest::newRow(request) << QString(flags) << QString(reply);
    };
    row("01 03 00 0A 00 01 A4 08", "", "01 03 02 00 FD 79 C5");
    row("01 03 00 05 00 01 94 0B", "", "01 03 02 01 2C B8 09");
    row("01 03 00 0A 00 01 A4 08", "--broken", "01 03 02 F8 00 FB 84");
    row("01 03 00 21 00 01 D4 00", "", "01 03 02 12 34 B5 33");
    // Addressed to station 0, yet the reply carries the module's own address 01.
    row("00 03 00 01 00 01 D4 1B", "", "01 03 02 00 01 79 84");
    // Two registers carry one value: 00 00 4E 20 is 20000, the input of 20 times 1000.
    row("01 03 03 34 00 02 85 81", "--sensor +4~+20MA --input 20", "01 03 04 00 00 4E 20 CE 4B");
    row("01 03 01 90 00 01 85 DB", "--sensor +4~+20MA --input open", "01 03 02 FF F0 F9 F0");
    row("01 04 00 00 00 01 31 CA", "--sensor 0~5V --input 5", "01 04 02 FF FF B8 80");
    row("01 03 00 00 00 01 84 0A", "--sensor 0~5V --input -5", "01 03 02 00 00 B8 44");
    // 87FF is 34815, which matches (0.0625 + 1) / 2 × 65535 = 34815.47 without its fraction. An
    // input of zero thus sits mid-scale, not at 0000.
    row("01 03 00 00 00 01 84 0A", "--sensor 0~1V --input 0.0625", "01 03 02 87 FF 9B F4");
    row("01 06 00 04 FF FB C8 78", "", "01 06 00 04 FF FB C8 78");
    row("01 01 00 00 00 01 FD CA", "", "01 81 01 81 90");
    row("01 03 00 00 00 05 85 C9", "", "01 03 0A 28 0D 00 01 00 00 00 05 00 00 FC 67");
    row("01 03 00 30 00 01 84 05", "", "01 83 02 C0 F1");
    row("01 03 00 01 00 00 14 0A", "", "01 83 03 01 31");
    // 7E asks for 126 registers, one more than the 125 that Modbus allows in a read.
    row("01 03 00 00 00 7E C5 EA", "", "01 83 03 01 31");
    row("01 04 00 01 00 01 60 0A", "", "01 84 02 C2 C1");
    row("01 03 FF FF 00 02 C4 2F", "", "01 83 02 C0 F1"); // would wrap to 0x0000
    row("01 06 00 0C FF FF 48 79", "", "01 86 03 02 61");
    // Register 0005 can be read, as a row above shows, but a write to it gets exception 02 rather
    // than 03.
    row("01 06 00 05 00 07 D8 09", "", "01 86 02 C3 A1");
    // The same A5 5A is accepted in resetOnlyInWindow, where the key is left at its default; here
    // another key is set, so the value is refused.
    row("01 06 01 09 A5 5A A3 5F", "--reset-key 0x1234", "01 86 03 02 61");
}

void TestSimCore::replies() {
    QFETCH(QString, flags);
    QFETCH(QString, reply);
    Rig rig(flags);
    QCOMPARE(rig.ask(QTest::currentDataTag()), reply);
}

// reason is the start of the text logged after "ignored: ", not the whole message.
void TestSimCore::ignored_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<LineSettings>("pc");
    QTest::addColumn<QString>("reason");
    const LineSettings good{9600, false};
    QTest::newRow("other station") << "02 03 00 01 00 01 D5 F9" << good << "for station 2";
    QTest::newRow("bad CRC") << "01 03 00 0A 00 01 A4 09" << good << "bad CRC";
    QTest::newRow("too short") << "01 03 00" << good << "too short";
    QTest::newRow("exception reply") << "01 83 02 C0 F1" << good << "an exception reply";
    QTest::newRow("PC rate") << "01 03 00 0A 00 01 A4 08" << LineSettings{19200, false}
                             << "PC side at 19200";
    QTest::newRow("PC stop bits") << "01 03 00 0A 00 01 A4 08" << LineSettings{9600, true}
                                  << "PC side at 9600 bit/s, 2";
}

void TestSimCore::ignored() {
    QFETCH(QString, request);
    QFETCH(LineSettings, pc);
    QFETCH(QString, reason);
    Rig rig;
    rig.pc = pc;
    QCOMPARE(rig.ask(request, 50), QString());
    // Exactly one line is wanted: silence alone would not show that the request was dropped for
    // the expected reason.
    QVERIFY2(rig.log.filter("ignored: " + reason).size() == 1, qPrintable(rig.log.join('\n')));
    // Still in step: the next good request is answered.
    rig.pc = {9600, false};
    QCOMPARE(rig.ask("01 03 00 0A 00 01 A4 08"), "01 03 02 00 FD 79 C5");
}

void TestSimCore::restartAppliesStoredLineSettings() {
    Rig rig;
    QCOMPARE(rig.ask("01 06 00 01 00 09 18 0C"), "01 06 00 01 00 09 18 0C");
    QCOMPARE(rig.ask("01 06 00 03 00 06 F9 C8"), "01 06 00 03 00 06 F9 C8");
    // The read gives the stored address 9, although the module still answers as station 1: writes
    // change the stored settings, and the active ones follow at the restart.
    QCOMPARE(rig.ask("01 03 00 01 00 01 D5 CA"), "01 03 02 00 09 78 42");
    QCOMPARE(rig.sim.module().active(), CommSettings{});

    QCOMPARE(rig.ask("01 06 00 25 55 AA 27 2E"), "01 06 00 25 55 AA 27 2E");
    // The restart was acknowledged under the old address and rate; only then do address 9 and rate
    // code 6, which is 19200, take effect.
    QCOMPARE((rig.sim.module().active()), (CommSettings{9, 6, 0, 0}));
    QCOMPARE(rig.ask("09 03 00 01 00 01 D4 82"), QString()); // PC still at 9600
    rig.pc = {19200, false};
    QCOMPARE(rig.ask("01 03 00 01 00 01 D5 CA"), QString());
    QCOMPARE(rig.ask("09 03 00 01 00 01 D4 82"), "09 03 02 00 09 99 83");
}

void TestSimCore::resetOnlyInWindow_data() {
    QTest::addColumn<int>("restartAt"); // −1: no restart
    QTest::addColumn<int>("resetAt");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("just after start") << -1 << 100 << true;
    QTest::newRow("last ms of the window") << -1 << 1999 << true;
    QTest::newRow("2 s after start") << -1 << 2000 << false;
    QTest::newRow("1.5 s after a restart") << 5000 << 6500 << true;
    QTest::newRow("2.5 s after a restart") << 5000 << 7500 << false;
}

void TestSimCore::resetOnlyInWindow() {
    QFETCH(int, restartAt);
    QFETCH(int, resetAt);
    QFETCH(bool, accepted);
    // The settings differ from the defaults so that a reset shows: accepted gives CommSettings{},
    // refused leaves 3, 6, 2, 2.
    Rig rig("--address 3 --baud 19200 --stop 2 --parity even");
    rig.pc = {19200, true};
    if (restartAt >= 0) {
        rig.run(restartAt - 5);
        QCOMPARE(rig.ask("03 06 00 25 55 AA 26 CC"), "03 06 00 25 55 AA 26 CC");
    }
    // Stops 5 ms early because the request counts as complete only after 5 ms of silence. For a
    // restart at 5000 and a reset at 6500, the clock is at 5005 after the first ask, so this runs
    // 1490 ms to 6495 and the reset is handled at 6500.
    rig.run(resetAt - 5 - static_cast<int>(rig.now));
    const QString reply = rig.ask("03 06 01 09 A5 5A A2 BD");
    QCOMPARE(reply, accepted ? "03 06 01 09 A5 5A A2 BD" : "03 86 03 A3 A1");
    const CommSettings expected = accepted ? CommSettings{} : CommSettings{3, 6, 2, 2};
    QCOMPARE(rig.sim.module().active(), expected);
    // An accepted reset changes active and stored settings together, without a restart in between.
    QCOMPARE(rig.sim.module().stored(), expected);
}

void TestSimCore::replyFaults_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("silentMs");
    QTest::addColumn<QString>("reply"); // empty: pseudo-random bytes of the true length
    // The last byte is 3A in place of C5, its bits inverted; the rest of the frame is the true
    // reply.
    QTest::newRow("bad-crc") << "--fault bad-crc" << 0 << "01 03 02 00 FD 79 3A";
    QTest::newRow("exception") << "--fault exception" << 0 << "01 83 04 40 F3";
    QTest::newRow("exception 6") << "--fault exception --exception-code 6" << 0 << "01 83 06 C1 32";
    QTest::newRow("delay") << "--fault delay --delay-ms 250" << 250 << "01 03 02 00 FD 79 C5";
    QTest::newRow("garbage") << "--fault garbage" << 0 << "";
}

void TestSimCore::replyFaults() {
    QFETCH(QString, flags);
    QFETCH(int, silentMs);
    QFETCH(QString, reply);
    Rig rig(flags);
    rig.sim.receive(hex("01 03 00 0A 00 01 A4 08"), 0, rig.pc);
    // Proves that nothing comes during the delay; the next 20 ms must then hold the whole reply.
    // Rows with 0 skip this, and the clock stays at 0.
    if (silentMs > 0)
        QCOMPARE(text(rig.run(silentMs)), QString());
    const QString got = text(rig.run(20));
    if (reply.isEmpty()) {
        // Garbage keeps the length of the true reply, 7 bytes, so only the content can tell them
        // apart.
        QCOMPARE(got.split(' ').size(), 7);
        QVERIFY(got != "01 03 02 00 FD 79 C5");
    } else {
        QCOMPARE(got, reply);
    }
}

void TestSimCore::noReplyLeavesStateAlone() {
    Rig rig("--fault no-reply");
    QCOMPARE(rig.ask("01 06 00 25 55 AA 27 2E", 100), QString());
    // This reset comes within 2 s of the start and with the default key, so without the fault it
    // would be accepted. The log shows that it was not carried out.
    QCOMPARE(rig.ask("01 06 01 09 A5 5A A3 5F", 100), QString());
    QVERIFY(rig.log.filter("restarted").isEmpty());
    QVERIFY(rig.log.filter("communication reset").isEmpty());
}

void TestSimCore::stopHalfwayAnswersThenFallsSilent() {
    Rig rig("--fault stop-halfway --answers 2");
    const QString read = "01 03 00 0A 00 01 A4 08";
    QCOMPARE(rig.ask(read), QString("01 03 02 00 FD 79 C5"));
    // A request the line rule ignores is not one it answered.
    rig.pc = LineSettings{19200, false};
    QCOMPARE(rig.ask(read), QString());
    rig.pc = LineSettings{9600, false};
    QCOMPARE(rig.ask(read), QString("01 03 02 00 FD 79 C5"));
    QCOMPARE(rig.ask(read), QString());
    QCOMPARE(rig.ask("01 06 00 25 55 AA 27 2E", 100), QString());
    QVERIFY(rig.log.filter("restarted").isEmpty());
    // Two good requests went unanswered, the third read and the restart, and the log holds two
    // lines for them.
    QCOMPARE(rig.log.filter("fault stop-halfway").size(), 2);
}

void TestSimCore::splitReplyTiming() {
    Rig rig("--fault split-reply --gap-ms 200");
    rig.sim.receive(hex("01 03 00 0A 00 01 A4 08"), 0, rig.pc);
    const auto got = rig.bursts(400);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].second, "01 03 02");
    QCOMPARE(got[1].second, "00 FD 79 C5");
    // The gap runs from the first part to the second: 3 bytes, 200 ms of silence, then the other
    // 4.
    QCOMPARE(got[1].first - got[0].first, 200);
}

// What the PC reads back: its own request first, then the module's answer, if any.
void TestSimCore::echoComesFirst_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("heard");
    const QString read = "01 03 00 0A 00 01 A4 08";
    const QString write = "01 06 00 04 00 05 08 08";
    QTest::newRow("read") << "--fault echo" << read << read + " 01 03 02 00 FD 79 C5";
    // A write's reply repeats the request, so the same frame is heard twice.
    QTest::newRow("write") << "--fault echo" << write << write + " " + write;
    QTest::newRow("other station") << "--fault echo"
                                   << "02 03 00 01 00 01 D5 F9"
                                   << "02 03 00 01 00 01 D5 F9";
    QTest::newRow("write, no reply") << "--fault echo --fault no-reply" << write << write;
    QTest::newRow("exception") << "--fault echo --fault exception" << read
                               << read + " 01 83 04 40 F3";
}

void TestSimCore::echoComesFirst() {
    QFETCH(QString, flags);
    QFETCH(QString, request);
    QFETCH(QString, heard);
    Rig rig(flags);
    rig.sim.receive(hex(request), 0, rig.pc);
    // The echo goes out at once, before the request's silence has ended.
    QCOMPARE(text(rig.sim.takeDue(0)), request);
    // takeDue has already removed the echo, so run returns only the answer. If none is expected,
    // the separating space is left out too.
    QCOMPARE(request + (heard == request ? "" : " ") + text(rig.run(50)), heard);
}

void TestSimCore::floodNeverLetsTheLineRest() {
    Rig rig("--fault flood --flood-ms 20");
    const auto got = rig.bursts(1000);
    // 1000 ms at one burst every 20 ms makes 50.
    QCOMPARE(got.size(), 50);
    for (qsizetype i = 1; i < got.size(); ++i)
        QCOMPARE(got[i].first - got[i - 1].first, 20);
    // A request is still answered amid the flood. 6 ms is just past the silence that ends it, and
    // 20 characters are the reply's 7 bytes: 14 digits and 6 spaces.
    QCOMPARE(rig.ask("01 03 00 0A 00 01 A4 08", 6).left(20), "01 03 02 00 FD 79 C5");
}

void TestSimCore::autoSend() {
    Rig rig;
    // 2 in register 000B goes with bursts 200 ms apart; 1 in 000A starts the sending and 0 stops
    // it. 650 ms therefore holds three bursts.
    QCOMPARE(rig.ask("01 06 00 0B 00 02 79 C9"), "01 06 00 0B 00 02 79 C9");
    QCOMPARE(rig.ask("01 06 00 0A 00 01 68 08"), "01 06 00 0A 00 01 68 08");
    auto got = rig.bursts(650);
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[1].first - got[0].first, 200);
    QCOMPARE(got[2].second, "01 03 02 00 FD 79 C5");

    // 1 in register 000C switches what is sent from the function 03 frame to the function 04 one.
    QCOMPARE(rig.ask("01 06 00 0C 00 01 88 09"), "01 06 00 0C 00 01 88 09");
    got = rig.bursts(200);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].second, "01 04 02 28 0D 66 F5"); // PT100 at 25.3: 253 + 10000

    rig.pc = {19200, false}; // the PC would see noise: nothing is sent
    QCOMPARE(text(rig.run(500)), QString());
    rig.pc = {9600, false};
    QCOMPARE(rig.ask("01 06 00 0A 00 00 A9 C8"), "01 06 00 0A 00 00 A9 C8");
    // The PC is back at the right rate, so this silence comes from the write of 0 and not from the
    // line rule.
    QCOMPARE(text(rig.run(500)), QString());
}

void TestSimCore::requestsEndAtSilence() {
    Rig rig;
    // 3 ms between the halves is under the 5 ms silence: one request.
    rig.sim.receive(hex("01 03 00 0A"), 0, rig.pc);
    rig.run(3);
    QCOMPARE(rig.ask("00 01 A4 08"), "01 03 02 00 FD 79 C5");
    // 6 ms: two fragments, neither answered.
    rig.sim.receive(hex("01 03 00 0A"), rig.now, rig.pc);
    rig.run(6);
    QCOMPARE(rig.ask("00 01 A4 08", 50), QString());
    QCOMPARE(rig.log.filter("ignored").size(), 2);
    // Two requests with no gap between them are two requests, each answered; bytes that
    // cannot all be cut into frames are refused whole, as before.
    QCOMPARE(rig.ask("01 03 00 0A 00 01 A4 08 01 03 00 0B 00 01 F5 C8"),
             "01 03 02 00 FD 79 C5 01 03 02 00 0A 38 43");
    // The first 8 bytes alone would be a good request, but the 4 left over make the module refuse
    // all 12, with one more log line.
    QCOMPARE(rig.ask("01 03 00 0A 00 01 A4 08 01 03 00 0B", 50), QString());
    QCOMPARE(rig.log.filter("ignored").size(), 3);
    // 01 03 00 21 00 01 D4 passes its CRC too, a byte short of the first request.
    QCOMPARE(rig.ask("01 03 00 21 00 01 D4 00 01 03 00 07 00 01 35 CB"),
             "01 03 02 12 34 B5 33 01 03 02 00 00 B8 44");
}

void TestSimCore::badOptions_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("value");
    // 0 and 248 lie just outside the station addresses 1 to 247.
    QTest::newRow("address 0") << "--address"
                               << "0";
    QTest::newRow("address 248") << "--address"
                                 << "248";
    QTest::newRow("rate unknown") << "--baud"
                                  << "14400";
    QTest::newRow("stop 3") << "--stop"
                            << "3";
    QTest::newRow("parity mark") << "--parity"
                                 << "mark";
    QTest::newRow("sensor code") << "--sensor"
                                 << "0x21";
    QTest::newRow("offset") << "--offset"
                            << "12.8";
    QTest::newRow("fault") << "--fault"
                           << "slow";
    // One more than FFFF, the largest value a 16-bit register can carry.
    QTest::newRow("key") << "--reset-key"
                         << "0x10000";
    QTest::newRow("exception code 12") << "--exception-code"
                                       << "12";
    QTest::newRow("com") << "--com"
                         << "101";
    QTest::newRow("temperature text") << "--temp"
                                      << "25,3";
}

void TestSimCore::badOptions() {
    QFETCH(QString, flag);
    QFETCH(QString, value);
    std::string words[] = {"kt26sim", flag.toStdString(), value.toStdString()};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    std::string error;
    QVERIFY(!parseOptions(3, argv, error));
    // The message has to name the flag at fault, so a refusal for some other reason does not pass.
    QVERIFY2(QString::fromStdString(error).contains(flag), error.c_str());
}

void TestSimCore::helpHasALinePerFault() {
    const QString help = QString::fromStdString(helpText());
    // Walks the fault table itself, so a fault added there without a help line fails here. The
    // spaces around the name keep it from matching inside a longer one.
    for (const FaultInfo& f : faultTable())
        QVERIFY2(help.contains(QString("  %1 ").arg(f.name.data())), f.name.data());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSimCore)
#include "tst_simcore.moc"
