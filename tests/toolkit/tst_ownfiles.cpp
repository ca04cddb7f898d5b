// SPDX-License-Identifier: MIT
// Files and folders the tool makes, under a umask of 0: never writable by group or others;
// a file that was there keeps its permissions.

#include "toolkit/ownfiles.h"
#include "toolkit/settings.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace kt26;

namespace {

// Makes files and folders with the umask at 0, so that nothing but the code under test limits
// their permissions, then reads the modes back from disk. New paths must come out as 0755 for
// folders and 0644 for files, while paths that already exist must keep wider modes. Each test
// works in its own temporary folder and carries results out of the lambda, to be checked once the
// umask is restored.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 07777; // not there: fails every check below
    }
    // Drops the file type bits, so that a folder compares equal to plain 0755.
    return st.st_mode & 07777;
}

// Runs `f` with the umask at 0, as a careless shell may leave it.
template <typename F> void UnderUmask0(F f) {
    // The umask belongs to the whole process, so the old value is put back before the next test
    // runs.
    const mode_t old = ::umask(0);
    f();
    ::umask(old);
}

} // namespace

class TestOwnFiles : public QObject {
    Q_OBJECT

private slots:
    void madeClosedToOthers() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // None of the three levels exists yet, so the modes of the folders made on the way are
        // checked too.
        const QString deep = dir.filePath("a/b/c");
        const QString plain = dir.filePath("a/b/c/log.txt");
        const QString saved = dir.filePath("a/b/c/record.csv");
        bool ok = false;
        // A QVERIFY in here would return from the lambda only, so failures are gathered in ok and
        // each step runs only if those before it succeeded.
        UnderUmask0([&] {
            ok = toolkit::MakeFolders(deep);
            QFile f(plain);
            ok = ok && toolkit::OpenOwnFile(f, QIODevice::WriteOnly | QIODevice::Append);
            QSaveFile s(saved);
            ok = ok && toolkit::OpenOwnFile(s, QIODevice::WriteOnly) && s.write("x\n") == 2 &&
                 s.commit();
        });
        QVERIFY(ok);
        QCOMPARE(ModeOf(dir.filePath("a")), mode_t{0755});
        QCOMPARE(ModeOf(dir.filePath("a/b")), mode_t{0755});
        QCOMPARE(ModeOf(deep), mode_t{0755});
        QCOMPARE(ModeOf(plain), mode_t{0644});
        QCOMPARE(ModeOf(saved), mode_t{0644});
    }

    void existingKeepTheirPermissions() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("shared.csv");
        QFile(path).open(QIODevice::WriteOnly);
        // chmod ignores the umask, so the file has exactly 0664; the group write bit tells a kept
        // mode from the 0644 of a new file.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0664) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0775) == 0);
        bool ok = false;
        UnderUmask0([&] {
            ok = toolkit::MakeFolders(dir.path());
            // QSaveFile writes a temporary file and renames it over the old one on commit, so the
            // old mode has to be carried across.
            QSaveFile s(path);
            ok = ok && toolkit::OpenOwnFile(s, QIODevice::WriteOnly) && s.write("y\n") == 2 &&
                 s.commit();
        });
        QVERIFY(ok);
        QCOMPARE(ModeOf(path), mode_t{0664});
        QCOMPARE(ModeOf(dir.path()), mode_t{0775});
    }

    void settingsClosedToOthers() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        QString file;
        UnderUmask0([&] {
            // The store is destroyed inside the lambda, so whatever it writes as late as its
            // destructor still meets a umask of 0.
            QtSettingsStore store(QStringLiteral("kt26tool"));
            store.save(QStringLiteral("Comm"), QStringLiteral("Port"), QStringLiteral("COM3"));
            file = store.fileName();
        });
        QVERIFY2(file.startsWith(dir.path()), qPrintable(file));
        QCOMPARE(ModeOf(file), mode_t{0644});
        QCOMPARE(ModeOf(QFileInfo(file).absolutePath()), mode_t{0755});
    }
};

QTEST_GUILESS_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
