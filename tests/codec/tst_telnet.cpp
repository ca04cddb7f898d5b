// SPDX-License-Identifier: MIT
// The Telnet stream with the COM-PORT-OPTION: byte layouts as RFC 2217 gives them (IAC SB 44,
// command, value, IAC SE; the server's answer is the command plus 100).
#include "codec/frame.h"
#include "codec/telnet.h"

#include <QtTest>

using namespace kt26;
namespace tn = kt26::telnet;

namespace {

tn::Bytes hex(const char* text) {
    return text[0] == '\0' ? tn::Bytes{} : *GetByteArrForHexString(text);
}

QString text(const tn::Bytes& b) {
    return QString::fromStdString(GetHEXString(b));
}

// Feeds `stream` cut at `cut` and returns the data and the commands it carried.
std::pair<tn::Bytes, std::vector<tn::Command>> decodeCut(const tn::Bytes& stream, std::size_t cut) {
    tn::Decoder decoder;
    tn::Bytes data;
    std::vector<tn::Command> commands;
    decoder.feed(std::span(stream).first(cut), data, commands);
    decoder.feed(std::span(stream).subspan(cut), data, commands);
    return {data, commands};
}

} // namespace

class TestTelnet : public QObject {
    Q_OBJECT

private slots:
    void escape_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("stream");
        QTest::newRow("01 03 02 00 FD 79 C5") << "01 03 02 00 FD 79 C5"
                                              << "01 03 02 00 FD 79 C5";
        QTest::newRow("01 06 00 04 FF FB C8 78") << "01 06 00 04 FF FB C8 78"
                                                 << "01 06 00 04 FF FF FB C8 78";
        QTest::newRow("FF FF") << "FF FF"
                               << "FF FF FF FF";
        QTest::newRow("empty") << ""
                               << "";
    }

    void escape() {
        QFETCH(QString, data);
        QFETCH(QString, stream);
        QCOMPARE(text(tn::Escape(hex(qPrintable(data)))), stream);
        // and back, cut at every place
        const tn::Bytes onWire = hex(qPrintable(stream));
        for (std::size_t cut = 0; cut <= onWire.size(); ++cut) {
            const auto [decoded, commands] = decodeCut(onWire, cut);
            QCOMPARE(text(decoded), data);
            QVERIFY(commands.empty());
        }
    }

    void comPortCommands_data() {
        QTest::addColumn<tn::Bytes>("built");
        QTest::addColumn<QString>("stream");
        QTest::newRow("FF FA 2C 01 00 00 25 80 FF F0")
            << tn::SetBaudrate(9600) << "FF FA 2C 01 00 00 25 80 FF F0";
        QTest::newRow("FF FA 2C 01 00 01 C2 00 FF F0")
            << tn::SetBaudrate(115200) << "FF FA 2C 01 00 01 C2 00 FF F0";
        // A value byte 0xFF is doubled inside the subnegotiation too.
        QTest::newRow("FF FA 2C 01 00 00 FF FF FF FF FF F0")
            << tn::SetBaudrate(65535) << "FF FA 2C 01 00 00 FF FF FF FF FF F0";
        QTest::newRow("FF FA 2C 02 08 FF F0") << tn::SetDataSize(8) << "FF FA 2C 02 08 FF F0";
        QTest::newRow("FF FA 2C 03 01 FF F0")
            << tn::SetParity(tn::kParityNone) << "FF FA 2C 03 01 FF F0";
        QTest::newRow("FF FA 2C 03 03 FF F0")
            << tn::SetParity(tn::kParityEven) << "FF FA 2C 03 03 FF F0";
        QTest::newRow("FF FA 2C 04 02 FF F0")
            << tn::SetStopSize(tn::kStopSize2) << "FF FA 2C 04 02 FF F0";
    }

    void comPortCommands() {
        QFETCH(tn::Bytes, built);
        QFETCH(QString, stream);
        QCOMPARE(text(built), stream);
    }

    void serverReplies_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>("command");
        QTest::addColumn<uint>("value");
        QTest::newRow("FF FA 2C 65 00 00 25 80 FF F0")
            << "FF FA 2C 65 00 00 25 80 FF F0" << 1 << 9600u;
        QTest::newRow("FF FA 2C 65 00 00 FF FF FF FF FF F0")
            << "FF FA 2C 65 00 00 FF FF FF FF FF F0" << 1 << 65535u;
        QTest::newRow("FF FA 2C 66 08 FF F0") << "FF FA 2C 66 08 FF F0" << 2 << 8u;
        QTest::newRow("FF FA 2C 67 02 FF F0") << "FF FA 2C 67 02 FF F0" << 3 << 2u;
        QTest::newRow("FF FA 2C 68 02 FF F0") << "FF FA 2C 68 02 FF F0" << 4 << 2u;
    }

    void serverReplies() {
        QFETCH(QString, stream);
        QFETCH(int, command);
        QFETCH(uint, value);
        const tn::Bytes wire = hex(qPrintable(stream));
        for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
            const auto [data, commands] = decodeCut(wire, cut);
            QVERIFY(data.empty());
            QCOMPARE(commands.size(), std::size_t{1});
            const auto reply = tn::ParseComPortReply(commands[0]);
            QVERIFY(reply);
            QCOMPARE(int(reply->command), command);
            QCOMPARE(reply->value, std::uint32_t{value});
        }
    }

    void notOurReplies_data() {
        QTest::addColumn<QString>("stream");
        QTest::newRow("FF FA 18 01 FF F0") << "FF FA 18 01 FF F0"; // terminal type, not ours
        QTest::newRow("FF FA 2C 01 00 00 25 80 FF F0") << "FF FA 2C 01 00 00 25 80 FF F0";
        QTest::newRow("FF FA 2C 65 25 80 FF F0") << "FF FA 2C 65 25 80 FF F0"; // short rate
        QTest::newRow("FF FA 2C 6B 00 FF F0") << "FF FA 2C 6B 00 FF F0";       // modem state
    }

    void notOurReplies() {
        QFETCH(QString, stream);
        const auto [data, commands] = decodeCut(hex(qPrintable(stream)), 0);
        QCOMPARE(commands.size(), std::size_t{1});
        QVERIFY(!tn::ParseComPortReply(commands[0]));
    }

    // Data, an escaped 0xFF, a negotiation, a NOP and a subnegotiation interleaved, cut at
    // every place: the same data and commands come out in order.
    void mixedStreamSplitAnywhere() {
        const tn::Bytes wire = hex("01 03 FF FD 2C 02 FF FF 00 FF F1 FF FA 2C 65 00 00 4B 00 FF "
                                   "F0 FD 79 C5 FF FB 00");
        const std::vector<tn::Command> expected = {
            {tn::Command::Kind::Negotiation, tn::kDo, tn::kComPortOption, {}},
            {tn::Command::Kind::Subnegotiation, tn::kSb, tn::kComPortOption, hex("65 00 00 4B 00")},
            {tn::Command::Kind::Negotiation, tn::kWill, tn::kBinary, {}},
        };
        for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
            const auto [data, commands] = decodeCut(wire, cut);
            QCOMPARE(text(data), QStringLiteral("01 03 02 FF 00 FD 79 C5"));
            QVERIFY(commands == expected);
        }
    }

    void clientAsksForBinaryAndComPort() {
        tn::ClientSession session;
        QCOMPARE(text(session.start()),
                 QStringLiteral("FF FB 00 FF FB 03 FF FB 2C FF FD 00 FF FD 03"));
        QCOMPARE(session.comPort(), tn::ClientSession::ComPortState::Asked);
    }

    // What the server sends after our greeting, what we answer, and what becomes of the
    // COM-PORT-OPTION.
    void negotiation_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("comPort");
        const int accepted = int(tn::ClientSession::ComPortState::Accepted);
        const int refused = int(tn::ClientSession::ComPortState::Refused);
        const int asked = int(tn::ClientSession::ComPortState::Asked);
        // Answers to our own requests need no answer.
        QTest::newRow("FF FD 00 FF FD 03 FF FD 2C FF FB 00 FF FB 03")
            << "FF FD 00 FF FD 03 FF FD 2C FF FB 00 FF FB 03"
            << "" << accepted;
        QTest::newRow("FF FE 2C") << "FF FE 2C"
                                  << "" << refused;
        QTest::newRow("FF FD 2C FF FE 2C") << "FF FD 2C FF FE 2C"
                                           << "FF FC 2C" << refused;
        // Options we do not do are refused once each; asking again for one that is on is not
        // answered, so two peers never loop.
        QTest::newRow("FF FD 18 FF FB 01") << "FF FD 18 FF FB 01"
                                           << "FF FC 18 FF FE 01" << asked;
        QTest::newRow("FF FD 00 FF FD 00 FF FD 00") << "FF FD 00 FF FD 00 FF FD 00"
                                                    << "" << asked;
        // The server turning binary off on its side after it was on is acknowledged.
        QTest::newRow("FF FB 00 FF FC 00") << "FF FB 00 FF FC 00"
                                           << "FF FE 00" << asked;
        // A server WILL COM-PORT-OPTION is not the client's option: refused, ours still asked.
        QTest::newRow("FF FB 2C") << "FF FB 2C"
                                  << "FF FE 2C" << asked;
    }

    void negotiation() {
        QFETCH(QString, server);
        QFETCH(QString, reply);
        QFETCH(int, comPort);
        const tn::Bytes wire = hex(qPrintable(server));
        for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
            tn::ClientSession session;
            session.start();
            tn::Bytes data;
            tn::Bytes answer;
            session.receive(std::span(wire).first(cut), data, answer);
            session.receive(std::span(wire).subspan(cut), data, answer);
            QVERIFY(data.empty());
            QCOMPARE(text(answer), reply);
            QCOMPARE(int(session.comPort()), comPort);
        }
    }

    void confirmedSettingsAreKept() {
        tn::ClientSession session;
        session.start();
        tn::Bytes data;
        tn::Bytes answer;
        session.receive(hex("FF FA 2C 65 00 00 4B 00 FF F0 01 FF FF FF FA 2C 67 03 FF F0"), data,
                        answer);
        QCOMPARE(text(data), QStringLiteral("01 FF"));
        QCOMPARE(session.confirmed(tn::ComPortCommand::SetBaudrate),
                 std::optional<std::uint32_t>(19200));
        QCOMPARE(session.confirmed(tn::ComPortCommand::SetParity), std::optional<std::uint32_t>(3));
        QVERIFY(!session.confirmed(tn::ComPortCommand::SetStopSize));
    }

    // A subnegotiation that never ends keeps at most its limit and the stream goes on once
    // its end comes.
    void overlongSubnegotiationIsCut() {
        tn::Decoder decoder;
        tn::Bytes data;
        std::vector<tn::Command> commands;
        decoder.feed(hex("FF FA 2C"), data, commands);
        const tn::Bytes filler(1000, 0x41);
        decoder.feed(filler, data, commands);
        decoder.feed(hex("FF F0 07"), data, commands);
        QCOMPARE(commands.size(), std::size_t{1});
        QCOMPARE(commands[0].payload.size(), tn::Decoder::kMaxSubnegotiation);
        QCOMPARE(text(data), QStringLiteral("07"));
    }
};

QTEST_GUILESS_MAIN(TestTelnet)
#include "tst_telnet.moc"
