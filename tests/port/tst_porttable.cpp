// SPDX-License-Identifier: MIT
#include "port/porttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using kt26::NaturalLess;
using kt26::PortTable;

#ifndef Q_OS_WIN
namespace {

// Stand-ins for device nodes: the numbering looks only at names and where links point.
const QStringList kDevices = {QStringLiteral("ttyS0"),   QStringLiteral("ttyS2"),
                              QStringLiteral("ttyS10"),  QStringLiteral("ttyUSB0"),
                              QStringLiteral("ttyACM0"), QStringLiteral("pts5")};

// "1=ttyS0 3=ttyUSB0*": * pinned by a link, ! a link whose device is gone.
QString Render(const PortTable& table) {
    // The device is cut to its file name, so the expected strings do not depend on the temporary
    // folder. Nothing is sorted here: the order is the one entries() gives, so a row also checks
    // that numbers come in ascending order.
    QStringList parts;
    for (const auto& [number, e] : table.entries()) {
        parts.append(QStringLiteral("%1=%2%3%4")
                         .arg(number)
                         .arg(QFileInfo(e.device).fileName())
                         .arg(e.pinned ? QStringLiteral("*") : QString())
                         .arg(e.dangling ? QStringLiteral("!") : QString()));
    }
    return parts.join(u' ');
}

// Takes in path, identity and address, which Render does not show, so the two ways of asking for
// an entry cannot differ there unnoticed. A field added to PortEntry has to be added here too, or
// the comparison misses it.
bool Same(const kt26::PortEntry& a, const kt26::PortEntry& b) {
    return a.path == b.path && a.device == b.device && a.pinned == b.pinned &&
           a.dangling == b.dangling && a.identity == b.identity && a.address == b.address;
}

} // namespace
#endif

// Qt Test pairs a slot with the _data slot of the same name and runs it once per row.
// defaultFolder and numbering exist in two forms, because on Windows the system's own COM numbers
// count while elsewhere the table gives numbers out; addressEntries and naturalOrder are shared.
// The numbering and address tests work on real files and links in a temporary folder, so no serial
// hardware is needed.
class TestPortTable : public QObject {
    Q_OBJECT

private slots:
#ifdef Q_OS_WIN
    // Windows: the roaming application data, whatever XDG_CONFIG_HOME says.
    void defaultFolder_data() {
        QTest::addColumn<QByteArray>("appData");
        QTest::addColumn<QString>("folder");
        QTest::newRow("APPDATA") << QByteArray("C:\\Users\\tech\\AppData\\Roaming")
                                 << QStringLiteral("C:/Users/tech/AppData/Roaming/kt26tool/ports");
    }
    void defaultFolder() {
        QFETCH(QByteArray, appData);
        QFETCH(QString, folder);
        const QByteArray saved = qgetenv("APPDATA");
        qputenv("APPDATA", appData);
        // Points somewhere else on purpose: a lookup that followed XDG_CONFIG_HOME would give a
        // folder under /tmp/cfg and fail the comparison.
        qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
        const QString found = PortTable::defaultFolder();
        // Restored ahead of QCOMPARE, which returns from the function when it fails and would skip
        // a restore placed after it.
        qputenv("APPDATA", saved);
        QCOMPARE(found, folder);
    }

    // COMn is the system's COMn, opened as \\.\COMn from 10 on; text files in the ports
    // folder add network entries at numbers the system has not.
    void numbering_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("numbers");
        // The number decides the spelling that comes out, not the one passed in: 1 arrives with
        // the prefix and is listed as plain COM1, while 12 keeps it.
        QTest::newRow("the system's numbers, no ports folder")
            << QStringList{} << QStringList{"\\\\.\\COM12", "COM3", "\\\\.\\COM1"}
            << "1=COM1 3=COM3 12=\\\\.\\COM12";
        // A name with the -net.txt ending and a bare com20 are both taken. The star marks entries
        // from the folder; COM3, from the system, has none.
        QTest::newRow("network entries beside them")
            << QStringList{"com5-net.txt=tcp://127.0.0.1:4001", "com20=modbus-tcp://gw:502"}
            << QStringList{"\\\\.\\COM3"}
            << "3=COM3 5=tcp://127.0.0.1:4001* 20=modbus-tcp://gw:502*";
        // The missing star in the expected text is the point: number 3 is the system's device, not
        // the file's address.
        QTest::newRow("the system's COM3 is not hidden by an entry")
            << QStringList{"com3-net.txt=tcp://127.0.0.1:4001"} << QStringList{"COM3"} << "3=COM3";
        // 0 and 101 fall outside the range, com07 has a leading zero, .bak is a wrong ending, and
        // LPT1 and COMX carry no COM number. 100 is the upper bound and stays.
        QTest::newRow("only COM1 to COM100 count")
            << QStringList{"com0-net.txt=tcp://a:1", "com101=tcp://b:1", "com07-net.txt=tcp://c:1",
                           "com8-net.txt.bak=tcp://e:1", "com100-net.txt=tcp://d:1"}
            << QStringList{"COM0", "\\\\.\\COM101", "LPT1", "COMX"} << "100=tcp://d:1*";
    }
    void numbering() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, system);
        QFETCH(QString, numbers);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& f : files) {
            // Only the first two pieces are used, so an address holding another '=', such as
            // ?unit=3, would be cut short here. addressEntries covers that form.
            const QStringList nameAndAddress = f.split(u'=');
            QFile file(root.filePath(nameAndAddress[0]));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
            // The expected strings hold no CR or LF, so this also checks that the line end is
            // taken off. The file closes as it goes out of scope at the end of the pass, before
            // the table reads the folder.
            file.write(nameAndAddress[1].toUtf8() + "\r\n");
        }
        PortTable table(root.path());
        table.setSystemDevices(system);
        QStringList parts;
        for (const auto& [number, e] : table.entries()) {
            parts.append(QStringLiteral("%1=%2%3").arg(number).arg(e.device).arg(
                e.pinned ? QStringLiteral("*") : QString()));
        }
        QCOMPARE(parts.join(u' '), numbers);
        QVERIFY(!table.entry(99));
    }
