// SPDX-License-Identifier: MIT
// Commissioning over network ports: profiles saved, compared and applied on one connection
// behind ser2net (raw and RFC 2217) and behind kt26sim's Modbus TCP gateway; a change of rate
// followed over RFC 2217, and find searching there; the station sweep where the line is the
// server's; and what is refused there, before anything is sent.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/networkpeers.h"
#include "tests/e2e/simprocess.h"

#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <memory>

using namespace kt26::testing;

namespace {

constexpr int kRunTimeoutMs = 60000;

using Run = CtlRun;

Run ctl(const QStringList& args) {
    CtlOptions options;
    options.timeoutMs = kRunTimeoutMs;
    return RunCtl(args, options);
}

// The same while this event loop serves a peer of the test's own.
Run ctlServed(const QStringList& args) {
    CtlOptions options;
    options.timeoutMs = kRunTimeoutMs;
    options.serveEvents = true;
    return RunCtl(args, options);
}

const QByteArray kNewAddress = R"({"format": "kt26tool profile", "format_version": 1,
    "tool_version": "1.0.0", "values": {"offset": "0.5", "station_address": "7"}})";
const QByteArray kNewRate = R"({"format": "kt26tool profile", "format_version": 1,
    "tool_version": "1.0.0", "values": {"baud_rate": "19200", "offset": "-0.5",
    "station_address": "5"}})";

enum class Kind { Raw, Rfc2217, Gateway };

} // namespace

