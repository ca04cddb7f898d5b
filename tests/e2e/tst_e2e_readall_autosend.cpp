// SPDX-License-Identifier: MIT
// 模块 → 全部读取 in the real window against kt26sim sending by itself every 100 ms while it
// answers badly or not at all: a field the read-all fills shows the module's own value, as a
// read-all of the same module not sending by itself shows it, or stays as it was blanked.

#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"
#include "ui/main/mainmenu.h"

#include <QAction>
#include <QScopeGuard>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 11;
// Seventeen reads, each failing only after its proof's second requests.
constexpr int kReadAllTimeoutMs = 60'000;
const QStringList kModule{"--com", QString::number(kPort), "--sensor", "0~5V", "--input",
                          "2.5",   "--interval",           "1"};

} // namespace

class ReadAllAutoSend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(fixture.valid());
        // The module's values as the window shows them, read from it while it is quiet.
        SimProcess quiet;
        QVERIFY(quiet.start(kModule, fixture.filePath("quiet.log")));
        const auto closed = qScopeGuard([this] { fixture.close(); }); // before the module ends
        frmMain* w = openWindow();
        QVERIFY(w);
        BlankEveryField(*w);
        QVERIFY(readAll(*w));
        expected = ShownFields(*w);
        QCOMPARE(expected.value("MAV"), QStringLiteral("2.500V"));
        QCOMPARE(expected.value("random_ID"), QStringLiteral("4660"));
    }

    void fieldsNeverShowAnAutoSendFrame_data() {
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("healthy") << QStringList{};
        QTest::newRow("no reply") << QStringList{"--fault", "no-reply"};
        QTest::newRow("delay 100 ms") << QStringList{"--fault", "delay", "--delay-ms", "100"};
        QTest::newRow("exception") << QStringList{"--fault", "exception"};
        QTest::newRow("bad CRC") << QStringList{"--fault", "bad-crc"};
        QTest::newRow("split 200 ms") << QStringList{"--fault", "split-reply", "--gap-ms", "200"};
    }

    void fieldsNeverShowAnAutoSendFrame() {
        QFETCH(QStringList, fault);
        SimProcess sim;
        QVERIFY(
            sim.start(kModule + QStringList{"--autosend"} + fault, fixture.filePath("sim.log")));
        const auto closed = qScopeGuard([this] { fixture.close(); }); // before the module ends
        frmMain* w = openWindow();
        QVERIFY(w);
        BlankEveryField(*w);
        const QMap<QString, QString> blank = ShownFields(*w);
        QVERIFY(readAll(*w));
        // At once, before the window's own link decodes frames that come unasked, as it does
        // for the last button's reply kind.
        const QMap<QString, QString> shown = ShownFields(*w);
        int filled = 0;
        QStringList wrong;
        // A read blanks its field first (" ", "", "---"); only a value counts.
        const auto unread = [&](const QString& key, const QString& value) {
            return value == blank.value(key) || value.trimmed().isEmpty() ||
                   value == QStringLiteral("---");
        };
        for (auto it = shown.begin(); it != shown.end(); ++it) {
            if (it.value() == expected.value(it.key())) {
                filled += unread(it.key(), it.value()) ? 0 : 1;
            } else if (!unread(it.key(), it.value())) {
                wrong << it.key() + "=" + it.value();
            }
        }
        qInfo("%d fields filled", filled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
        if (fault.isEmpty()) {
            // A healthy module sending by itself is read; a read that met its frames at each
            // of its tries fails and says so, which a loaded machine running the sanitizer
            // build saw for 2 of 17. Most are read.
            int readable = 0;
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                readable += unread(it.key(), it.value()) ? 0 : 1;
            }
            QVERIFY2(filled >= readable - readable / 4,
                     qPrintable(MonitorLines(*w).join(u'|').right(600)));
        }
    }

private:
    // A window on the module's port, the port open; null if not.
    frmMain* openWindow() {
        return fixture.show() && fixture.openAt(kPort, 9600, 1) ? fixture.window.get() : nullptr;
    }

    static bool readAll(frmMain& w) {
        w.menu().readAll->trigger();
        if (!w.clientOwnsPort()) {
            return false;
        }
        return QTest::qWaitFor([&] { return !w.clientOwnsPort(); }, kReadAllTimeoutMs);
    }

    RealWindow fixture;
    QMap<QString, QString> expected;
};

QTEST_MAIN(ReadAllAutoSend)
#include "tst_e2e_readall_autosend.moc"
