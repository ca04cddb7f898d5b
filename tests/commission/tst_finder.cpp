// SPDX-License-Identifier: MIT
// The search order and the search itself, on virtual time against fake modules.

#include "cli/commissionwords.h"
#include "commission/finder.h"
#include "commission/searchorder.h"
#include "testing/fakemodule.h"

#include <QtTest>

using namespace kt26;
using namespace kt26::commission;
using P = Parity;
using kt26::testing::FakeModule;

// Runs Finder against fake modules on a virtual clock, so a search of many seconds takes no real
// waiting. searchOf() joins a port name, a module and the full list of tries; Finder asks for a
// transport at each try, and the module notes each line opened. A test starts the finder, moves
// the clock until running() is false, and then compares the hits, the faults and the module's
// notes with LineSearchOrder(). The clock and modules are held by reference and must outlive the
// finder, so they are declared first. The declaration below lets LineSettings be a column of test
// data.
Q_DECLARE_METATYPE(kt26::LineSettings)

namespace {

// 120 seconds of virtual time, in microseconds. It bounds each wait, so a search that never ends
// fails its test and does not hang.
constexpr std::int64_t kLimitUs = 120'000'000;

// The returned search keeps a reference to the module, which must stay at its address for as long
// as the finder may open a transport.
PortSearch searchOf(const QString& label, FakeModule& module) {
    return {label, [&module](const LineSettings& s) { return module.transportAt(s); },
            LineTries(LineSearchOrder())};
}

// Gives -1 for a line that is not in the order. The result is signed so that it compares directly
// with the sizes of Qt's lists.
qsizetype indexIn(const std::vector<LineSettings>& order, const LineSettings& s) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (SameLine(order[i], s)) {
            return qsizetype(i);
        }
    }
    return -1;
}

} // namespace

// Each test that searches builds its own clock and modules, so neither time nor opened lines carry
// over from one test to another.
class TestFinder : public QObject {
    Q_OBJECT

private slots:
    void searchRatesAreTheWindowsThatThePortOpens();
    void orderStartsWithTheCommonSettings();
    void orderPutsTheFactorySecond();
    void findsAtEverySetting_data();
    void findsAtEverySetting();
    void worstCaseIsTheLastTry();
    void portsAreSearchedSideBySide();
    void allGoesOnAfterTheFirstAnswer();
    void aPortThatCannotOpenEndsOnlyItsOwnSearch();
    void addressSweepFindsEveryStation();
};

// The module's rates without 43000 and 56000, at which no PC port opens.
void TestFinder::searchRatesAreTheWindowsThatThePortOpens() {
    // The vectors are compared element by element, so the rising order of the rates is checked
    // along with their values.
    const std::vector<qint32> usable{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    QCOMPARE(std::vector<qint32>(kSearchRates.begin(), kSearchRates.end()), usable);
    QVERIFY(!PcCanUse(43000));
    QVERIFY(!PcCanUse(56000));
    QVERIFY(PcCanUse(57600));
}

// The rate changes fastest: places 0 to 9 are the ten rates at 8N1, with 9600 first and 300 last,
// and place 10 starts again at 9600 with 8E1.
void TestFinder::orderStartsWithTheCommonSettings() {
    const auto order = LineSearchOrder();
    QCOMPARE(order.size(), std::size_t(60)); // 10 rates the PC side can use x 3 x 2
    QCOMPARE(LineText(order[0]), QString("9600 8N1"));
    QCOMPARE(LineText(order[1]), QString("19200 8N1"));
    QCOMPARE(LineText(order[9]), QString("300 8N1"));
    QCOMPARE(LineText(order[10]), QString("9600 8E1"));
    QCOMPARE(LineText(order.back()), QString("300 8O2"));
    // Compares each pair once. A repeated line would cost a second miss and make the total of
    // tries wrong.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            QVERIFY2(!SameLine(order[i], order[j]), qPrintable(LineText(order[i])));
        }
    }
}

void TestFinder::orderPutsTheFactorySecond() {
    const auto order = LineSearchOrder(LineSettings{2400, P::Even, 2});
    QCOMPARE(LineText(order[0]), QString("9600 8N1"));
    QCOMPARE(LineText(order[1]), QString("2400 8E2"));
    // The factory line is moved forward, not added: 2400 8E2 is one of the 60 already and must not
    // be tried twice.
    QCOMPARE(order.size(), std::size_t(60));
}

// The first row is the first try of the order, so its search opens one line and reports progress
// once. The stations include 1 and 247, the two ends of the range that the address sweep covers.
void TestFinder::findsAtEverySetting_data() {
    QTest::addColumn<LineSettings>("line");
    QTest::addColumn<int>("station");
    QTest::newRow("9600 8N1 at 1") << LineSettings{9600, P::None, 1} << 1;
    QTest::newRow("115200 8N1 at 247") << LineSettings{115200, P::None, 1} << 247;
    QTest::newRow("19200 8E1 at 5") << LineSettings{19200, P::Even, 1} << 5;
    QTest::newRow("1200 8O2 at 33") << LineSettings{1200, P::Odd, 2} << 33;
    QTest::newRow("57600 8N2 at 2") << LineSettings{57600, P::None, 2} << 2;
}