#else
    void defaultFolder_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_CONFIG_HOME set") << QByteArray("/tmp/cfg") << QByteArray("/home/tech")
                                             << QStringLiteral("/tmp/cfg/kt26tool/ports");
        // Set but empty has to count as not set, so the folder falls back to .config under HOME.
        QTest::newRow("XDG_CONFIG_HOME empty")
            << QByteArray() << QByteArray("/home/tech")
            << QStringLiteral("/home/tech/.config/kt26tool/ports");
    }
    void defaultFolder() {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, folder);
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", configHome);
        qputenv("HOME", home);
        const QString found = PortTable::defaultFolder();
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("HOME", savedHome);
        QCOMPARE(found, folder);
    }

    void numbering_data() {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("numbers");
        // ttyS2 comes before ttyS10 because digits compare as a number; plain text order would put
        // ttyS10 first.
        QTest::newRow("natural order from 1, no ports folder")
            << QStringList{} << QStringList{"ttyS10", "ttyUSB0", "ttyS2", "ttyS0", "ttyACM0"}
            << "1=ttyACM0 2=ttyS0 3=ttyS2 4=ttyS10 5=ttyUSB0";
        // ttyUSB0 appears at 3 and not a second time at 2, which stays free: the sweep has just
        // ttyS0 left to place.
        QTest::newRow("a pinned device leaves the sweep")
            << QStringList{"com3=ttyUSB0"} << QStringList{"ttyUSB0", "ttyS0"}
            << "1=ttyS0 3=ttyUSB0*";
        // ttyS0, ttyS10 and ttyUSB0 are left for the sweep and get 1, 4 and 5, stepping over the
        // pins. pts5 is not among the system's devices, yet its pin still counts.
        QTest::newRow("pins leave holes, filled from the lowest")
            << QStringList{"com2=pts5", "com3=ttyS2"}
            << QStringList{"ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}
            << "1=ttyS0 2=pts5* 3=ttyS2* 4=ttyS10 5=ttyUSB0";
        // com5 leads to usb-adapter, which leads to ttyUSB0. The chain is followed to its end;
        // otherwise ttyUSB0 would look unpinned and be listed again at 1.
        QTest::newRow("pinned through a by-id link") << QStringList{"com5=serial/by-id/usb-adapter"}
                                                     << QStringList{"ttyUSB0"} << "5=ttyUSB0*";
        // Letter case does not matter (COM4 counts), but a leading zero, an ending or a number
        // outside 1 to 100 rules a name out. With no system devices, a wrongly accepted link would
        // show up in the result.
        QTest::newRow("only com1 to com100 count")
            << QStringList{"com0=ttyS0",    "com101=ttyS2", "com07=ttyS10", "com3.bak=ttyACM0",
                           "ports=ttyUSB0", "COM4=pts5",    "com100=ttyS0"}
            << QStringList{} << "4=pts5* 100=ttyS0*";
        // The number stays reserved while its device is away, so ttyS0 gets 2 and does not slide
        // into 1.
        QTest::newRow("a dangling link keeps its number")
            << QStringList{"com1=gone"} << QStringList{"ttyS0"} << "1=gone*! 2=ttyS0";
        // Capitals sort before small letters, so COM4 wins although com4 is created first.
        QTest::newRow("two spellings of one number: the first by name")
            << QStringList{"com4=ttyS0", "COM4=pts5"} << QStringList{} << "4=pts5*";
    }
    void numbering() {
        QFETCH(QStringList, links);
        QFETCH(QStringList, system);
        QFETCH(QString, numbers);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dev = root.path() + QStringLiteral("/dev");
        QVERIFY(QDir().mkpath(dev + QStringLiteral("/serial/by-id")));
        // Empty plain files are enough. A link to a name outside this list, such as "gone", has no
        // target and so dangles.
        for (const QString& name : kDevices) {
            QFile node(dev + u'/' + name);
            QVERIFY(node.open(QIODevice::WriteOnly));
        }
        // The target is relative to the by-id folder, two levels below dev, so resolving it from
        // another folder would miss the device.
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"),
                            dev + QStringLiteral("/serial/by-id/usb-adapter")));
        const QString ports = root.path() + QStringLiteral("/ports");
        // Rows without links leave the folder uncreated, so they also check that a missing ports
        // folder gives no error and no pins.
        if (!links.isEmpty()) {
            QVERIFY(QDir().mkpath(ports));
        }
        for (const QString& link : links) {
            const QStringList nameAndTarget = link.split(u'=');
            QVERIFY(QFile::link(dev + u'/' + nameAndTarget[1], ports + u'/' + nameAndTarget[0]));
        }
        QStringList systemPaths;
        for (const QString& name : system) {
            systemPaths.append(dev + u'/' + name);
        }
        PortTable table(ports);
        table.setSystemDevices(systemPaths);
        QCOMPARE(Render(table), numbers);
        QVERIFY(!table.entry(99));
        // One number at a time gives what the whole table gives; the folder alone answers
        // the pinned ones.
        const auto all = table.entries();
        // Covers both ends of the range and the free numbers, so entry() must be empty exactly
        // where the table has a hole. The early continue keeps the code below from reading an
        // empty optional.
        for (int n = PortTable::kFirstPort; n <= PortTable::kLastPort; ++n) {
            const auto it = all.find(n);
            const auto one = table.entry(n);
            QCOMPARE(one.has_value(), it != all.end());
            if (!one) {
                QVERIFY(!table.pinnedEntry(n));
                continue;
            }
            QVERIFY2(Same(*one, it->second), qPrintable(QStringLiteral("COM%1").arg(n)));
            const auto pinned = table.pinnedEntry(n);
#ifndef Q_OS_WIN // where the system's COMn comes first, the folder alone never answers
            QCOMPARE(pinned.has_value(), it->second.pinned);
#endif
            QVERIFY(!pinned || Same(*pinned, it->second));
        }
    }

