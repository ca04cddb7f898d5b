// SPDX-License-Identifier: MIT
// Commissioning with kt26ctl as a technician runs it, against kt26sim on pseudo-terminals:
// find at random settings, ports side by side, the station sweep; a profile saved, compared
// and applied with a change of rate and address, followed and read back; the record file
// line by line and the certificate; a reset window that has passed; a module that stops
// answering halfway; three modules in turn with --repeat; bad input that sends nothing.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/siteprofile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using kt26::testing::kSiteProfile;
using kt26::testing::SimProcess;

namespace {

constexpr int kRunTimeoutMs = 60000;

using Run = kt26::testing::CtlRun;

// One line of the record as its fields: quoted ones may hold commas and doubled quotes.
QStringList csvFields(const QString& line) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (quoted && line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.last() += line[++i];
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == ',') {
            fields << QString();
        } else {
            fields.last() += line[i];
        }
    }
    return fields;
}

Run ctl(const QStringList& args) {
    kt26::testing::CtlOptions options;
    options.timeoutMs = kRunTimeoutMs;
    return kt26::testing::RunCtl(args, options);
}

QString com(const SimProcess& sim) {
    return QStringLiteral("COM%1").arg(sim.port());
}

} // namespace

class TestCommissionE2e : public QObject {
    Q_OBJECT

private slots:
    void init();
    void findAtRandomSettings();
    void findPortsSideBySide();
    void findSweepsStations();
    void saveDiffApplyFollowRecord();
    void resetWindowPassed();
    void moduleStopsAnsweringHalfway();
    void portUnpluggedHalfway_data();
    void portUnpluggedDuringFind();
    void portUnpluggedHalfway();
    void slowModuleFollowedAfterItsRestart();
    void repeatCommissionsABenchLine();
    void badInputSendsNothing_data();
    void badInputSendsNothing();

private:
    bool startSim(SimProcess& sim, const QStringList& options, const QString& log = "sim.log") {
        return sim.start(options, dir_->filePath(log));
    }
    QString write(const QString& name, const QByteArray& content) {
        QFile f(dir_->filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write %s", qPrintable(name));
        }
        f.write(content);
        return f.fileName();
    }
    QStringList recordLines(const QString& path) const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }
    QString defaultRecord() const {
        return dir_->filePath("data/kt26tool/records/commissioning.csv");
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestCommissionE2e::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
    qputenv("XDG_DATA_HOME", dir_->filePath("data").toUtf8());
    qputenv("USER", "tech");
}