class CommissionNetwork : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
        qputenv("XDG_DATA_HOME", dir_->filePath("data").toUtf8());
        qputenv("USER", "tech");
        sim_ = std::make_unique<SimProcess>();
        server_ = std::make_unique<Ser2netProcess>();
    }
    void cleanup() {
        server_.reset();
        sim_.reset();
    }

    // Save, diff, an apply that changes the station only, and a record at the new station.
    void profilesWithoutLineChange_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("silent"); // the exit of a read that no module answers
        QTest::newRow("tcp") << int(Kind::Raw) << 3;
        QTest::newRow("rfc2217") << int(Kind::Rfc2217) << 3;
        // The gateway says so with exception 0B.
        QTest::newRow("modbus-tcp") << int(Kind::Gateway) << 4;
    }
    void profilesWithoutLineChange() {
        QFETCH(int, kind);
        QFETCH(int, silent);
        QVERIFY(serve(Kind(kind), {"--id", "0xBEEF"}));
        const QString saved = dir_->filePath("saved.json");
        const Run save = ctl({"-p", address_, "profile", "save", saved});
        QVERIFY2(save.exit == 0, qPrintable(save.err));
        QCOMPARE(save.out, QStringLiteral("saved 10 values of module 0xBEEF to %1\n").arg(saved));
        const Run same = ctl({"-p", address_, "profile", "diff", saved});
        QCOMPARE(same.exit, 0);
        QVERIFY(same.out.endsWith("the module has every value of the profile\n"));

        const Run apply =
            ctl({"-p", address_, "profile", "apply", write("addr.json", kNewAddress), "--verify"});
        QVERIFY2(apply.exit == 0, qPrintable(apply.out + apply.err));
        QVERIFY2(apply.out.contains("module 0xBEEF: applied and verified: 2 of 2 values written "
                                    "(offset, station_address), every value read back as the "
                                    "profile gives; the module answers at 9600 8N1, station 7"),
                 qPrintable(apply.out));
        QVERIFY(sim_->log().contains("restarted"));
        // The module itself now answers at station 7, and not at 1.
        QCOMPARE(ctl({"-p", address_, "-a", "1", "get", "offset"}).exit, silent);
        const Run record = ctl({"-p", address_, "-a", "7", "record"});
        QVERIFY2(record.exit == 0, qPrintable(record.err));
        QFile csv(dir_->filePath("data/kt26tool/records/commissioning.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines.mid(1)) {
            QVERIFY2(line.contains(QStringLiteral(",tech,%1,9600 8N1,7,0xBEEF,").arg(address_)),
                     qPrintable(line));
        }
        QVERIFY(lines[1].contains(",verified,"));
        QVERIFY(lines[2].contains(",recorded only (nothing applied),"));
    }

    // Over RFC 2217 the follow sets the server's port to the new rate on the same connection.
    void rateChangeFollowedOverRfc2217() {
        QVERIFY(serve(Kind::Rfc2217, {"--id", "0x0C0C"}));
        const QString site = write("site.json", kNewRate);
        const Run apply = ctl({"-p", address_, "profile", "apply", site, "--verify"});
        QVERIFY2(apply.exit == 0, qPrintable(apply.out + apply.err));
        QVERIFY2(apply.out.contains("module 0x0C0C: applied and verified: 3 of 3 values written "
                                    "(offset, baud_rate, station_address)"),
                 qPrintable(apply.out));
        QVERIFY(apply.out.contains("the module answers at 19200 8N1, station 5"));
        QVERIFY(sim_->log().contains("restarted"));
        // Another client's view: at 19200 bit/s the module has the profile, at 9600 none answers.
        QCOMPARE(ctl({"-p", address_, "-b", "19200", "-a", "5", "profile", "diff", site}).exit, 0);
        QCOMPARE(ctl({"-p", address_, "-a", "5", "profile", "diff", site}).exit, 3);
    }

    // The search changes the line settings on the server's port from try to try.
    void findOverRfc2217() {
        QVERIFY(serve(Kind::Rfc2217,
                      {"--baud", "2400", "--stop", "2", "--address", "40", "--id", "0x0042"}));
        const Run r = ctl({"find", "--ports", address_});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QCOMPARE(r.out, address_ + QStringLiteral(": 2400 8N2, station 40, hardware ID 0x0042\n"));
    }

    // Where the line is the server's, find is the station sweep at it.
    void sweepWhereTheLineIsTheServers_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("tcp") << int(Kind::Raw);
        QTest::newRow("modbus-tcp") << int(Kind::Gateway);
    }
    void sweepWhereTheLineIsTheServers() {
        QFETCH(int, kind);
        QVERIFY(serve(Kind(kind), {"--address", "4", "--id", "0x1234"}));
        const Run r = ctl({"find", "--ports", address_, "--addresses", "1-6"});
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QCOMPARE(r.out, address_ + QStringLiteral(": 9600 8N1, station 4, hardware ID 0x1234\n"));
        // Stations 1 to 4 asked one by one, then the four details; on an RTU line the hit and
        // the details each once more to prove their answers.
        QCOMPARE(sim_->heard(), Kind(kind) == Kind::Gateway ? 4 + 4 : 4 + 4 + 5);
    }

    void refusedWhereTheLineIsTheServers_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("tcp") << int(Kind::Raw) << "tcp";
        QTest::newRow("modbus-tcp") << int(Kind::Gateway) << "modbus-tcp";
    }
    void refusedWhereTheLineIsTheServers() {
        QFETCH(int, kind);
        QFETCH(QString, scheme);
        QVERIFY(serve(Kind(kind), {}));
        QVERIFY(address_.startsWith(scheme + "://"));
        const Run apply =
            ctl({"-p", address_, "profile", "apply", write("site.json", kNewRate), "--verify"});
        QCOMPARE(apply.exit, 1);
        QCOMPARE(apply.err, QStringLiteral("kt26ctl: the profile changes the line settings to "
                                           "19200 8N1, but those of %1 are the server's: change "
                                           "them on the server; nothing was sent\n")
                                .arg(address_));
        const Run find = ctl({"find", "--ports", address_});
        QCOMPARE(find.exit, 1);
        QCOMPARE(find.err, QStringLiteral("kt26ctl: %1: its line settings are the server's, so "
                                          "find can only sweep station addresses there: give "
                                          "--addresses\n")
                               .arg(address_));
        QCOMPARE(sim_->heard(), 0);
        QVERIFY(!QFile::exists(dir_->filePath("data/kt26tool/records/commissioning.csv")));
    }

    // The connection cut (reset or closed) at one request of the apply: the request is not
    // passed on, so the module holds exactly what was sent before it. The report names the
    // connection and says what was written and read back, what was not, never "applied".
    void connectionCutHalfWay_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("cutAt"); // the request, counted from 1
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("said"); // ADDRESS: the relay's
        QTest::addColumn<int>("writes");   // that reached the module, the restart's included
        QTest::addColumn<bool>("restarted");
        const int rfc = int(Kind::Rfc2217);
        const int reset = int(CuttingRelay::Cut::Reset);
        const int close = int(CuttingRelay::Cut::Close);
        const QString lost = "the connection to ADDRESS was lost while %1 (the server closed the "
                             "connection); ";
        const QString all = "written and read back: offset, baud_rate, station_address; ";
        const QString sent = "the restart was sent; where the module answers is not known";
        // kNewRate: 11 reads, three writes each read back, the restart, a look, the reads back;
        // over RFC 2217 and raw TCP (RTU frames) each read is proven by a second request.
        QTest::newRow("reading the module, reset")
            << rfc << kNewRate << 3 << reset
            << "module (unknown): NOT APPLIED: " + lost.arg("reading the module") +
                   "nothing was written"
            << 0 << false;
        QTest::newRow("the first write, reset")
            << rfc << kNewRate << 23 << reset
            << "module 0x0C0C: NOT APPLIED: " + lost.arg("writing") +
                   "written and read back: none; being written, not known whether taken: "
                   "offset; not written: baud_rate, station_address"
            << 0 << false;
        QTest::newRow("the second write, closed")
            << rfc << kNewRate << 26 << close
            << "module 0x0C0C: NOT APPLIED: " + lost.arg("writing") +
                   "written and read back: offset; being written, not known whether taken: "
                   "baud_rate; not written: station_address; no restart: line settings "
                   "written wait for the next one"
            << 1 << false;
        QTest::newRow("the restart, reset")
            << rfc << kNewRate << 32 << reset
            << "module 0x0C0C: NOT APPLIED: " + lost.arg("restarting the module") + all + sent << 3
            << false;
        QTest::newRow("the follow, reset")
            << rfc << kNewRate << 33 << reset
            << "module 0x0C0C: NOT APPLIED: " +
                   lost.arg("looking for the module after its restart") + all + sent
            << 4 << true;
        QTest::newRow("reading back, closed")
            << rfc << kNewRate << 45 << close
            << "module 0x0C0C: NOT VERIFIED: " + lost.arg("reading every value back") + all +
                   "after its restart the module answered at 19200 8N1, station 5"
            << 4 << true;
        // kNewAddress: 11 reads, two writes each read back, the restart, a look, ...
        QTest::newRow("tcp, the station's write, reset")
            << int(Kind::Raw) << kNewAddress << 26 << reset
            << "module 0x0C0C: NOT APPLIED: " + lost.arg("writing") +
                   "written and read back: offset; being written, not known whether taken: "
                   "station_address; no restart: line settings written wait for the next one"
            << 1 << false;
        QTest::newRow("modbus-tcp, the follow, reset")
            << int(Kind::Gateway) << kNewAddress << 17 << reset
            << "module 0x0C0C: NOT APPLIED: " +
                   lost.arg("looking for the module after its restart") +
                   "written and read back: offset, station_address; " + sent
            << 3 << true;
    }
    void connectionCutHalfWay() {
        QFETCH(int, kind);
        QFETCH(QByteArray, profile);
        QFETCH(int, cutAt);
        QFETCH(int, cut);
        QFETCH(QString, said);
        QFETCH(int, writes);
        QFETCH(bool, restarted);
        // The requests of the first reads: 11, twice each where the frames are RTU.
        const int reads = Kind(kind) == Kind::Gateway ? 11 : 2 * 11;
        QVERIFY(serve(Kind(kind), {"--id", "0x0C0C"}));
        const QUrl served(address_);
        CuttingRelay relay(quint16(served.port()), cutAt, CuttingRelay::Cut(cut),
                           Kind(kind) == Kind::Rfc2217);
        QVERIFY(relay.listen());
        const QString via =
            QStringLiteral("%1://127.0.0.1:%2").arg(served.scheme()).arg(relay.port());
        said.replace(QStringLiteral("ADDRESS"), via);
        const QString record = dir_->filePath("data/kt26tool/records/commissioning.csv");
        QElapsedTimer took;
        took.start();
        const Run r =
            ctlServed({"-p", via, "profile", "apply", write("site.json", profile), "--verify"});
        const qint64 ms = took.elapsed();
        QVERIFY(relay.cut());
        QCOMPARE(relay.resets(), CuttingRelay::Cut(cut) == CuttingRelay::Cut::Reset ? 1 : 0);
        QCOMPARE(r.out, said + '\n' + (cutAt > reads ? "recorded in " + record + '\n' : QString()));
        QCOMPARE(r.exit, 3);
        qInfo("cut at request %d: exit %d after %lld ms", cutAt, r.exit, ms);
        QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
        // Nothing after the cut; the module took exactly the writes said.
        const QString log = sim_->log();
        QCOMPARE(sim_->heard(), cutAt - 1);
        QCOMPARE(int(log.count(QRegularExpression(" rx 0[157] 06 "))), writes);
        QCOMPARE(log.contains("restarted"), restarted);
        if (cutAt <= reads) {
            QVERIFY(!QFile::exists(record)); // no module known yet
            return;
        }
        QFile csv(record);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // Where the module was found at the start, no value, and the report word for word.
        QVERIFY2(
            lines[1].contains(QStringLiteral(",%1,9600 8N1,1,0x0C0C,,,,,,,,,,,,,,,,,\"").arg(via)),
            qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(",\"" + said.mid(said.indexOf("NOT ")) + "\","),
                 qPrintable(lines[1]));
    }

    // find over RFC 2217 whose connection is reset half-way says how far it got.
    void findCutHalfWay() {
        QVERIFY(serve(Kind::Rfc2217,
                      {"--baud", "2400", "--stop", "2", "--address", "40", "--id", "0x0042"}));
        CuttingRelay relay(server_->port(), 3, CuttingRelay::Cut::Reset, true);
        QVERIFY(relay.listen());
        const QString via = QStringLiteral("rfc2217://127.0.0.1:%1").arg(relay.port());
        QElapsedTimer took;
        took.start();
        const Run r = ctlServed({"find", "--ports", via});
        qInfo("exit %d after %lld ms", r.exit, took.elapsed());
        QCOMPARE(relay.resets(), 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("kt26ctl: the connection to %1 was lost after 3 of 60 "
                                       "tries (the server closed the connection); the other "
                                       "tries were not made\n"
                                       "kt26ctl: no module found on %1 (60 line settings each, "
                                       "at station 0; not every try was made, see above)\n")
                            .arg(via));
        QCOMPARE(r.exit, 3);
        QCOMPARE(sim_->heard(), 2);
    }

    // Cut just after the module answered, while its details are read: the hit stands, and
    // why its hardware ID is missing is said.
    void findCutWhileReadingDetails() {
        QVERIFY(serve(Kind::Rfc2217, {"--id", "0x0042"}));
        // The hit and its proof, then the first detail.
        CuttingRelay relay(server_->port(), 3, CuttingRelay::Cut::Reset, true);
        QVERIFY(relay.listen());
        const QString via = QStringLiteral("rfc2217://127.0.0.1:%1").arg(relay.port());
        const Run r = ctlServed({"find", "--ports", via});
        QCOMPARE(relay.resets(), 1);
        QCOMPARE(r.out, via + QStringLiteral(": 9600 8N1, station 1, hardware ID unread\n"));
        QCOMPARE(r.err, QStringLiteral("kt26ctl: the connection to %1 was lost while reading "
                                       "the module's details (the server closed the "
                                       "connection)\n")
                            .arg(via));
        QCOMPARE(r.exit, 0);
        QCOMPARE(sim_->heard(), 2);
    }

    // A bench line behind a network server: the server ends its connection when a module is
    // unplugged (ser2net, when its device goes), so each next module needs it made again.
    // Before the third the server itself is away for a while, and each try is refused.
    void benchLineOverTheNetwork() {
        QElapsedTimer took;
        took.start();
        const QString site = write("site.json", kNewRate);
        const QString record = dir_->filePath("bench.csv");
        QVERIFY(sim_->start({"--id", "1"}, dir_->filePath("m1.log")));
        const int number = sim_->port();
        // The number's link, which each next module takes over.
        const QString link = dir_->filePath(QStringLiteral("kt26tool/ports/com%1").arg(number));
        QVERIFY(server_->start(Ser2netProcess::Mode::Rfc2217, link, dir_->path()));
        const quint16 port = server_->port();
        address_ = QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
        QProcess run;
        run.start(QStringLiteral(KT26CTL_PATH),
                  {"-p", address_, "profile", "apply", site, "--verify", "--repeat", "--count", "3",
                   "--record", record});
        QString out;
        QString err;
        const auto waitFor = [&](const QString& text, int count) {
            QElapsedTimer t;
            t.start();
            while ((out + err).count(text) < count && t.elapsed() < kRunTimeoutMs) {
                run.waitForReadyRead(100);
                out += QString::fromUtf8(run.readAllStandardOutput());
                err += QString::fromUtf8(run.readAllStandardError());
            }
            return (out + err).count(text) >= count;
        };
        const QString again = QStringLiteral("kt26ctl: the connection to %1 was lost (the server "
                                             "closed the connection); connecting again until "
                                             "the next module answers (3 s a try at most)\n")
                                  .arg(address_);
        for (int m = 2; m <= 3; ++m) {
            QVERIFY2(waitFor("\nnext module\n", m - 1), qPrintable(out + err));
            sim_->stop(); // unplugged
            QVERIFY2(waitFor(again, m - 1), qPrintable(out + err));
            if (m == 3) {
                server_->stop();
                QTest::qWait(1500);
            }
            sim_ = std::make_unique<SimProcess>();
            QVERIFY(sim_->start({"--com", QString::number(number), "--id", QString::number(m)},
                                dir_->filePath(QStringLiteral("m%1.log").arg(m))));
            if (m == 3) {
                QVERIFY(server_->start(Ser2netProcess::Mode::Rfc2217, link, dir_->path(), port));
            }
        }
        QVERIFY(run.waitForFinished(kRunTimeoutMs));
        out += QString::fromUtf8(run.readAllStandardOutput());
        err += QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(int(out.count("applied and verified")), 3);
        QCOMPARE(int(out.count("next module")), 2);
        QCOMPARE(err, again + again);
        QFile csv(record);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        for (int m = 1; m <= 3; ++m) {
            QVERIFY2(
                lines[m].contains(QStringLiteral(",%1,19200 8N1,5,0x000%2,").arg(address_).arg(m)),
                qPrintable(lines[m]));
            QVERIFY(lines[m].contains(",verified,"));
        }
        qInfo("3 modules, 3 verified record lines, the connection made again twice, in %lld ms",
              took.elapsed());
    }

    // Making the connection again goes on until the user stops it.
    void interruptedWhileConnectingAgain() {
        QVERIFY(serve(Kind::Rfc2217, {"--id", "0x0C0C"}));
        const QString record = dir_->filePath("bench.csv");
        QProcess run;
        run.start(QStringLiteral(KT26CTL_PATH),
                  {"-p", address_, "profile", "apply", write("site.json", kNewRate), "--verify",
                   "--repeat", "--record", record});
        QString out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("next module") && t.elapsed() < kRunTimeoutMs) {
            run.waitForReadyRead(100);
            out += QString::fromUtf8(run.readAllStandardOutput());
        }
        server_->stop();
        sim_->stop();
        QString err;
        while (!err.contains("connecting again") && t.elapsed() < kRunTimeoutMs) {
            run.waitForReadyRead(100);
            err += QString::fromUtf8(run.readAllStandardError());
        }
        QTest::qWait(1000); // tries refused, one after another
        QCOMPARE(run.state(), QProcess::Running);
        ::kill(pid_t(run.processId()), SIGINT);
        QElapsedTimer ended;
        ended.start();
        QVERIFY(run.waitForFinished(5000));
        qInfo("ended %lld ms after SIGINT", ended.elapsed());
        QVERIFY(ended.elapsed() < 1000);
        err += QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitCode(), 130);
        QVERIFY2(err.endsWith("kt26ctl: interrupted\n"), qPrintable(err));
        QFile csv(record);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(",verified,"));
    }

    // A server that cannot be reached is said as such, for every command.
    void unreachable() {
        const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort());
        const Run r = ctl({"-p", refused, "profile", "save", dir_->filePath("p.json")});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.startsWith(
                     QStringLiteral("kt26ctl: cannot open %1: connection refused").arg(refused)),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(dir_->filePath("p.json")));
    }

