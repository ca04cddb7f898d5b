// SPDX-License-Identifier: MIT
// A profile applied to a fake module on virtual time: what goes out in which order, the
// follow after the restart, and what counts as verified; the outcome as kt26ctl words it.

#include "cli/applywords.h"
#include "commission/applier.h"
#include "commission/record.h"
#include "testing/fakemodule.h"

#include <QtTest>
#include <map>

using namespace kt26;
using namespace kt26::commission;
using P = Parity;
using kt26::testing::FakeModule;

namespace {

constexpr std::int64_t kLimitUs = 60'000'000;

Profile profileOf(std::initializer_list<std::pair<const char*, const char*>> values) {
    Profile p;
    for (const auto& [name, text] : values) {
        const catalogue::Entry* e = catalogue::Find(name);
        const auto parsed = catalogue::ParseValue(*e, text);
        if (!parsed.value) {
            qFatal("bad test value %s=%s", name, text);
        }
        p.values.push_back({e, *parsed.value});
    }
    std::sort(p.values.begin(), p.values.end(),
              [](const ProfileValue& a, const ProfileValue& b) { return a.entry < b.entry; });
    return p;
}

const Profile kSite = profileOf({{"baud_rate", "19200"},
                                 {"parity", "even"},
                                 {"station_address", "5"},
                                 {"sensor_type", "+4~+20MA"},
                                 {"offset", "-0.5"},
                                 {"upper_limit", "150"}});

// Registers of the 06 requests the module heard, in order.
QList<int> writtenRegisters(const FakeModule& m) {
    QList<int> out;
    for (const QByteArray& r : m.heard) {
        if (r[1] == 0x06) {
            out << (std::uint8_t(r[2]) << 8 | std::uint8_t(r[3]));
        }
    }
    return out;
}

QString message(const ApplyReport& r) {
    return cli::ApplyMessage(r);
}

struct Rig {
    explicit Rig(FakeModule::Line start = {})
        : module(clock, start),
          connection(
              "COM1", [this](const LineSettings& s) { return module.transportAt(s); }, clock) {}

    ApplyReport apply(const Profile& profile, ApplyOptions options = {},
                      std::optional<ModuleSettings> at = {}) {
        Applier applier(connection, profile, options);
        std::optional<ApplyReport> report;
        QObject::connect(&applier, &Applier::finished,
                         [&report](const ApplyReport& r) { report = r; });
        const FakeModule::Line s = module.inUse();
        applier.start(at.value_or(ModuleSettings{s.line, s.station}));
        if (!clock.advanceUntilUs([&] { return report.has_value(); }, kLimitUs)) {
            qFatal("the apply did not finish");
        }
        return *report;
    }

    testing::VirtualClock clock;
    FakeModule module;
    Connection connection;
};

} // namespace

class TestApplier : public QObject {
    Q_OBJECT

private slots:
    void lineSettingsGoLastThenRestartAndFollow();
    void verifyReadsEachWriteBack();
    void nothingDiffersNothingIsWritten();
    void moduleKeepsItsOldSettings();
    void moduleLostAfterRestart();
    void moduleStopsAnsweringHalfway();
    void valueThatDoesNotTakeIsNotVerified();
    void unreachableModuleGetsNothing();
    void resetOutsideItsWindowStopsTheApply();
    void resetInsideItsWindowStartsFromTheFactory();
    void eachValueIsAskedOnceAfterTheRestart();
    void fullApplyStaysNearItsFloors();
    void engineKeepsItsOwnPatience_data();
    void engineKeepsItsOwnPatience();
};

void TestApplier::lineSettingsGoLastThenRestartAndFollow() {
    Rig rig;
    const ApplyReport r = rig.apply(kSite);
    QVERIFY2(r.verified, qPrintable(message(r)));
    QVERIFY(message(r).startsWith("applied and verified"));
    // Everything else first, then rate, parity, the station address last, then the restart.
    QCOMPARE(writtenRegisters(rig.module),
             (QList<int>{0x0007, 0x0004, 0x003C, 0x0003, 0x0009, 0x0001, 0x0025}));
    QVERIFY(r.now.has_value());
    QCOMPARE(SettingsText(*r.now), QString("19200 8E1, station 5"));
    QCOMPARE(rig.module.inUse().station, std::uint8_t(5));
    QCOMPARE(r.written.size(), std::size_t(6));
    QCOMPARE(r.hardwareId, std::optional<std::uint16_t>(0x1234));
    // The values for the record were read at the new settings.
    QCOMPARE(r.finalValues.size(), RecordEntries().size());
    for (const client::ValueResult& v : r.finalValues) {
        QVERIFY2(v.ok(), v.entry->name.data());
    }
    QVERIFY(SameLine(rig.module.opened.back(), LineSettings{19200, P::Even, 1}));
}