void TestCommissionE2e::findAtRandomSettings() {
    static constexpr std::array<int, 10> kRates{300,  600,   1200,  2400,  4800,
                                                9600, 19200, 38400, 57600, 115200};
    static const QStringList kParities{"none", "odd", "even"};
    const quint32 seed = qEnvironmentVariableIsSet("KT26_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KT26_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int rate = kRates[std::size_t(random.bounded(int(kRates.size())))];
    const QString parity = kParities[random.bounded(3)];
    const QString stop = random.bounded(2) == 0 ? "1" : "2";
    const int address = random.bounded(1, 248);
    const int id = random.bounded(0x10000);
    qInfo("KT26_SEED=%u: %d bit/s, parity %s, %s stop bits, station %d, ID %d", seed, rate,
          qPrintable(parity), qPrintable(stop), address, id);
    SimProcess sim;
    QVERIFY(startSim(sim, {"--baud", QString::number(rate), "--parity", parity, "--stop", stop,
                           "--address", QString::number(address), "--id", QString::number(id)}));
    const Run r = ctl({"find", "--ports", com(sim), "--json"});
    QCOMPARE(r.exit, 0);
    const QJsonObject hit = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(hit.value("port").toString(), com(sim));
    QCOMPARE(hit.value("station").toInt(), address);
    QCOMPARE(hit.value("hardware_id").toString(),
             QStringLiteral("0x%1").arg(QString::number(id, 16).toUpper().rightJustified(4, '0')));
    // A pseudo-terminal keeps no parity, so the line answers at the first parity tried; the
    // module's own registers tell the rest.
    const QString line = hit.value("line").toString();
    QVERIFY2(line.startsWith(QStringLiteral("%1 8").arg(rate)) && line.endsWith(stop),
             qPrintable(line));
    const QString stored = hit.value("stored_line").toString();
    QCOMPARE(stored, QStringLiteral("%1 8%2%3").arg(rate).arg(parity.at(0).toUpper()).arg(stop));
}

void TestCommissionE2e::findPortsSideBySide() {
    SimProcess a;
    SimProcess b;
    SimProcess c;
    QVERIFY(startSim(a, {"--baud", "115200", "--address", "3", "--id", "1"}, "a.log"));
    QVERIFY(
        startSim(b, {"--baud", "2400", "--stop", "2", "--address", "40", "--id", "2"}, "b.log"));
    QVERIFY(startSim(c, {"--baud", "9600", "--address", "7", "--id", "3"}, "c.log"));
    const QString ports = QStringList{com(a), com(b), com(c)}.join(',');
    const Run all = ctl({"find", "--ports", ports, "--all"});
    QCOMPARE(all.exit, 0);
    QVERIFY2(all.out.contains(com(a) + ": 115200 8N1, station 3, hardware ID 0x0001"),
             qPrintable(all.out));
    QVERIFY(all.out.contains(com(b) + ": 2400 8N2, station 40, hardware ID 0x0002"));
    QVERIFY(all.out.contains(com(c) + ": 9600 8N1, station 7, hardware ID 0x0003"));
    // Without --all the first answer, at 9600 8N1 on the third port, ends every search.
    const Run first = ctl({"find", "--ports", ports});
    QCOMPARE(first.exit, 0);
    QCOMPARE(first.out.trimmed(), com(c) + ": 9600 8N1, station 7, hardware ID 0x0003");
}

void TestCommissionE2e::findSweepsStations() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--baud", "19200", "--address", "12"}));
    const Run r = ctl({"-b", "19200", "find", "--ports", com(sim), "--addresses", "1-20"});
    QCOMPARE(r.exit, 0);
    QVERIFY2(r.out.contains(com(sim) + ": 19200 8N1, station 12"), qPrintable(r.out + r.err));
    // Stations 1 to 12 asked one by one, none at station 0, then the four details; the hit
    // and the details each once more to prove their answers.
    QCOMPARE(int(sim.log().count(" rx 00 ")), 0);
    QCOMPARE(sim.heard(), 12 + 4 + 5);
    const Run none = ctl({"-b", "19200", "find", "--ports", com(sim), "--addresses", "1-5"});
    QCOMPARE(none.exit, 3);
    QVERIFY(none.err.contains("no module found on " + com(sim) + " (stations 1-5)"));
}

