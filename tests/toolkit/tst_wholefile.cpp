// SPDX-License-Identifier: MIT
// A file written whole: the old content until the new one is complete, its permissions kept,
// and no temporary file left beside it, not even by a writer that was killed; the question
// whether it can be written leaves nothing either.

#include "testing/otheruser.h"
#include "toolkit/wholefile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kt26::toolkit;
using kt26::testing::AsOtherUser;
using kt26::testing::OpenToOthers;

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

    // Asked as a user whom permissions stop (root passes them all), in a folder that stays
    // empty whatever the answer.
    void cannotWriteSaysWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("new file, open folder") << "open/new.csv"
                                               << "";
        QTest::newRow("old file, open folder") << "open/old.csv"
                                               << "";
        QTest::newRow("read-only file, open folder") << "open/readonly.csv"
                                                     << "";
        QTest::newRow("closed folder") << "closed/new.csv"
                                       << "Permission denied";
        QTest::newRow("no folder") << "none/new.csv"
                                   << "No such file or directory";
    }
    void cannotWriteSaysWhy() {
        QFETCH(QString, name);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(OpenToOthers(dir.path()));
        const QDir root(dir.path());
        QVERIFY(root.mkdir("open") && root.mkdir("closed"));
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                              QFile::WriteOther | QFile::ExeOwner | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(root.filePath("open"), everyone));
        QVERIFY(QFile::setPermissions(root.filePath("closed"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther));
        for (const char* file : {"open/old.csv", "open/readonly.csv"}) {
            QFile f(root.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\n");
        }
        QVERIFY(QFile::setPermissions(root.filePath("open/old.csv"),
                                      QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(root.filePath("open/readonly.csv"), QFile::ReadOther));
        const QString path = root.filePath(name);
        const auto said = AsOtherUser([&path] { return CannotWriteWholeFile(path).value_or(""); });
        QVERIFY(said);
        QCOMPARE(*said, why);
        QCOMPARE(QDir(root.filePath("open")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"old.csv", "readonly.csv"}));
        QCOMPARE(QDir(root.filePath("closed")).entryList(QDir::Files | QDir::Hidden), {});
    }

    // A process killed while it asks leaves no file: the probe has no name to leave. Killed
    // at spread moments after its first question, many times over.
    void killedQuestionLeavesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.csv"));
        for (int round = 0; round < 40; ++round) {
            int asked[2];
            QVERIFY(::pipe(asked) == 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(asked[0]);
                for (bool told = false;; told = true) {
                    if (CannotWriteWholeFile(path)) {
                        ::_exit(1);
                    }
                    if (!told && ::write(asked[1], "a", 1) != 1) {
                        ::_exit(1);
                    }
                }
            }
            ::close(asked[1]);
            char a = 0;
            const bool answered = ::read(asked[0], &a, 1) == 1;
            ::close(asked[0]);
            // Not a wait for anything: where in its question the child is when it dies.
            ::usleep(useconds_t(round * 37 % 400));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(answered);
            QVERIFY(WIFSIGNALED(status));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), {});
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
