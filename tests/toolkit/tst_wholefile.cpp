// SPDX-License-Identifier: MIT
// A file written whole: the old content until the new one is complete, its permissions kept,
// and no temporary file left beside it, not even by a writer that was killed.

#include "toolkit/wholefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace kt26::toolkit;

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWholeKeepingPermissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        const mode_t mask = ::umask(0); // a new file is closed to others whatever the mask
        const bool written = !WriteWholeFile(path, "first\n");
        ::umask(mask);
        QVERIFY(written);
        QCOMPARE(QFile::permissions(path) & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
        QVERIFY(!WriteWholeFile(path, "second\n"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second\n"));
        QCOMPARE(QFile::permissions(path) & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), {"record.csv"});
    }

    // The temporary file of a writer killed before its rename goes with the next write; one
    // of a writer still running stays.
    void killedWritersLeaveNothingForLong() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.json"));
        const qint64 dead = DeadPid();
        QVERIFY(dead > 0);
        const QString deadOne = path + QStringLiteral(".kt26-%1-3.tmp").arg(dead);
        const QString running = path + QStringLiteral(".kt26-%1-9.tmp").arg(::getppid());
        const QString someoneElses = path + QStringLiteral(".backup");
        for (const QString& p : {deadOne, running, someoneElses}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"half");
        }
        QVERIFY(!WriteWholeFile(path, "{}"));
        QVERIFY(!QFile::exists(deadOne));
        QVERIFY(QFile::exists(running));
        QVERIFY(QFile::exists(someoneElses));
        QVERIFY(QFile::exists(path));
    }

private:
    // A process number no process has now: a child's, once it has been reaped.
    static qint64 DeadPid() {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        if (!p.waitForStarted()) {
            return 0;
        }
        const qint64 pid = p.processId();
        p.waitForFinished();
        return pid;
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