void TestCommissionE2e::saveDiffApplyFollowRecord() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--id", "0xBEEF"}));
    const QString port = com(sim);
    const QString saved = dir_->filePath("saved.json");
    const Run save = ctl({"-p", port, "profile", "save", saved});
    QCOMPARE(save.exit, 0);
    const Run same = ctl({"-p", port, "profile", "diff", saved});
    QCOMPARE(same.exit, 0);
    QVERIFY(same.out.contains("the module has every value of the profile"));

    const QString site = write("site.json", kSiteProfile);
    const Run diff = ctl({"-p", port, "profile", "diff", site});
    QCOMPARE(diff.exit, 5);
    QVERIFY2(diff.out.contains(QRegularExpression("baud_rate +9600 +19200 +differs")),
             qPrintable(diff.out));
    QVERIFY(diff.out.contains("5 of 5 values differ"));

    const QString pdf = dir_->filePath("certs/m1.pdf");
    const Run apply = ctl({"-p", port, "profile", "apply", site, "--verify", "--certificate", pdf,
                           "--lang", "en", "--customer", "Acme, east", "--tag", "TT-301"});
    QCOMPARE(apply.exit, 0);
    QVERIFY2(apply.out.contains("module 0xBEEF: applied and verified: 5 of 5 values written "
                                "(sensor_type, offset, upper_limit, baud_rate, station_address)"),
             qPrintable(apply.out + apply.err));
    QVERIFY(apply.out.contains("the module answers at 19200 8N1, station 5"));
    // The module itself now answers there, and only there.
    QVERIFY(sim.log().contains("restarted"));
    const Run after = ctl({"-p", port, "-b", "19200", "-a", "5", "profile", "diff", site});
    QCOMPARE(after.exit, 0);
    QCOMPARE(ctl({"-p", port, "profile", "diff", site}).exit, 3);

    const QStringList lines = recordLines(defaultRecord());
    QCOMPARE(lines.size(), 2);
    const QStringList header = lines[0].split(',');
    const QStringList fields = csvFields(lines[1]);
    QCOMPARE(fields.size(), header.size());
    const auto field = [&](const char* name) { return fields[header.indexOf(name)]; };
    QVERIFY(QDateTime::fromString(field("time"), Qt::ISODate).isValid());
    QCOMPARE(field("user"), QString("tech"));
    QCOMPARE(field("port"), port);
    QCOMPARE(field("line"), QString("19200 8N1"));
    QCOMPARE(field("station"), QString("5"));
    QCOMPARE(field("hardware_id"), QString("0xBEEF"));
    QCOMPARE(field("sensor_type"), QString("+4~+20MA"));
    QCOMPARE(field("offset"), QString("-0.5"));
    QCOMPARE(field("upper_limit"), QString("150"));
    QCOMPARE(field("baud_rate"), QString("19200"));
    QCOMPARE(field("station_address"), QString("5"));
    QCOMPARE(field("verify"), QString("verified"));
    // The job from the command line, the profile's name and comments, what the module had.
    QCOMPARE(field("customer"), QString("Acme, east"));
    QCOMPARE(field("site"), QString());
    QCOMPARE(field("tag"), QString("TT-301"));
    QCOMPARE(field("profile"), QString("site"));
    QCOMPARE(field("comments"), QString("tank farm, line 3"));
    QVERIFY(!field("operator").isEmpty());
    QCOMPARE(field("found_baud_rate"), QString("9600"));
    QCOMPARE(field("found_offset"), QString("0"));
    QVERIFY(QRegularExpression("[+-]\\d\\d:\\d\\d$").match(field("time")).hasMatch());

    QFile cert(pdf);
    QVERIFY(cert.open(QIODevice::ReadOnly));
    const QByteArray bytes = cert.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QCOMPARE(int(bytes.count("/Type /Page\n")) + int(bytes.count("/Type /Page\r")) +
                 int(bytes.count("/Type /Page ")) + int(bytes.count("/Type /Page/")),
             1);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(kRunTimeoutMs));
    // NFKC: the PDF's ligatures ("ﬀ") read as their letters.
    const QString words =
        QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const char* word : {"commissioning", "Acme, east", "TT-301", "site", "tank farm, line 3",
                             "0xBEEF", "As found", "Offset", "Technician"}) {
        QVERIFY2(words.contains(QString::fromUtf8(word)), qPrintable(QString(word) + "\n" + words));
    }

    // `record` alone adds a line at the new settings.
    const Run record = ctl({"-p", port, "-b", "19200", "-a", "5", "record"});
    QCOMPARE(record.exit, 0);
    const QStringList more = recordLines(defaultRecord());
    QCOMPARE(more.size(), 3);
    QVERIFY(more[2].contains(",recorded only (nothing applied),"));
}