void TestApplier::verifyReadsEachWriteBack() {
    Rig plain;
    plain.apply(kSite);
    Rig verified;
    ApplyOptions options;
    options.verify = true;
    QVERIFY(verified.apply(kSite, options).verified);
    // One read more per value written, proven by a second request; the restart's echo is its
    // only check.
    QCOMPARE(verified.module.heard.size(), plain.module.heard.size() + 2 * 6);
}

void TestApplier::nothingDiffersNothingIsWritten() {
    Rig rig({LineSettings{19200, P::Even, 1}, 5});
    rig.module.setReg(0x0007, 0x42);
    rig.module.setReg(0x0004, std::uint16_t(-5));
    rig.module.setReg(0x003C, 1500);
    const ApplyReport r = rig.apply(kSite);
    QVERIFY2(r.verified, qPrintable(message(r)));
    QVERIFY(writtenRegisters(rig.module).isEmpty());
    QVERIFY(!r.sentAnything);
    QCOMPARE(rig.module.opened.size(), 1);
}

void TestApplier::moduleKeepsItsOldSettings() {
    Rig rig;
    rig.module.keepsOldSettings = true;
    const ApplyReport r = rig.apply(kSite);
    QVERIFY(!r.verified);
    QVERIFY(r.now.has_value());
    QCOMPARE(SettingsText(*r.now), QString("9600 8N1, station 1"));
    QVERIFY2(message(r).contains("did not take 19200 8E1, station 5 after its restart; it still "
                                 "answers at 9600 8N1, station 1"),
             qPrintable(message(r)));
    // It was looked for at the new settings for the follow time before the old ones.
    QVERIFY(rig.clock.nowUs() >= ApplyOptions{}.followUs);
}

void TestApplier::moduleLostAfterRestart() {
    Rig rig;
    rig.module.silentAfterRestart = true;
    const ApplyReport r = rig.apply(kSite);
    QVERIFY(!r.verified);
    QVERIFY(!r.now.has_value());
    QVERIFY2(message(r).startsWith("NOT APPLIED: after its restart the module answers neither at "
                                   "19200 8E1, station 5 (new) nor at 9600 8N1, station 1 (old)"),
             qPrintable(message(r)));
    QVERIFY(message(r).contains("written before the restart: sensor_type, offset"));
    QCOMPARE(r.end, ApplyEnd::Lost);
    QCOMPARE(r.outcome(), Outcome::NotApplied);
}

void TestApplier::moduleStopsAnsweringHalfway() {
    Rig rig;
    // The hardware ID and the ten settings read, each proven by a second request, then two
    // writes answered.
    rig.module.answersLeft = 2 * 11 + 2;
    const ApplyReport r = rig.apply(kSite);
    QVERIFY(!r.verified);
    QVERIFY(!r.now.has_value());
    QVERIFY2(message(r).startsWith("NOT APPLIED: upper_limit: no reply"), qPrintable(message(r)));
    QVERIFY(message(r).contains("written: sensor_type, offset"));
    QCOMPARE(r.end, ApplyEnd::NoAnswer);
    QCOMPARE(r.faults.front().kind, ApplyFault::Kind::WriteFailed);
    QCOMPARE(r.faults.front().entry->name, std::string_view("upper_limit"));
    QCOMPARE(r.faults.front().request.failure, client::Failure::NoReply);
    // No restart was sent after the failed write.
    QVERIFY(!writtenRegisters(rig.module).contains(0x0025));
}

void TestApplier::valueThatDoesNotTakeIsNotVerified() {
    Rig rig;
    rig.module.storesInstead = 0;
    const ApplyReport r = rig.apply(profileOf({{"offset", "1.5"}, {"upper_limit", "50"}}));
    QVERIFY(!r.verified);
    QVERIFY2(message(r).contains("offset: read back 0, the profile gives 1.5"),
             qPrintable(message(r)));
    QVERIFY(message(r).contains("upper_limit: read back 0, the profile gives 50"));
    QCOMPARE(r.end, ApplyEnd::Done);
    QCOMPARE(r.outcome(), Outcome::NotVerified);
    QCOMPARE(r.faults.size(), std::size_t(2));
    for (const ApplyFault& f : r.faults) {
        QCOMPARE(f.kind, ApplyFault::Kind::ReadBackDiffers);
        QCOMPARE(f.found, std::uint16_t(0));
    }
}

