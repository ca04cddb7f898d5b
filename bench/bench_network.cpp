// SPDX-License-Identifier: MIT
// Reads through each kind of network port on loopback, beside an independent client of the
// same peer in the same run:
//   raw TCP and RFC 2217 (kt26sim behind ser2net): the client's request-to-reply time over an
//     open connection (the road of kt26ctl: engine and network transport) beside pyserial's
//     socket:// and rfc2217:// clients doing the same write and read in a loop;
//   Modbus TCP (kt26sim's gateway): a whole `kt26ctl -p modbus-tcp://... get temperature`
//     beside a whole `mbpoll -m tcp -1` read (start, connect, one read, exit), and the
//     client's request-to-reply time over an open connection.
// Each run alternates ours and theirs; the figures are per run and over all runs.

#include "bench/benchutil.h"
#include "client/engine.h"
#include "client/networktransport.h"
#include "codec/frame.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

using namespace kt26;
using namespace kt26::bench;

namespace {

constexpr const char* kRequest = "01 03 00 0A 00 01 A4 08";
constexpr std::size_t kReplyLength = 7;
// Between two reads, for ours and theirs alike: the module's line rests, and neither pays
// for the other's silence.
constexpr int kPauseMs = 10;

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool waitForListener(quint16 port) {
    return runEventsUntil(
        [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(100);
        },
        5000);
}

class Ser2net {
public:
    Ser2net(bool rfc2217, const std::string& pty, const QString& folder) : port_(freePort()) {
        const QString config = folder + QStringLiteral("/ser2net-%1.yaml").arg(port_);
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            return;
        }
        f.write(QStringLiteral("connection: &kt26\n  accepter: %1,127.0.0.1,%2\n"
                               "  connector: serialdev,%3,9600n81,local\n")
                    .arg(rfc2217 ? QStringLiteral("telnet(rfc2217),tcp") : QStringLiteral("tcp"))
                    .arg(port_)
                    .arg(QString::fromStdString(pty))
                    .toUtf8());
        f.close();
        process_.start(QStringLiteral("ser2net"),
                       {"-n", "-u", "-c", config, "-P", config + QStringLiteral(".pid")});
        ok_ = process_.waitForStarted(5000) && waitForListener(port_);
    }
    ~Ser2net() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_;
    bool ok_ = false;
};

// Our reads over one open connection: the engine's time from the write to the reply's last
// byte, in milliseconds.
std::vector<double> ourReads(const QString& address, int reads, int& failed) {
    std::vector<double> out;
    const auto parsed = ParseNetworkAddress(address);
    RealClock clock;
    client::NetworkTransport transport(std::get<NetworkAddress>(parsed), {}, clock);
    client::Engine engine(transport, clock);
    bool up = false;
    QObject::connect(&transport, &client::Transport::opened, [&up] { up = true; });
    if (transport.open() == client::Transport::OpenResult::Failed ||
        !runEventsUntil([&up] { return up; }, 5000)) {
        failed += reads;
        return out;
    }
    const ByteFrame frame = *GetByteArrForHexString(kRequest); // the engine frames it for MBAP
    for (int i = 0; i < reads; ++i) {
        bool done = false;
        engine.submit({frame, kReplyLength, 0, 0}, [&](const client::Result& r) {
            if (r.ok()) {
                out.push_back(static_cast<double>(r.elapsedUs) / 1000.0);
            } else {
                ++failed;
            }
            done = true;
        });
        runEventsUntil([&done] { return done; }, 5000);
        runEventsFor(kPauseMs);
    }
    return out;
}

// pyserial's reads over one open connection, timed the same way by its own loop.
std::vector<double> pyserialReads(const QString& url, int reads, int& failed) {
    const QString script =
        QStringLiteral("import serial, sys, time\n"
                       "s = serial.serial_for_url(sys.argv[1], baudrate=9600, timeout=2)\n"
                       "req = bytes.fromhex(sys.argv[3])\n"
                       "time.sleep(0.05)\n"
                       "for i in range(int(sys.argv[2])):\n"
                       "    t = time.perf_counter()\n"
                       "    s.write(req)\n"
                       "    r = s.read(7)\n"
                       "    dt = time.perf_counter() - t\n"
                       "    print('%.3f' % (dt * 1000) if len(r) == 7 else 'fail', flush=True)\n"
                       "    time.sleep(0.010)\n"
                       "s.close()\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, url, QString::number(reads),
             QString::fromLatin1(kRequest).remove(u' ')});
    std::vector<double> out;
    if (!p.waitForFinished(60000)) {
        p.kill();
        failed += reads;
        return out;
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double ms = line.toDouble(&ok);
        if (ok) {
            out.push_back(ms);
        }
    }
    failed += reads - static_cast<int>(out.size()); // "fail" lines, or a script that broke off
    return out;
}

