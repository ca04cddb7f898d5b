// SPDX-License-Identifier: MIT
// A port by name: a COMn that the ports folder pins is resolved without the system's devices;
// any other number lists them.
#include "client/portchoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kt26::PortTable;
using kt26::client::ChoosePort;

// Builds a small ports folder in a temporary directory for each row, asks ChoosePort for one name,
// and compares the device, address and error it returns. The system's device list is replaced by a
// lambda that counts its calls, so a row also proves whether the devices were listed at all. The
// same folder content serves every row; only the name asked for and the expected results change.
class TestPortChoice : public QObject {
    Q_OBJECT

private slots:
    void choose_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device"); // relative to the test's folder, or empty
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("listings");
        QTest::newRow("pinned by a link") << "COM3"
                                          << "ports/com3"
                                          << ""
                                          << "" << 0;
        QTest::newRow("pinned, lower case") << "com3"
                                            << "ports/com3"
                                            << ""
                                            << "" << 0;
        QTest::newRow("pinned by an address file") << "COM4"
                                                   << ""
                                                   << "tcp://10.0.0.7:4001"
                                                   << "" << 0;
        QTest::newRow("a system device") << "COM1"
                                         << "dev/ttyS0"
                                         << ""
                                         << "" << 1;
        // The ports named in the error come from both sources: COM1 from the listed ttyS0, COM3
        // and COM4 from the ports folder.
        QTest::newRow("nothing there") << "COM7"
                                       << ""
                                       << ""
                                       << "COM7 does not exist (ports: COM1, COM3, COM4)" << 1;
        // A link whose target is missing does not count as a pin: the devices are listed once, and
        // COM5 is absent from the ports offered.
        QTest::newRow("pinned, its device gone") << "COM5"
                                                 << ""
                                                 << ""
                                                 << "ports: COM1, COM3, COM4)" << 1;
        // The range is checked before any lookup, hence no listing.
        QTest::newRow("out of range") << "COM101"
                                      << ""
                                      << ""
                                      << "COM101: port numbers go from COM1 to COM100" << 0;
    }
    void choose() {
        QFETCH(QString, name);
        QFETCH(QString, device);
        QFETCH(QString, address);
        QFETCH(QString, error);
        QFETCH(int, listings);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("dev")) && dir.mkpath(QStringLiteral("ports")));
        // Plain files take the place of device nodes here.
        for (const char* node : {"dev/ttyS0", "dev/pts7"}) {
            QFile f(dir.filePath(QLatin1String(node)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The link points at dev/pts7, yet the row expects ports/com3: the choice keeps the link's
        // own path, not its target.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("dev/pts7")),
                            dir.filePath(QStringLiteral("ports/com3"))));
        // dev/gone is never created; a symbolic link can be made without its target.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("dev/gone")),
                            dir.filePath(QStringLiteral("ports/com5"))));
        QFile text(dir.filePath(QStringLiteral("ports/com4")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("tcp://10.0.0.7:4001\n");
        // Closing flushes the text to disk before ChoosePort runs. The trailing newline must not
        // show up in the address compared below.
        text.close();

        int listed = 0;
        // Returns ttyS0 alone, so a pinned port can only be found through the folder.
        const auto lister = [&] {
            ++listed;
            return QStringList{dir.filePath(QStringLiteral("dev/ttyS0"))};
        };
        PortTable table(dir.filePath(QStringLiteral("ports")));
        // This folder is never created, so by-id links of the machine running the test cannot
        // change the result.
        table.setByIdFolder(dir.filePath(QStringLiteral("by-id")));
        const auto choice = ChoosePort(name, table, lister);
        // An empty column needs its own case, since filePath() of an empty name would give the
        // folder's path instead of an empty string.
        QCOMPARE(choice.device, device.isEmpty() ? QString() : dir.filePath(device));
        QCOMPARE(choice.address ? choice.address->text() : QString(), address);
        // An expected error is matched as a part of the message, but an empty one demands no error
        // at all.
        QVERIFY2(error.isEmpty() ? choice.error.isEmpty() : choice.error.contains(error),
                 qPrintable(choice.error));
        QCOMPARE(listed, listings);
    }
};

QTEST_GUILESS_MAIN(TestPortChoice)
#include "tst_portchoice.moc"