void TestApplier::unreachableModuleGetsNothing() {
    Rig rig;
    const ApplyReport r = rig.apply(kSite, {}, ModuleSettings{LineSettings{38400}, 1});
    QVERIFY(!r.verified);
    QVERIFY(!r.sentAnything);
    QVERIFY(rig.module.heard.isEmpty());
    QVERIFY2(message(r).contains("could not be read at 38400 8N1, station 1: no reply; nothing was "
                                 "written"),
             qPrintable(message(r)));
}

void TestApplier::resetOutsideItsWindowStopsTheApply() {
    Rig rig({LineSettings{4800, P::Odd, 1}, 9});
    rig.clock.advanceMs(2500);
    Profile p = kSite;
    p.reset = true;
    const ApplyReport r = rig.apply(p);
    QVERIFY(!r.verified);
    QCOMPARE(writtenRegisters(rig.module), QList<int>{0x0109});
    QVERIFY2(message(r).contains("refused the reset of its line settings (exception 03"),
             qPrintable(message(r)));
    QVERIFY(message(r).contains("first 2 s after power-up"));
    QCOMPARE(r.end, ApplyEnd::ResetRefused);
    QCOMPARE(r.stopFault.failure, client::Failure::Exception);
    QCOMPARE(r.stopFault.exceptionCode, std::uint8_t(3));
}

void TestApplier::resetInsideItsWindowStartsFromTheFactory() {
    Rig rig({LineSettings{4800, P::Odd, 1}, 9});
    Profile p = kSite;
    p.reset = true;
    const ApplyReport r = rig.apply(p);
    QVERIFY2(r.verified, qPrintable(message(r)));
    QCOMPARE(writtenRegisters(rig.module).front(), 0x0109);
    QCOMPARE(SettingsText(*r.now), QString("19200 8E1, station 5"));
}

// The look that finds the module after its restart reads its station address (looks go
// again while the module is still restarting), and the read-back takes it from there instead
// of asking again; the hardware ID, its probe, is asked as often as any other value (a read
// proven by a second request counts its two requests).
void TestApplier::eachValueIsAskedOnceAfterTheRestart() {
    Rig rig;
    const ApplyReport r = rig.apply(kSite);
    QVERIFY2(r.verified, qPrintable(message(r)));
    const auto registerOf = [](const QByteArray& b) {
        return std::uint8_t(b[2]) << 8 | std::uint8_t(b[3]);
    };
    const QList<QByteArray>& heard = rig.module.heard;
    qsizetype i = 0;
    while (i < heard.size() && !(heard[i][1] == 0x06 && registerOf(heard[i]) == 0x0025)) {
        ++i;
    }
    QVERIFY2(i < heard.size(), "no restart");
    int looks = 0;
    for (++i; i < heard.size() && registerOf(heard[i]) != 0x0021; ++i) {
        QCOMPARE(registerOf(heard[i]), 0x0001);
        ++looks;
    }
    QVERIFY(looks > 0);
    std::map<int, int> readBack;
    for (; i < heard.size(); ++i) {
        if (heard[i][1] == 0x03) {
            ++readBack[registerOf(heard[i])];
        }
    }
    QVERIFY(readBack[0x0003] > 0); // the rate
    QCOMPARE(readBack[0x0021], readBack[0x0003]);
    QCOMPARE(readBack.count(0x0001), std::size_t(0));
    // The record still has the station address, read at the new settings, in its place.
    QCOMPARE(r.finalValues.size(), RecordEntries().size());
    for (std::size_t k = 0; k < r.finalValues.size(); ++k) {
        QCOMPARE(r.finalValues[k].entry, RecordEntries()[k]);
        QVERIFY(r.finalValues[k].ok());
        if (r.finalValues[k].entry->name == "station_address") {
            QCOMPARE(r.finalValues[k].reading->raw, std::int64_t(5));
        }
    }
}

