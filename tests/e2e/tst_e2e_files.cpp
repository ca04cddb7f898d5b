// SPDX-License-Identifier: MIT
// kt26ctl's files under stress: a full disk leaves the old record, profile and certificate as
// they were and says so with a non-zero exit; recorders at once lose no line; inputs that are
// not regular files are refused at once; an address the system cannot reach fails at once
// with its reason.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using kt26::testing::CtlOptions;
using kt26::testing::CtlProcess;
using kt26::testing::CtlRun;
using kt26::testing::RunCtl;
using kt26::testing::SimProcess;

namespace {

// What each refused input may take: it is refused before anything is opened or sent.
constexpr int kRefusedWithinMs = 2000;
// The connect allowance (3 s) with room for a loaded machine's start of kt26ctl.
constexpr int kConnectFailsWithinMs = 3500;

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Writes zeros until the file system refuses a byte more.
void fillUp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return;
    }
    const QByteArray block(4096, '\0');
    while (f.write(block) == block.size()) {
    }
    while (f.write("x", 1) == 1) {
    }
}

} // namespace

class Files : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("data")));
        QVERIFY(sim_.start({"--com", "31", "--id", "4660"}, dir_.filePath("sim31.log")));
        profile_ = dir_.filePath("site.json");
        const CtlRun saved = RunCtl({"-p", "COM31", "profile", "save", profile_});
        QVERIFY2(saved.exit == 0, qPrintable(saved.err));
    }

    // Each row's file holds two lines' worth before the disk is full.
    void fullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QStringList>("args"); // FILE: the file on the full disk
        QTest::addColumn<QString>("said");
        QTest::newRow("record") << QStringList{"-p", "COM31", "record", "--record", "FILE"}
                                << "record FILE cannot be written: No space left on device; "
                                   "the old file is as it was";
        QTest::newRow("profile save")
            << QStringList{"-p", "COM31", "profile", "save", "FILE"}
            << "FILE cannot be written: No space left on device; the old file is as it was";
        QTest::newRow("profile apply --certificate")
            << QStringList{"-p",       "COM31", "profile",       "apply", profile_,
                           "--record", "FILE",  "--certificate", "CERT"}
            << "record FILE cannot be written: No space left on device; the old file is as it "
               "was";
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        if (::geteuid() != 0) {
            QSKIP("a small file system of its own needs root to mount it");
        }
        QTemporaryDir mountPoint;
        const QByteArray at = QFile::encodeName(mountPoint.path());
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=256k") != 0) {
            QSKIP("no tmpfs could be mounted here (a container without the right?)");
        }
        const auto unmount = qScopeGuard([&] { ::umount(at.constData()); });
        const QString file = mountPoint.filePath("file");
        const QString cert = mountPoint.filePath("cert.pdf");
        QStringList filled = args;
        filled.replaceInStrings("FILE", file).replaceInStrings("CERT", cert);
        said.replace("FILE", file);
        // Two runs while there is room: the file then holds what a full disk must not lose.
        for (int i = 0; i < 2; ++i) {
            const CtlRun room = RunCtl(filled);
            QVERIFY2(room.exit == 0, qPrintable(room.err));
        }
        const QByteArray before = contentOf(file);
        QVERIFY(before.size() > 0);
        fillUp(mountPoint.filePath("filler"));
        const CtlRun full = RunCtl(filled);
        QVERIFY2(full.exit != 0, qPrintable(full.out));
        QVERIFY2(full.err.contains(said), qPrintable(full.err));
        QCOMPARE(contentOf(file), before);
        QCOMPARE(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 QFileInfo::exists(cert) ? 3 : 2); // no temporary file left
    }

    // Four benches share one record, each recording its module at the same moment, round
    // after round.
    void recordersAtOnceLoseNoLine() {
        constexpr int kRecorders = 4;
        const int rounds = qEnvironmentVariableIntValue("KT26_RECORD_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("KT26_RECORD_ROUNDS")
                               : 10;
        std::vector<std::unique_ptr<SimProcess>> sims;
        for (int i = 0; i < kRecorders; ++i) {
            sims.push_back(std::make_unique<SimProcess>());
            QVERIFY(sims.back()->start(
                {"--com", QString::number(41 + i), "--id", QString::number(0x4100 + i)},
                dir_.filePath(QStringLiteral("sim%1.log").arg(41 + i))));
        }
        const QString record = dir_.filePath("shared.csv");
        int recorded = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<CtlProcess>> runs;
            for (int i = 0; i < kRecorders; ++i) {
                runs.push_back(std::make_unique<CtlProcess>());
                QVERIFY(runs.back()->start(
                    {"-p", QStringLiteral("COM%1").arg(41 + i), "record", "--record", record}));
            }
            for (auto& run : runs) {
                const CtlRun r = run->finish();
                QVERIFY2(r.exit == 0, qPrintable(r.err));
                recorded += r.out.contains("recorded module") ? 1 : 0;
            }
        }
        QCOMPARE(recorded, kRecorders * rounds);
        QStringList lines = QString::fromUtf8(contentOf(record)).split('\n');
        lines.removeAll(QString());
        QCOMPARE(lines.size() - 1, recorded);
        qInfo("%d recorders x %d rounds: %d recorded, %lld lines", kRecorders, rounds, recorded,
              qlonglong(lines.size() - 1));
    }

    // A writer that hangs on to the record's lock: the next one waits its 5 s and says so.
    void heldLockIsSaidSo() {
        const QString record = dir_.filePath("held.csv");
        const QStringList args{"-p", "COM31", "record", "--record", record};
        const CtlRun first = RunCtl(args);
        QVERIFY2(first.exit == 0, qPrintable(first.err));
        const QByteArray before = contentOf(record);
        const int fd = ::open(QFile::encodeName(record).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto release = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(::flock(fd, LOCK_EX) == 0);
        const CtlRun held = RunCtl(args);
        QCOMPARE(held.exit, 1);
        QVERIFY2(held.err.contains("record " + record +
                                   " cannot be written: another program "
                                   "holds its lock (waited 5 s); nothing was added"),
                 qPrintable(held.err));
        QVERIFY2(held.tookMs >= 5000, qPrintable(QString::number(held.tookMs)));
        QCOMPARE(contentOf(record), before);
    }

    void notAFileIsRefusedAtOnce_data() {
        QTest::addColumn<QStringList>("args"); // {fifo}, {dir}: a FIFO and a folder
        QTest::addColumn<QString>("said");
        QTest::newRow("profile diff of a FIFO")
            << QStringList{"-p", "COM31", "profile", "diff", "{fifo}"}
            << "{fifo}: cannot be read: it is a FIFO, not a regular file; nothing was sent";
        QTest::newRow("profile diff of /dev/zero")
            << QStringList{"-p", "COM31", "profile", "diff", "/dev/zero"}
            << "/dev/zero: cannot be read: it is a device, not a regular file";
        QTest::newRow("profile apply of a folder")
            << QStringList{"-p", "COM31", "profile", "apply", "{dir}"}
            << "{dir}: cannot be read: it is a folder, not a file";
        QTest::newRow("profile larger than 1 MiB")
            << QStringList{"-p", "COM31", "profile", "diff", "{large}"}
            << "{large}: cannot be read: it is larger than 1 MiB, the most a profile may be";
        QTest::newRow("profile saved onto a FIFO")
            << QStringList{"-p", "COM31", "profile", "save", "{fifo}"}
            << "{fifo} cannot be written: it is a FIFO, not a regular file";
        QTest::newRow("record into a FIFO")
            << QStringList{"-p", "COM31", "record", "--record", "{fifo}"}
            << "record {fifo} cannot be used: it is a FIFO, not a regular file; nothing was read";
        QTest::newRow("record into /dev/zero")
            << QStringList{"-p", "COM31", "record", "--record", "/dev/zero"}
            << "record /dev/zero cannot be used: it is a device, not a regular file";
        QTest::newRow("record into a folder")
            << QStringList{"-p", "COM31", "record", "--record", "{dir}"}
            << "record {dir} cannot be used: it is a folder, not a file";
        QTest::newRow("settings file a FIFO")
            << QStringList{"-p", "{device}", "record", "--record", "{record}", "--settings-fifo"}
            << "settings file {settings} cannot be read: it is a FIFO, not a regular file";
    }
    void notAFileIsRefusedAtOnce() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QTemporaryDir here;
        const QString fifo = here.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString large = here.filePath("large.json");
        {
            QFile f(large);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(2 * 1024 * 1024));
        }
        // A settings folder of its own, whose file is a FIFO; the simulator by its device.
        const QString settings = here.filePath("config/kt26tool/kt26tool.conf");
        if (args.removeAll("--settings-fifo") > 0) {
            QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
            QVERIFY(::mkfifo(QFile::encodeName(settings).constData(), 0600) == 0);
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(here.filePath("config")));
        }
        const auto fill = [&](QString s) {
            return s.replace("{fifo}", fifo)
                .replace("{dir}", here.path())
                .replace("{large}", large)
                .replace("{record}", here.filePath("record.csv"))
                .replace("{settings}", settings)
                .replace("{device}", sim_.device());
        };
        for (QString& a : args) {
            a = fill(a);
        }
        said = fill(said);
        const auto restore = qScopeGuard(
            [&] { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config"))); });
        CtlOptions guard;
        guard.timeoutMs = 10000; // a hang is killed and fails below
        const CtlRun r = RunCtl(args, guard);
        QVERIFY2(r.exit != 0 && r.exit != -1, qPrintable(r.err));
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY2(r.tookMs < kRefusedWithinMs, qPrintable(QString::number(r.tookMs)));
    }

    // The system refuses a link-local address at once (no route on lo), and a port where
    // nothing listens is refused by the peer: the try ends then, with its reason, not at the
    // connect allowance nor never. In the sanitizer build a leak of the refused port fails
    // kt26ctl's exit.
    void refusedConnectionEndsAtOnce_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tcp, no route") << "tcp://[fe80::1%lo]:47999"
                                       << "unreachable";
        QTest::newRow("rfc2217, no route") << "rfc2217://[fe80::1%lo]:47999"
                                           << "unreachable";
        QTest::newRow("modbus-tcp, no route") << "modbus-tcp://[fe80::1%lo]:47999"
                                              << "unreachable";
        QTest::newRow("rfc2217, refused") << "rfc2217://127.0.0.1:1"
                                          << "connection refused";
        QTest::newRow("modbus-tcp, refused") << "modbus-tcp://127.0.0.1:1"
                                             << "connection refused";
    }
    void refusedConnectionEndsAtOnce() {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        CtlOptions guard;
        guard.timeoutMs = 10000;
        const CtlRun r = RunCtl({"-p", address, "get", "hardware_id"}, guard);
        QVERIFY2(r.exit == 2, qPrintable(r.err));
        QVERIFY2(r.err.contains("cannot open " + address + ": "), qPrintable(r.err));
        // A host without IPv6 says it cannot reach such addresses at all.
        QVERIFY2(r.err.contains(reason) || r.err.contains("cannot reach"), qPrintable(r.err));
        QVERIFY2(r.tookMs < kConnectFailsWithinMs, qPrintable(QString::number(r.tookMs)));
    }

private:
    QTemporaryDir dir_;
    SimProcess sim_;
    QString profile_;
};

QTEST_GUILESS_MAIN(Files)
#include "tst_e2e_files.moc"