void TestCommissionE2e::resetWindowPassed() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--baud", "4800", "--address", "9"}));
    QTest::qWait(2200); // the module's 2 s after power-up are over
    const QString profile = write(
        "reset.json",
        QByteArray(kSiteProfile).replace("\"values\"", "\"commands\": [\"reset\"], \"values\""));
    const Run refused = ctl({"-p", com(sim), "-b", "4800", "-a", "9", "profile", "apply", profile});
    QCOMPARE(refused.exit, 1);
    QVERIFY2(refused.err.contains("commands: the profile asks for reset; give --allow-commands"),
             qPrintable(refused.err));
    QCOMPARE(sim.heard(), 0);
    const Run r = ctl(
        {"-p", com(sim), "-b", "4800", "-a", "9", "profile", "apply", profile, "--allow-commands"});
    QCOMPARE(r.exit, 4);
    QVERIFY2(r.out.contains("NOT APPLIED: the module refused the reset of its line settings "
                            "(exception 03"),
             qPrintable(r.out + r.err));
    QVERIFY(r.out.contains("it still answers at 4800 8N1, station 9"));
    // The reset was the only request: nothing else was written.
    QCOMPARE(sim.heard(), 1);
    QVERIFY(sim.log().contains("rx 09 06 01 09 A5 5A"));
}

void TestCommissionE2e::moduleStopsAnsweringHalfway() {
    SimProcess sim;
    // The hardware ID and ten settings are read, each twice to prove its answer, then the
    // first write, its read-back (twice) and the second write answered.
    QVERIFY(startSim(sim, {"--fault", "stop-halfway", "--answers", "26", "--id", "0x0C0C"}));
    const QString site = write("site.json", kSiteProfile);
    const Run r = ctl({"-p", com(sim), "profile", "apply", site, "--verify"});
    QCOMPARE(r.exit, 3);
    QVERIFY2(r.out.contains("module 0x0C0C: NOT APPLIED: "), qPrintable(r.out + r.err));
    QVERIFY(r.out.contains("the module no longer answers at 9600 8N1, station 1"));
    QVERIFY(!r.out.contains("restart"));
    const QStringList lines = recordLines(defaultRecord());
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(",0x0C0C,") && lines[1].contains(",\"NOT APPLIED: "),
             qPrintable(lines[1]));
}

// The port's device goes away in the middle (kt26sim ends and its pseudo-terminal with it, as
// a USB adapter pulled out): the apply stops there, names the port, and says what was done.
void TestCommissionE2e::portUnpluggedHalfway_data() {
    QTest::addColumn<QString>("request"); // unplugged as soon as the module hears the n-th
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("said");
    QTest::newRow("while writing")
        << " rx 01 06 " << 3
        << "NOT APPLIED: the port %1 was lost while writing (%2); written and read back: "
           "sensor_type, offset; being written, not known whether taken: upper_limit; not "
           "written: baud_rate, station_address\n";
    // At 19200 bit/s and station 5: the follow's answer, then the reads back.
    // After the look and its proof, the second value's first request.
    QTest::newRow("while reading back")
        << " rx 05 03 " << 5
        << "NOT VERIFIED: the port %1 was lost while reading every value back (%2); written "
           "and read back: sensor_type, offset, upper_limit, baud_rate, station_address; after "
           "its restart the module answered at 19200 8N1, station 5\n";
}

