// SPDX-License-Identifier: MIT
// Which comN link kt26sim claims for its terminal, in a scratch ports folder; regular files
// stand in for the terminals.
#include "sim/portlink.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

using kt26::sim::PortLink;
namespace fs = std::filesystem;

// Plants symlinks in a temporary ports folder, constructs a PortLink there and checks which number
// it took. Each row of claims_data gives the links to plant, the number asked for and the number
// expected; claims turns the row into files and links, then takes one of two paths. A refused row
// must throw and leave the live link as it was. A claimed row must hold exactly one link to the
// own terminal, gone once the PortLink is destroyed.
class PortLinkTest : public QObject {
    Q_OBJECT

private slots:
    void claims_data() {
        QTest::addColumn<QStringList>("links"); // "com3=ours", "=live", "=gone"
        QTest::addColumn<int>("asked");         // --com, 0 for none
        QTest::addColumn<int>("claimed");       // 0: refused
        QTest::newRow("own terminal's stale link, --com 3") << QStringList{"com3=ours"} << 3 << 3;
        QTest::newRow("own terminal's stale link before a lower free number")
            << QStringList{"com3=ours"} << 0 << 3;
        QTest::newRow("own terminal's stale link, --com 5 drops it")
            << QStringList{"com3=ours"} << 5 << 5;
        // com4 is planted first, so keeping com2 does not follow from creation order. com4 must
        // also go, since claims allows a single link to the terminal.
        QTest::newRow("two stale links to the own terminal, the lower kept")
            << QStringList{"com4=ours", "com2=ours"} << 0 << 2;
        QTest::newRow("dangling link, --com 3") << QStringList{"com3=gone"} << 3 << 3;
        QTest::newRow("live device, --com 3") << QStringList{"com3=live"} << 3 << 0;
        QTest::newRow("live device, no --com") << QStringList{"com1=live"} << 0 << 2;
    }
    void claims() {
        QFETCH(QStringList, links);
        QFETCH(int, asked);
        QFETCH(int, claimed);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const fs::path base = root.path().toStdString();
        const fs::path ports = base / "ports";
        fs::create_directories(ports);
        const std::string ours = (base / "pts-ours").string();
        const std::string live = (base / "pts-live").string();
        // Writing a byte makes the file exist, so links to it resolve; pts-gone is not created,
        // which leaves its links dangling.
        std::ofstream(ours).put('\n');
        std::ofstream(live).put('\n');
        for (const QString& l : links) {
            const QStringList nameAndWhat = l.split(u'=');
            const std::string what = nameAndWhat[1].toStdString();
            const std::string target = what == "ours"   ? ours
                                       : what == "live" ? live
                                                        : (base / "pts-gone").string();
            fs::create_symlink(target, ports / nameAndWhat[0].toStdString());
        }
        const std::optional<int> number = asked == 0 ? std::nullopt : std::optional<int>(asked);
        auto countLinksToUs = [&] {
            int n = 0;
            for (const auto& e : fs::directory_iterator(ports)) {
                std::error_code ec;
                // With an error code, read_symlink returns an empty path for an entry that is no
                // link, which counts 0 instead of throwing.
                n += fs::read_symlink(e.path(), ec) == ours ? 1 : 0;
            }
            return n;
        };
        if (claimed == 0) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, PortLink(ports, ours, number));
            QCOMPARE(fs::read_symlink(ports / ("com" + std::to_string(asked))).string(), live);
            return;
        }
        {
            // The inner block ends the life of link before the last count, which checks the
            // destructor.
            const PortLink link(ports, ours, number);
            QCOMPARE(link.number(), claimed);
            QCOMPARE(fs::read_symlink(link.path()).string(), ours);
            QCOMPARE(countLinksToUs(), 1);
        }
        QCOMPARE(countLinksToUs(), 0);
    }
};

QTEST_GUILESS_MAIN(PortLinkTest)
#include "tst_portlink.moc"
