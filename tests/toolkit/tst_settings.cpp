// SPDX-License-Identifier: MIT
#include "toolkit/settings.h"

#include <QtTest>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Saves a value through one settings store and reads it back through another, from the registry on
// Windows and from a file under XDG_CONFIG_HOME elsewhere. On Unix it also puts something unusable
// where the settings file belongs, and checks both the reason reported and that a store still
// works in memory without hanging.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
#ifdef Q_OS_WIN
    // Windows: the registry under HKEY_CURRENT_USER, as QSettings keeps it natively. The test
    // run has a Wine prefix of its own, so the key is the test's; it is removed either way.
    void savedValueSurvivesANewStoreInTheRegistry() {
        // Clears what an interrupted earlier run may have left, since the first check expects no
        // value.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "kt26tool", "kt26tool").clear();
        {
            kt26::QtSettingsStore store(QStringLiteral("kt26tool"));
            QCOMPARE(store.get("Config", "ComPort"), std::optional<QString>());
            store.save("Config", "ComPort", "3");
            QCOMPARE(store.fileName(),
                     QStringLiteral("\\HKEY_CURRENT_USER\\Software\\kt26tool\\kt26tool"));
        }
        // Reads the key by its full path without the store, which shows that group and name end up
        // as "Config/ComPort".
        QSettings raw(QStringLiteral("HKEY_CURRENT_USER\\Software\\kt26tool\\kt26tool"),
                      QSettings::NativeFormat);
        QCOMPARE(raw.value("Config/ComPort").toString(), QStringLiteral("3"));
        kt26::QtSettingsStore again(QStringLiteral("kt26tool"));
        QCOMPARE(again.get("Config", "ComPort"), std::optional<QString>("3"));
        QCOMPARE(again.get("Config", "Baudrate"), std::optional<QString>());
        raw.clear();
    }
#else
    // The first store is destroyed before the second is made, so the value can only come back
    // through the file. A name never saved gives an empty optional, not an empty string, even when
    // its group exists.
    void savedValueSurvivesANewStoreInTheConfigFolder() {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        {
            kt26::QtSettingsStore store(QStringLiteral("kt26tool"));
            QCOMPARE(store.get("Config", "ComPort"), std::optional<QString>());
            store.save("Config", "ComPort", "3");
            QCOMPARE(store.fileName(), home.path() + "/kt26tool/kt26tool.conf");
        }
        kt26::QtSettingsStore again(QStringLiteral("kt26tool"));
        QCOMPARE(again.get("Config", "ComPort"), std::optional<QString>("3"));
        QCOMPARE(again.get("Config", "Baudrate"), std::optional<QString>());
    }
#endif

    // The window starts on its defaults, at once, where the settings file is not a file it
    // can read; a FIFO would hold QSettings' open for ever.
    void unusableFileIsLeftAlone_data() {
        // kind selects what is put at the settings path; said is the text expected straight after
        // that path in the message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("FIFO") << "fifo"
                              << "cannot be read: it is a FIFO, not a regular file";
        QTest::newRow("folder") << "folder"
                                << "cannot be read: it is a folder, not a file";
        QTest::newRow("larger than 1 MiB") << "large"
                                           << "cannot be read: it is larger than 1 MiB";
    }
    void unusableFileIsLeftAlone() {
#ifndef Q_OS_UNIX
        QSKIP("the settings are in the registry");
#else
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        const QString file = home.filePath("kt26tool/kt26tool.conf");
        // Only the parent folder is made here, as mkfifo and the file's open both need it to
        // exist.
        QVERIFY(QDir().mkpath(home.filePath("kt26tool")));
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(file));
        } else {
            QFile f(file);
            // resize sets the length without writing any data; 2 MiB is well over the 1 MiB named
            // in the message.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(2 * 1024 * 1024));
        }
        const std::optional<QString> why = kt26::UnusableSettingsFile(QStringLiteral("kt26tool"));
        // Checked first because the next line dereferences the optional.
        QVERIFY(why);
        QVERIFY2(why->contains("settings file " + file + " " + said), qPrintable(*why));
        // Runs on a thread of its own, so that an open that blocks on the FIFO shows up as a
        // timeout here and does not stop the whole test run.
        auto store = std::async(std::launch::async, [] {
            kt26::QtSettingsStore s(QStringLiteral("kt26tool"));
            s.save("Config", "ComPort", "3");
            return s.get("Config", "ComPort");
        });
        // The future from std::async waits for its thread when destroyed, so returning with that
        // thread still blocked would hang here as well. Opening the FIFO for writing lets the
        // waiting reader go on; O_NONBLOCK makes this open fail at once if there is no reader.
        if (store.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Free the thread held in open, then fail.
            ::close(::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK));
            QFAIL("the store hung on the settings file");
        }
        QCOMPARE(store.get(), std::optional<QString>("3")); // kept for the run
#endif
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