#endif

    // A text file holds an address on its first line; the rest of the file is not read.
    void addressEntries_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("address");
        QTest::newRow("one line") << QByteArray("tcp://10.0.0.7:4001\n") << "tcp://10.0.0.7:4001";
        QTest::newRow("no line end, spaces")
            << QByteArray("  modbus-tcp://gw:502?unit=3 ") << "modbus-tcp://gw:502?unit=3";
        QTest::newRow("second line ignored")
            << QByteArray("rfc2217://s:2217\r\ntcp://other:1\n") << "rfc2217://s:2217";
        // An empty file is still a pinned entry: its address is present but empty, which the test
        // below tells apart from having no address.
        QTest::newRow("empty") << QByteArray() << "";
    }
    void addressEntries() {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QTemporaryDir root;
        QVERIFY(root.isValid());
#ifdef Q_OS_WIN
        QFile file(root.filePath(QStringLiteral("com4-net.txt"))); // "com4" is the device
        const QString system = QStringLiteral("COM1");
#else
        QFile file(root.filePath(QStringLiteral("com4")));
        const QString system = QStringLiteral("/dev/ttyS0");
#endif
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before the table looks, so the buffered content is in the file by then.
        file.close();
        PortTable table(root.path());
        table.setSystemDevices({system});
        const auto e = table.entry(4);
        QVERIFY(e);
        QVERIFY(e->pinned);
        QVERIFY(!e->dangling);
        // Compared with a filled optional, so an entry without an address fails even in the empty
        // row. For such entries the device repeats the address, while the path names the text
        // file.
        QCOMPARE(e->address, std::optional<QString>(address));
        QCOMPARE(e->device, address);
        QCOMPARE(e->path, file.fileName());
        // The system's device sits at 1 on both platforms: COM1 by its own number, ttyS0 as the
        // lowest free one.
        QCOMPARE(table.entry(1)->device, system);
        QVERIFY(!table.entry(1)->address);
    }

    void naturalOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("2 before 10") << "ttyS2"
                                     << "ttyS10" << true;
        // The first row turned round, so a comparison that answered true for both orders would
        // fail.
        QTest::newRow("10 after 2") << "ttyS10"
                                    << "ttyS2" << false;
        QTest::newRow("letters first") << "ttyACM0"
                                       << "ttyS0" << true;
        QTest::newRow("9 before 10 after a longer stem") << "ttyUSB9"
                                                         << "ttyUSB10" << true;
        // 02 and 2 are equal as numbers, so the first does not come before the second.
        QTest::newRow("leading zero is the same number") << "ttyS02"
                                                         << "ttyS2" << false;
        QTest::newRow("shorter first") << "ttyS"
                                       << "ttyS0" << true;
        QTest::newRow("same number, then the rest") << "ttyS1a"
                                                    << "ttyS1b" << true;
    }
    void naturalOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aFirst);
#ifdef Q_OS_WIN
        // Device names are put in order only where no COM numbers exist; Windows' collation
        // tells "ttyS02" from "ttyS2".
        if (a == QStringLiteral("ttyS02")) {
            // Skips this row alone; the others are still compared.
            QSKIP("Windows' collation orders a leading zero first");
        }
#endif
        QCOMPARE(NaturalLess(a, b), aFirst);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPortTable)
#include "tst_porttable.moc"