void TestCommissionE2e::portUnpluggedHalfway() {
    QFETCH(QString, request);
    QFETCH(int, n);
    QFETCH(QString, said);
    SimProcess sim;
    // 80 ms late: the unplug comes while the request it follows waits for its answer.
    QVERIFY(startSim(sim, {"--fault", "delay", "--delay-ms", "80", "--id", "0x0C0C"}));
    const QString site = write("site.json", kSiteProfile);
    const QString record = dir_->filePath("record.csv");
    kt26::testing::CtlOptions options;
    options.timeoutMs = kRunTimeoutMs;
    kt26::testing::CtlProcess run(options);
    QVERIFY(run.start({"-p", com(sim), "profile", "apply", site, "--verify", "--record", record}));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(request) >= n, 20000);
    sim.stop();
    const Run r = run.finish();
    const QString port =
        QStringLiteral("%1 (%2/kt26tool/ports/com%3)").arg(com(sim), dir_->path()).arg(sim.port());
    // The system words the device's going as a read that failed or as an I/O error.
    const QString ended = QStringLiteral("recorded in ") + record + QStringLiteral("\n");
    const QString head = QStringLiteral("module 0x0C0C: ");
    QVERIFY2(r.out == head + said.arg(port, QStringLiteral("read failed: the device went away")) +
                          ended ||
                 r.out == head + said.arg(port, QStringLiteral("Input/output error")) + ended,
             qPrintable(r.out + r.err));
    QCOMPARE(r.exit, 3);
    const QStringList lines = recordLines(record);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(",0x0C0C,") && lines[1].contains(QStringLiteral(",\"NOT ")),
             qPrintable(lines[1]));
}

// The same during a search: it says how far it got, and that the rest was not tried.
void TestCommissionE2e::portUnpluggedDuringFind() {
    SimProcess sim;
    // Found late in the search, so that it is unplugged half-way.
    QVERIFY(startSim(sim, {"--baud", "300", "--parity", "even", "--stop", "2"}));
    kt26::testing::CtlOptions options;
    options.timeoutMs = kRunTimeoutMs;
    kt26::testing::CtlProcess run(options);
    QVERIFY(run.start({"find", "--ports", com(sim)}));
    // Five requests heard, so four tries were made whole. Not the settings it saw: one open
    // can show it two or three of them on the way.
    QTRY_VERIFY_WITH_TIMEOUT(sim.heard() >= 5, 20000);
    sim.stop();
    const Run r = run.finish();
    QCOMPARE(r.exit, 3);
    QCOMPARE(r.out, QString());
    const QRegularExpression said(
        QStringLiteral("^kt26ctl: the port %1 \\(%2/kt26tool/ports/com%3\\) was lost after "
                       "(\\d+) of 60 tries \\([^()]+\\); the other tries were not made\n"
                       "kt26ctl: no module found on %1 \\(60 line settings each, at station 0; "
                       "not every try was made, see above\\)\n$")
            .arg(com(sim), QRegularExpression::escape(dir_->path()))
            .arg(sim.port()));
    const QRegularExpressionMatch m = said.match(r.err);
    QVERIFY2(m.hasMatch(), qPrintable(r.err));
    QVERIFY(m.captured(1).toInt() >= 4 && m.captured(1).toInt() < 60);
}

// Every answer 150 ms after its request, inside the 307 ms timeout but three times a short
// look's: the looks after the restart wait as long as the module took before it. They met
// each other's answers, and every final read took the answer to the read before.
void TestCommissionE2e::slowModuleFollowedAfterItsRestart() {
    SimProcess sim;
    QVERIFY(startSim(sim, {"--fault", "delay", "--delay-ms", "150", "--id", "0x5150"}));
    const QString site = write("site.json", kSiteProfile);
    const QString record = dir_->filePath("slow.csv");
    const Run r = ctl({"-p", com(sim), "profile", "apply", site, "--verify", "--record", record});
    QCOMPARE(r.exit, 0);
    QVERIFY2(r.out.contains("module 0x5150: applied and verified: 5 of 5 values written"),
             qPrintable(r.out + r.err));
    const QStringList lines = recordLines(record);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(",19200 8N1,5,0x5150,") && lines[1].contains(",verified,"),
             qPrintable(lines[1]));
}