void TestFinder::findsAtEverySetting() {
    QFETCH(LineSettings, line);
    QFETCH(int, station);
    testing::VirtualClock clock;
    FakeModule module(clock, {line, std::uint8_t(station)}, 0xBEEF);
    Finder finder({searchOf("COM1", module)}, clock, {});
    QList<FindProgress> progress;
    // Connected before start(), so that a report made while starting is not missed.
    connect(&finder, &Finder::progress, [&](const FindProgress& p) { progress << p; });
    finder.start();
    QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));

    const auto hits = finder.hits();
    QCOMPARE(hits.size(), std::size_t(1));
    QVERIFY(SameLine(hits[0].settings.line, line));
    QCOMPARE(int(hits[0].settings.station), station);
    QCOMPARE(hits[0].hardwareId, std::optional<std::uint16_t>(0xBEEF));
    // What the module says of its own settings must agree with the line and station at which it
    // answered. The presence check comes first because the value is then dereferenced.
    QVERIFY(hits[0].stored && SameSettings(*hits[0].stored, hits[0].settings));
    // Tried in order up to the hit, each once.
    const auto order = LineSearchOrder();
    const qsizetype at = indexIn(order, line);
    // A hit at place 0 means one line opened, a hit at place 10 eleven. More would mean that the
    // search went on after the answer.
    QCOMPARE(module.opened.size(), at + 1);
    for (qsizetype i = 0; i <= at; ++i) {
        QVERIFY(SameLine(module.opened[i], order[std::size_t(i)]));
    }
    QCOMPARE(progress.size(), at + 1);
    QCOMPARE(progress.front().total, 60);
    // One report belongs to each try, and its done counts the tries before it. The time left must
    // fall strictly, even from one slow line to the next.
    for (qsizetype i = 1; i < progress.size(); ++i) {
        QCOMPARE(progress[i].done, int(i));
        QVERIFY(progress[i].leftUs < progress[i - 1].leftUs);
    }
}

// 300 8O2 is the last of the 60 tries and has the slowest characters, so this search is the
// longest that one port can need when a module answers.
void TestFinder::worstCaseIsTheLastTry() {
    testing::VirtualClock clock;
    const LineSettings last{300, P::Odd, 2};
    FakeModule module(clock, {last, 1});
    Finder finder({searchOf("COM1", module)}, clock, {});
    // -1 marks that no report has come yet; later reports leave the first estimate alone.
    std::int64_t firstLeftUs = -1;
    connect(&finder, &Finder::progress, [&](const FindProgress& p) {
        if (firstLeftUs < 0) {
            firstLeftUs = p.leftUs;
        }
    });
    finder.start();
    QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));
    QCOMPARE(finder.hits().size(), std::size_t(1));
    QCOMPARE(module.opened.size(), 60);
    // The estimate before the first try is the cost of missing all 60.
    std::int64_t missesUs = 0;
    // All 60 lines count as misses here, the last one too, since the finder cannot know before the
    // first try that a module will answer there.
    for (const LineSettings& s : LineSearchOrder()) {
        missesUs += MissCostUs(s, FindOptions::kDefaultAllowanceUs);
    }
    QCOMPARE(firstLeftUs, missesUs);
    // The stated worst case holds: the 59 misses, the hit and its four reads, each proven.
    QVERIFY2(clock.nowUs() <= WorstCaseUs(LineSearchOrder(), FindOptions::kDefaultAllowanceUs),
             qPrintable(QString::number(clock.nowUs())));
    // Each miss waits at least the request's and the reply's wire time and the allowance.
    std::int64_t leastUs = 0;
    for (const LineSettings& s : LineSearchOrder()) {
        if (!SameLine(s, last)) {
            // 15 characters cross the wire, 8 of request and 7 of reply. At 300 8N1 a character is
            // 10 bits, so that alone is 150 bits or half a second, before the allowance is added.
            // The line that answers is left out, as it is no miss.
            leastUs += WireUs(s, 8 + 7) + FindOptions::kDefaultAllowanceUs;
        }
    }
    QVERIFY(clock.nowUs() > leastUs);
}

