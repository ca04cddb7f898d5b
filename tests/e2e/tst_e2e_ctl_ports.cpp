// SPDX-License-Identifier: MIT
// kt26ctl's start: --ports over serial ports, every port's run at once, one line a port in the
// list's order and a port that does not exist said on its own line; Qt GUI mapped only by a
// run that writes a certificate.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

using kt26::testing::SimProcess;

class TestCtlPorts : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }

    // Six modules that each answer 400 ms late: one after another they would take six times
    // as long as one (each read takes two tries and the second request of its proof).
    void slowPortsSideBySide() {
        constexpr int kModules = 6;
        constexpr int kDelayMs = 400;
        std::vector<std::unique_ptr<SimProcess>> sims;
        QStringList names;
        for (int i = 0; i < kModules; ++i) {
            auto sim = std::make_unique<SimProcess>();
            QVERIFY(sim->start({"--fault", "delay", "--delay-ms", QString::number(kDelayMs),
                                "--temp", QString::number(20 + i)},
                               dir_.filePath(QStringLiteral("sim%1.log").arg(i))));
            names << QStringLiteral("COM%1").arg(sim->port());
            sims.push_back(std::move(sim));
        }
        names.insert(3, QStringLiteral("COM99")); // nothing there
        QFile list(dir_.filePath(QStringLiteral("ports.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(names.join(u'\n').toUtf8());
        list.close();

        const auto one = kt26::testing::RunCtl({"-p", names[0], "get", "temperature"});
        QCOMPARE(one.exit, 0);
        const auto r = kt26::testing::RunCtl({"--ports", list.fileName(), "get", "temperature"});
        QCOMPARE(r.exit, 2); // COM99 is not there, as a port that does not open
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), kModules + 1);
        for (int i = 0, module = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].startsWith(names[i] + u' '), qPrintable(lines[i]));
            if (names[i] == QStringLiteral("COM99")) {
                QVERIFY2(lines[i].contains(QStringLiteral("error: COM99 does not exist")),
                         qPrintable(lines[i]));
                continue;
            }
            QVERIFY2(lines[i].endsWith(QStringLiteral("temperature %1 °C").arg(20 + module)),
                     qPrintable(lines[i]));
            ++module;
        }
        QVERIFY2(r.tookMs < 2 * one.tookMs,
                 qPrintable(QStringLiteral("%1 ms, one port %2 ms").arg(r.tookMs).arg(one.tookMs)));
    }

    // The dynamic loader names every library it maps (LD_DEBUG=files), dlopen()ed ones too.
    void guiOnlyForCertificates() {
        SimProcess sim;
        QVERIFY(sim.start({}, dir_.filePath(QStringLiteral("sim.log"))));
        const QString port = QStringLiteral("COM%1").arg(sim.port());
        const QString pdf = dir_.filePath(QStringLiteral("m1.pdf"));
        const QStringList withoutGui[] = {
            {"-p", port, "get", "temperature"},
            {"-p", port, "record", "--record", dir_.filePath(QStringLiteral("a.csv"))}};
        const QStringList withGui{"-p",
                                  port,
                                  "record",
                                  "--record",
                                  dir_.filePath(QStringLiteral("b.csv")),
                                  "--certificate",
                                  pdf};
        qputenv("LD_DEBUG", "files");
        std::vector<kt26::testing::CtlRun> runs;
        for (const QStringList& args : withoutGui) {
            runs.push_back(kt26::testing::RunCtl(args));
        }
        runs.push_back(kt26::testing::RunCtl(withGui));
        qunsetenv("LD_DEBUG");
        const QString gui = QStringLiteral("libQt6Gui.so");
        for (std::size_t i = 0; i < runs.size(); ++i) {
            QCOMPARE(runs[i].exit, 0);
            QVERIFY2(runs[i].err.contains(QStringLiteral("libQt6Core.so")),
                     "the loader's trace is missing");
            QCOMPARE(runs[i].err.contains(gui), i == runs.size() - 1);
        }
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(5), QByteArray("%PDF-"));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestCtlPorts)
#include "tst_e2e_ctl_ports.moc"
