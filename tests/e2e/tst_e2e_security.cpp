// SPDX-License-Identifier: MIT
// What outside input cannot do: an address with shell syntax, given with -p or in the ports
// folder, runs nothing and reaches no host but its own; a file path with shell syntax is
// used as it is; folders the tools make are never
// writable by others, even under a umask of 0.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/simprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using kt26::testing::SimProcess;

namespace {

using Run = kt26::testing::CtlRun;

Run Ctl(const QStringList& args, const QString& folder) {
    kt26::testing::CtlOptions options;
    options.timeoutMs = 20000;
    options.workingDirectory = folder;
    return kt26::testing::RunCtl(args, options);
}

bool WritableByOthers(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return true; // not there: counts as a failure of the check
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

class Security : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }

    // Each would create MARK if any part of the address went through a shell.
    void addressesNeverReachAShell_data() {
        QTest::addColumn<QString>("address"); // MARK: the file a shell would make
        QTest::addColumn<int>("exit");
        QTest::newRow("; after the port") << "tcp://127.0.0.1:1;touch MARK" << 1;
        QTest::newRow("$( ) as the host") << "tcp://$(touch MARK):4001" << 1;
        QTest::newRow("backquotes as the host") << "rfc2217://`touch MARK`:4001" << 1;
        QTest::newRow("| in the unit") << "modbus-tcp://127.0.0.1:1?unit=1|touch MARK" << 1;
        QTest::newRow("&& after the scheme") << "tcp://&&touch MARK:1" << 1;
    }
    void addressesNeverReachAShell() {
        QFETCH(QString, address);
        QFETCH(int, exit);
        const QString mark = dir.filePath(QStringLiteral("mark"));
        address.replace(QStringLiteral("MARK"), QStringLiteral("mark")); // in the working folder
        const Run given =
            Ctl({"-p", address, "--timeout", "100", "get", "temperature"}, dir.path());
        QVERIFY2(given.exit == exit, qPrintable(given.err));
        QVERIFY2(given.err.contains(address), qPrintable(given.err));
        // The same address as a ports-folder entry.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("kt26tool/ports"))));
        QFile entry(dir.filePath(QStringLiteral("kt26tool/ports/com9")));
        QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write(address.toUtf8() + '\n');
        entry.close();
        const Run listed =
            Ctl({"-p", "COM9", "--timeout", "100", "get", "temperature"}, dir.path());
        QVERIFY2(listed.exit == 1 || listed.exit == 2, qPrintable(listed.err));
        QTest::qWait(200);
        QVERIFY2(!QFileInfo::exists(mark), qPrintable(address));
        entry.remove();
    }

    // A profile saved to a path full of shell syntax lands at exactly that path.
    void pathsUsedAsGiven() {
        SimProcess sim;
        QVERIFY(sim.start({}, dir.filePath(QStringLiteral("sim.log"))));
        const QString name = QStringLiteral("p;touch mark $(touch mark2) `touch mark3`|x.json");
        const Run r = Ctl({"-p", sim.device(), "profile", "save", dir.filePath(name)}, dir.path());
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(dir.filePath(name)).isFile());
        for (const char* mark : {"mark", "mark2", "mark3"}) {
            QVERIFY2(!QFileInfo::exists(dir.filePath(QString::fromLatin1(mark))), mark);
        }
    }

    // Under umask 0 kt26sim's folders still keep others out; the link it makes points at
    // its own terminal.
    void foldersNeverWritableByOthers() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString config = home.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const mode_t old = ::umask(0);
        SimProcess sim;
        const bool started = sim.start({"--com", "4"}, home.filePath(QStringLiteral("sim.log")));
        ::umask(old);
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QVERIFY(started);
        for (const QString& folder : {config, config + QStringLiteral("/kt26tool"),
                                      config + QStringLiteral("/kt26tool/ports")}) {
            QVERIFY2(!WritableByOthers(folder), qPrintable(folder));
        }
        QCOMPARE(QFileInfo(config + QStringLiteral("/kt26tool/ports/com4")).symLinkTarget(),
                 sim.device());
    }

    // kt26ctl run under a umask of 0 saves a profile and records the module in its data folder,
    // making the folders: none of those files and folders is writable by others.
    void filesNeverWritableByOthers() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        SimProcess sim;
        QVERIFY(sim.start({}, home.filePath(QStringLiteral("sim.log"))));
        const QString profile = home.filePath(QStringLiteral("line 3.json"));
        const mode_t old = ::umask(0);
        const Run save = Ctl({"-p", sim.device(), "profile", "save", profile}, home.path());
        const Run record = Ctl({"-p", sim.device(), "record"}, home.path());
        ::umask(old);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(save.exit, 0);
        QCOMPARE(record.exit, 0);
        const QString records = home.filePath(QStringLiteral("data/kt26tool/records"));
        for (const QString& path : {profile, home.filePath(QStringLiteral("data")),
                                    home.filePath(QStringLiteral("data/kt26tool")), records,
                                    records + QStringLiteral("/commissioning.csv")}) {
            QVERIFY2(!WritableByOthers(path), qPrintable(path));
        }
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(Security)
#include "tst_e2e_security.moc"