void TestFinder::portsAreSearchedSideBySide() {
    testing::VirtualClock clock;
    // Four ports whose modules sit last in the order; only COM4's answers.
    std::vector<std::unique_ptr<FakeModule>> modules;
    std::vector<PortSearch> ports;
    for (int i = 0; i < 4; ++i) {
        // Held by pointer because searchOf() keeps a reference: the vector may move its elements
        // as it grows, but the modules stay where they are.
        modules.push_back(
            std::make_unique<FakeModule>(clock, FakeModule::Line{LineSettings{300, P::Odd, 2}, 1}));
        if (i < 3) {
            // No answers left means that the module stays silent even at its own line, so this
            // port has to go through all its tries.
            modules.back()->answersLeft = 0;
        }
        ports.push_back(searchOf(QStringLiteral("COM%1").arg(i + 1), *modules.back()));
    }
    Finder finder(std::move(ports), clock, {});
    finder.start();
    QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));
    const std::int64_t together = clock.nowUs();

    // A clock of its own, so that the time of the single search is not added to that of the four.
    testing::VirtualClock alone;
    FakeModule one(alone, {LineSettings{300, P::Odd, 2}, 1});
    Finder single({searchOf("COM1", one)}, alone, {});
    single.start();
    QVERIFY(alone.advanceUntilUs([&] { return !single.running(); }, kLimitUs));
    QCOMPARE(finder.hits().size(), std::size_t(1));
    QCOMPARE(finder.hits()[0].port, QString("COM4"));
    QCOMPARE(single.hits().size(), std::size_t(1));
    // Side by side: the four together take what the slowest takes, not four times it.
    QVERIFY2(
        together <= alone.nowUs() * 12 / 10,
        qPrintable(QStringLiteral("%1 us together, %2 us alone").arg(together).arg(alone.nowUs())));
}

void TestFinder::allGoesOnAfterTheFirstAnswer() {
    testing::VirtualClock clock;
    FakeModule early(clock, {LineSettings{9600, P::None, 1}, 3});
    FakeModule late(clock, {LineSettings{4800, P::Even, 1}, 9});
    for (const bool all : {false, true}) {
        // Both rounds use the same modules, so the notes of the first round must go before the
        // second is counted.
        early.opened.clear();
        late.opened.clear();
        FindOptions options;
        options.all = all;
        Finder finder({searchOf("COM1", early), searchOf("COM2", late)}, clock, options);
        finder.start();
        QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));
        const auto hits = finder.hits();
        if (!all) {
            // The first answer, at the first try on COM1, stops COM2's search too.
            QCOMPARE(hits.size(), std::size_t(1));
            QCOMPARE(hits[0].port, QString("COM1"));
            // Both ports begin together, so COM2 has opened its first line by the time COM1
            // answers, and opens no other.
            QCOMPARE(late.opened.size(), 1);
        } else {
            QCOMPARE(hits.size(), std::size_t(2));
            // With all set, a port goes through its whole order even after its own module has
            // answered.
            QCOMPARE(early.opened.size(), 60);
            QCOMPARE(late.opened.size(), 60);
            // Hits come in the order they are found: 9600 8N1 is the very first try, 4800 8E1 a
            // later one.
            QCOMPARE(int(hits[1].settings.station), 9);
            QVERIFY(SameLine(hits[1].settings.line, LineSettings{4800, P::Even, 1}));
        }
    }
}

void TestFinder::aPortThatCannotOpenEndsOnlyItsOwnSearch() {
    testing::VirtualClock clock;
    FakeModule module(clock, {LineSettings{19200, P::None, 1}, 1});
    PortSearch missing{
        "COM9",
        [&clock](const LineSettings&) {
            // The leading colons name the global testing namespace, not kt26::testing, where
            // FakeModule lives. The transport itself is made; the failure comes when it is opened.
            auto t = std::make_unique<::testing::FakeTransport>(clock);
            t->openResult = client::Transport::OpenResult::Failed;
            t->openError = {PortError::Kind::NoSuchDevice, "COM9", {}, "no such device"};
            return std::unique_ptr<client::Transport>(std::move(t));
        },
        LineTries(LineSearchOrder())};
    // COM1 answers at its second try, 19200 8N1, and that ends the search. The fault of COM9 comes
    // at its first try, so it is recorded by then.
    Finder finder({std::move(missing), searchOf("COM1", module)}, clock, {});
    finder.start();
    QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));
    QCOMPARE(finder.portFaults().size(), std::size_t(1));
    QCOMPARE(cli::FindFaultText(finder.portFaults()[0]), QString("COM9: no such device"));
    QCOMPARE(finder.hits().size(), std::size_t(1));
    QCOMPARE(finder.hits()[0].port, QString("COM1"));
}

void TestFinder::addressSweepFindsEveryStation() {
    testing::VirtualClock clock;
    FakeModule module(clock, {LineSettings{9600, P::None, 1}, 17});
    FindOptions options;
    // Without this the sweep would end at station 17 and the remaining addresses would not be
    // asked.
    options.all = true;
    PortSearch sweep{"COM1", [&module](const LineSettings& s) { return module.transportAt(s); },
                     AddressTries(LineSettings{}, 1, 247)};
    Finder finder({std::move(sweep)}, clock, options);
    finder.start();
    QVERIFY(clock.advanceUntilUs([&] { return !finder.running(); }, kLimitUs));
    QCOMPARE(finder.hits().size(), std::size_t(1));
    QCOMPARE(int(finder.hits()[0].settings.station), 17);
    // Every station asked once, none at station 0; the hit and its four reads each again to
    // prove their answers.
    QCOMPARE(module.heard.size(), 2 * (1 + 4));
    // One transport is opened for each address, although the line stays the same throughout.
    QCOMPARE(module.opened.size(), 247);
}

// A core application is enough, since nothing here draws, and the tests run without a display.
QTEST_GUILESS_MAIN(TestFinder)
#include "tst_finder.moc"