void TestApplier::fullApplyStaysNearItsFloors() {
    // Every setting differs, rate and station address included; verify on.
    const Profile full = profileOf({{"station_address", "5"},
                                    {"baud_rate", "19200"},
                                    {"stop_bits", "2"},
                                    {"parity", "even"},
                                    {"sensor_type", "K"},
                                    {"offset", "-0.5"},
                                    {"upper_limit", "150"},
                                    {"lower_limit", "-20"},
                                    {"auto_send_interval", "20"},
                                    {"auto_send_protocol", "protocol2"}});
    Rig rig;
    std::int64_t floorUs = 0;
    rig.connection.onEngine = [&](client::Engine& e) {
        const std::int64_t c = e.transport().characterTimeUs();
        const std::int64_t turnaround = rig.module.turnaroundUs;
        QObject::connect(&e, &client::Engine::sent, &e,
                         [&floorUs, c, turnaround](const QByteArray& b) {
                             floorUs += c * b.size() + turnaround;
                         });
        QObject::connect(&e, &client::Engine::replied, &e,
                         [&floorUs, c](const QByteArray& b) { floorUs += c * b.size(); });
    };
    ApplyOptions options;
    options.verify = true;
    const ApplyReport r = rig.apply(full, options);
    QVERIFY2(r.verified, qPrintable(message(r)));
    QCOMPARE(r.written.size(), std::size_t(10));
    const std::int64_t budgetUs = floorUs * 3 / 2 + rig.module.restartUs;
    QVERIFY2(
        rig.clock.nowUs() <= budgetUs,
        qPrintable(QStringLiteral("%1 us, budget %2 us").arg(rig.clock.nowUs()).arg(budgetUs)));
}

void TestApplier::engineKeepsItsOwnPatience_data() {
    QTest::addColumn<bool>("silentAfterRestart");
    QTest::newRow("found after its restart") << false;
    QTest::newRow("lost after its restart") << true;
}

// The looks after the restart wait less than the connection's allowance and are not sent
// again, by settings of their own: every engine the apply used keeps the connection's
// allowance and retries, whether the module was found or lost.
void TestApplier::engineKeepsItsOwnPatience() {
    QFETCH(bool, silentAfterRestart);
    constexpr std::int64_t kAllowanceUs = 500'000;
    Rig rig;
    rig.module.silentAfterRestart = silentAfterRestart;
    rig.connection.setAllowanceUs(kAllowanceUs);
    rig.connection.setRetries(2, 1);
    std::vector<client::Engine*> engines;
    std::int64_t restartUs = -1;
    std::int64_t lastLookUs = -1;
    std::int64_t longestLookUs = 0;
    int looks = 0;
    rig.connection.onEngine = [&](client::Engine& e) {
        engines.push_back(&e);
        QObject::connect(&e, &client::Engine::sent, &e, [&](const QByteArray& b) {
            QCOMPARE(e.allowanceUs(), kAllowanceUs);
            const std::int64_t now = rig.clock.nowUs();
            if (b.size() > 3 && b[1] == 0x06 && b[3] == 0x25) {
                restartUs = now;
            } else if (restartUs >= 0 && b[1] == 0x03 && b[3] == 0x01 && looks >= 0) {
                if (lastLookUs >= 0) {
                    longestLookUs = std::max(longestLookUs, now - lastLookUs);
                }
                lastLookUs = now;
                ++looks;
            }
        });
        QObject::connect(&e, &client::Engine::replied, &e, [&](const QByteArray&) {
            if (lastLookUs >= 0) {
                looks = -1; // found: what follows is the read-back
            }
        });
    };
    const ApplyReport r = rig.apply(kSite);
    QCOMPARE(r.verified, !silentAfterRestart);
    QVERIFY(restartUs >= 0);
    QVERIFY2(lastLookUs > restartUs, "looked for after the restart");
    // Each look gave up well before the connection's allowance, and was not sent again.
    QVERIFY2(longestLookUs < kAllowanceUs,
             qPrintable(QStringLiteral("%1 us between looks").arg(longestLookUs)));
    // The engine still waiting now has the connection's patience: a module that no longer
    // answers is asked three times, each waiting out the connection's allowance.
    QVERIFY(!engines.empty());
    rig.module.answersLeft = 0;
    client::Engine& last = *engines.back();
    QCOMPARE(last.allowanceUs(), kAllowanceUs);
    const auto& e = *catalogue::Find("station_address");
    client::ModuleClient client(last, 1);
    std::optional<client::ValueResult> v;
    const std::int64_t from = rig.clock.nowUs();
    client.read(e, std::nullopt, [&v](const client::ValueResult& x) { v = x; });
    QVERIFY(rig.clock.advanceUntilUs([&] { return v.has_value(); }, kLimitUs));
    QCOMPARE(v->io.failure, client::Failure::NoReply);
    QCOMPARE(v->io.attempts, 3);
    QVERIFY(rig.clock.nowUs() - from >= 3 * kAllowanceUs);
}

QTEST_GUILESS_MAIN(TestApplier)
#include "tst_applier.moc"