std::vector<double> wholeRuns(const std::vector<std::string>& argv, int runs, int& failed) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        const auto start = SteadyClock::now();
        const int status = runQuietly(argv);
        const double ms = msSince(start);
        if (status == 0) {
            out.push_back(ms);
        } else {
            ++failed;
        }
    }
    return out;
}

void report(const char* what, int run, const std::vector<double>& ours,
            const std::vector<double>& theirs, int failedOurs, int failedTheirs,
            std::vector<double>& ratios) {
    const Figures a = figuresOf(ours);
    const Figures b = figuresOf(theirs);
    const double ratio = b.median > 0 ? a.median / b.median : 0;
    ratios.push_back(ratio);
    std::printf("%-20s run %d  ours: %s failed=%d | theirs: %s failed=%d | ratio %.3f\n", what, run,
                describe(a).c_str(), failedOurs, describe(b).c_str(), failedTheirs, ratio);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const PrivateConfig config;
    const std::string simPath = option(argc, argv, "sim", KT26_SIM_PATH);
    const std::string ctlPath = option(argc, argv, "ctl", KT26CTL_PATH);
    const int reads = std::stoi(option(argc, argv, "reads", "50"));
    const int runs = std::stoi(option(argc, argv, "runs", "5"));
    const quint16 gateway = freePort();
    SimProcess rawSim(simPath, {"--com", "1"});
    SimProcess rfcSim(simPath, {"--com", "2"});
    SimProcess gatewaySim(simPath, {"--com", "3", "--modbus-tcp", std::to_string(gateway)});
    const QString folder = config.portsFolder();
    Ser2net raw(false, rawSim.ptyPath(), folder);
    Ser2net rfc(true, rfcSim.ptyPath(), folder);
    if (!rawSim.ready() || !rfcSim.ready() || !gatewaySim.ready() || !raw.ok() || !rfc.ok() ||
        !waitForListener(gateway)) {
        std::fprintf(stderr, "kt26_bench_network: peers did not start\n");
        return 1;
    }
    const QString rawAddress = QStringLiteral("tcp://127.0.0.1:%1").arg(raw.port());
    const QString rfcAddress = QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc.port());
    const QString gatewayAddress = QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gateway);
    std::printf("reads per run %d, runs %d, pause between reads %d ms\n", reads, runs, kPauseMs);
    std::vector<double> rawRatios;
    std::vector<double> rfcRatios;
    std::vector<double> gatewayRatios;
    for (int run = 1; run <= runs; ++run) {
        int fo = 0;
        int ft = 0;
        auto ours = ourReads(rawAddress, reads, fo);
        auto theirs =
            pyserialReads(QStringLiteral("socket://127.0.0.1:%1").arg(raw.port()), reads, ft);
        report("tcp (pyserial)", run, ours, theirs, fo, ft, rawRatios);
        fo = ft = 0;
        ours = ourReads(rfcAddress, reads, fo);
        theirs = pyserialReads(
            QStringLiteral("rfc2217://127.0.0.1:%1?ign_set_control").arg(rfc.port()), reads, ft);
        report("rfc2217 (pyserial)", run, ours, theirs, fo, ft, rfcRatios);
        fo = ft = 0;
        ours = wholeRuns({ctlPath, "-p", gatewayAddress.toStdString(), "get", "temperature"}, reads,
                         fo);
        theirs = wholeRuns({"mbpoll", "-m", "tcp", "-p", std::to_string(gateway), "-a", "1", "-r",
                            "11", "-c", "1", "-1", "127.0.0.1"},
                           reads, ft);
        report("modbus-tcp (mbpoll)", run, ours, theirs, fo, ft, gatewayRatios);
        fo = 0;
        ours = ourReads(gatewayAddress, reads, fo);
        std::printf("%-22s run %d  ours over an open connection: %s failed=%d\n", "modbus-tcp", run,
                    describe(figuresOf(ours)).c_str(), fo);
    }
    std::printf("ratio of medians, ours / theirs, over %d runs (goal: at most 1.3):\n", runs);
    const auto ratios = [](const char* what, const std::vector<double>& r) {
        const Figures f = figuresOf(r);
        std::printf("  %-22s median %.3f  min %.3f  max %.3f\n", what, f.median, f.min, f.max);
    };
    ratios("tcp vs pyserial", rawRatios);
    ratios("rfc2217 vs pyserial", rfcRatios);
    ratios("modbus-tcp vs mbpoll", gatewayRatios);
    return 0;
}