private:
    // kt26sim with `options`, behind a server of `kind`; address_ reaches it.
    bool serve(Kind kind, const QStringList& options) {
        QStringList o = options;
        quint16 gateway = 0;
        if (kind == Kind::Gateway) {
            gateway = FreeLoopbackPort();
            o << "--modbus-tcp" << QString::number(gateway);
        }
        if (!sim_->start(o, dir_->filePath("sim.log"))) {
            return false;
        }
        if (kind == Kind::Gateway) {
            address_ = QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gateway);
            return WaitForListener(gateway, SimProcess::kReadyTimeoutMs);
        }
        const bool rfc = kind == Kind::Rfc2217;
        if (!server_->start(rfc ? Ser2netProcess::Mode::Rfc2217 : Ser2netProcess::Mode::Raw,
                            sim_->device(), dir_->path())) {
            return false;
        }
        address_ = QStringLiteral("%1://127.0.0.1:%2")
                       .arg(rfc ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
                       .arg(server_->port());
        return true;
    }
    QString write(const QString& name, const QByteArray& content) {
        QFile f(dir_->filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write %s", qPrintable(name));
        }
        f.write(content);
        return f.fileName();
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<Ser2netProcess> server_;
    QString address_;
};

QTEST_GUILESS_MAIN(CommissionNetwork)
#include "tst_e2e_commission_network.moc"