// Three modules; KT26_BENCH_MODULES=50 runs a long bench line.
void TestCommissionE2e::repeatCommissionsABenchLine() {
    const int modules = qEnvironmentVariableIsSet("KT26_BENCH_MODULES")
                            ? std::max(2, qEnvironmentVariableIntValue("KT26_BENCH_MODULES"))
                            : 3;
    QElapsedTimer took;
    took.start();
    const QString site = write("site.json", kSiteProfile);
    const QString record = dir_->filePath("bench line.csv");
    auto first = std::make_unique<SimProcess>();
    QVERIFY(startSim(*first, {"--id", "1"}, "m1.log"));
    const int number = first->port();
    QProcess run;
    run.start(QStringLiteral(KT26CTL_PATH),
              {"-p", QStringLiteral("COM%1").arg(number), "profile", "apply", site, "--verify",
               "--repeat", "--count", QString::number(modules), "--record", record});
    QString out;
    const auto waitFor = [&](const QString& text, int count) {
        QElapsedTimer t;
        t.start();
        while (out.count(text) < count && t.elapsed() < kRunTimeoutMs) {
            run.waitForReadyRead(200);
            out += QString::fromUtf8(run.readAllStandardOutput());
        }
        return out.count(text) >= count;
    };
    std::unique_ptr<SimProcess> current = std::move(first);
    for (int m = 2; m <= modules; ++m) {
        QVERIFY2(waitFor("next module", m - 1), qPrintable(out));
        current->stop(); // unplugged
        current = std::make_unique<SimProcess>();
        QVERIFY(startSim(*current, {"--com", QString::number(number), "--id", QString::number(m)},
                         QStringLiteral("m%1.log").arg(m)));
    }
    QVERIFY(run.waitForFinished(kRunTimeoutMs));
    out += QString::fromUtf8(run.readAllStandardOutput());
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(int(out.count("applied and verified")), modules);
    QCOMPARE(int(out.count("next module")), modules - 1);
    const QStringList lines = recordLines(record);
    QCOMPARE(lines.size(), modules + 1);
    for (int m = 1; m <= modules; ++m) {
        const QString id = QString::number(m, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        QVERIFY2(lines[m].contains(QStringLiteral(",COM%1,19200 8N1,5,0x%2,").arg(number).arg(id)),
                 qPrintable(lines[m]));
        QVERIFY(lines[m].contains(",verified,"));
    }
    qInfo("%d modules, %lld record lines, all verified, in %lld ms", modules,
          static_cast<qint64>(lines.size() - 1), took.elapsed());
}

void TestCommissionE2e::badInputSendsNothing_data() {
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("said");
    QTest::newRow("not JSON") << QByteArray("{\"values\": ") << QStringList()
                              << "p.json: not valid JSON at line 1";
    QTest::newRow("unknown version")
        << QByteArray(kSiteProfile).replace("\"format_version\": 1", "\"format_version\": 7")
        << QStringList() << "p.json: format_version: 7 is not a version this tool reads";
    QTest::newRow("unknown value") << QByteArray(kSiteProfile).replace("\"offset\"", "\"ofset\"")
                                   << QStringList() << "p.json: values.ofset: no such value";
    QTest::newRow("out of range") << QByteArray(kSiteProfile).replace("\"-0.5\"", "\"-20\"")
                                  << QStringList()
                                  << "p.json: values.offset: \"-20\" is out of range";
    QTest::newRow("record not writable")
        << kSiteProfile << QStringList{"--record", "PLAIN/r.csv"} << "its folder cannot be made";
}

void TestCommissionE2e::badInputSendsNothing() {
    QFETCH(QByteArray, profile);
    QFETCH(QStringList, extra);
    QFETCH(QString, said);
    SimProcess sim;
    QVERIFY(startSim(sim, {}));
    const QString path = write("p.json", profile);
    write("plain", "a file where a folder should be");
    for (QString& e : extra) {
        e.replace("PLAIN", dir_->filePath("plain"));
    }
    const Run r = ctl(QStringList{"-p", com(sim), "profile", "apply", path, "--verify"} + extra);
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.err.contains("nothing was sent"));
    QCOMPARE(sim.heard(), 0);
    QVERIFY(!QFile::exists(defaultRecord()));
}

QTEST_GUILESS_MAIN(TestCommissionE2e)
#include "tst_e2e_commission.moc"
