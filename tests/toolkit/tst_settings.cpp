// SPDX-License-Identifier: MIT
#include "toolkit/settings.h"

#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT

private slots:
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
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
