// SPDX-License-Identifier: MIT
// The echo of a two-wire line taken off the front of what comes back. Frames as kt26sim
// answers them: the read of 0x000A (25.3 degrees), the write of offset 0.5 and its reply,
// which is the request itself, and exception 02.
#include "codec/echofilter.h"
#include "codec/frame.h"

#include <QtTest>

using namespace kt26;

namespace {

constexpr const char* kRead = "01 03 00 0A 00 01 A4 08";
constexpr const char* kReadReply = "01 03 02 00 FD 79 C5";
constexpr const char* kWrite = "01 06 00 04 00 05 08 08";
constexpr const char* kException = "01 83 02 C0 F1";

// Blank text has to return early: the parser gives nothing for it, and dereferencing that empty
// result would be undefined. Simplifying first also turns runs of spaces into one, since a double
// space makes the parser refuse the text.
ByteFrame hex(const QString& text) {
    if (text.simplified().isEmpty()) {
        return {};
    }
    return *GetByteArrForHexString(text.simplified().toStdString());
}

QString text(const ByteFrame& b) {
    return QString::fromStdString(GetHEXString(b));
}

QString join(std::initializer_list<const char*> parts) {
    QStringList out;
    for (const char* p : parts) {
        out << QString::fromLatin1(p);
    }
    return out.join(' ');
}

// The filter's finding has three states, so the optional is tested before its value: empty means
// it cannot tell yet, which is different from a found "none".
QString finding(const EchoFilter& f) {
    const auto e = f.echoes();
    return !e ? QStringLiteral("unknown") : *e ? QStringLiteral("echoes") : QStringLiteral("none");
}

} // namespace

// Each row of the table is a small script run against a filter of its own. Written and received
// frames go in, and what the filter lets through gathers in a buffer until an "=" step compares
// and empties it. The rows thus check which bytes pass, when they pass, and what the filter has
// concluded by the end.
class TestEchoFilter : public QObject {
    Q_OBJECT

private slots:
    void modeNames() {
        for (const EchoMode m : {EchoMode::Off, EchoMode::On, EchoMode::Auto}) {
            QCOMPARE(EchoModeByName(EchoModeName(m)), std::optional(m));
        }
        // Names match by exact case, and an unknown one gives an empty optional instead of falling
        // back to some mode.
        QCOMPARE(EchoModeByName("ON"), std::nullopt);
        QCOMPARE(EchoModeByName(""), std::nullopt);
    }

    // Steps: "> frame" written, "< bytes" arrived (what the filter passes on is collected),
    // "= bytes" what has been passed on since the last "=", "reset" a new connection, "held n"
    // how many bytes the filter holds back.
    void frames_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("found"); // what echoes() says at the end

        const QString read = QString("> ") + kRead;
        const QString write = QString("> ") + kWrite;
        // With the mode off all 15 bytes pass, echo included, and the finding is "none" whatever
        // arrives.
        QTest::newRow("off keeps the echo")
            << "off"
            << QStringList{read, "< " + join({kRead, kReadReply}), "= " + join({kRead, kReadReply})}
            << "none";
        QTest::newRow("on: read, echo and reply at once")
            << "on"
            << QStringList{read, "< " + join({kRead, kReadReply}), QString("= ") + kReadReply}
            << "echoes";
        // The first three bytes match the front of the eight-byte request, so they are held. The
        // next chunk brings the missing five, which complete the echo and are dropped, and the 01
        // 03 behind them passes at once without waiting for the rest of the reply.
        QTest::newRow("on: read, echo in pieces across the reply")
            << "on" << QStringList{read,
                                   "< 01 03 00",
                                   "held 3",
                                   "= ",
                                   "< 0A 00 01 A4 08 01 03",
                                   "held 0",
                                   "= 01 03",
                                   "< 02 00 FD 79 C5",
                                   "= 02 00 FD 79 C5"}
            << "echoes";
        // 01 03 could begin the echo, but the next byte is 02 where the request has 00. The two
        // held bytes must then go out ahead of the five new ones, or the reply would lose its
        // front. In this mode the finding stays "echoes" even so.
        QTest::newRow("on: read, no echo: what was held is the reply's")
            << "on" << QStringList{read,
                                   "< 01 03",
                                   "held 2",
                                   "= ",
                                   "< 02 00 FD 79 C5",
                                   "held 0",
                                   QString("= ") + kReadReply}
            << "echoes";
        // Echo and reply are the same eight bytes, so only the first copy may go: 16 bytes in, 8
        // out.
        QTest::newRow("on: write, echo and reply")
            << "on" << QStringList{write, "< " + join({kWrite, kWrite}), QString("= ") + kWrite}
            << "echoes";
        QTest::newRow("on: write, echo, module silent")
            << "on" << QStringList{write, QString("< ") + kWrite, "= "} << "echoes";
        // The second write must not release the copy dropped after the first. Its own 01 06 is
        // again the start of an echo and is held.
        QTest::newRow("on: a lone copy of a write is its echo")
            << "on" << QStringList{write, QString("< ") + kWrite, "= ", write, "< 01 06", "= "}
            << "echoes";
        QTest::newRow("on: exception after the echo")
            << "on"
            << QStringList{read, "< " + join({kRead, kException}), QString("= ") + kException}
            << "echoes";
        // With no bytes sent there is nothing to match, so the reply passes whole.
        QTest::newRow("on: an empty write awaits no echo")
            << "on" << QStringList{">", QString("< ") + kReadReply, QString("= ") + kReadReply}
            << "echoes";
        QTest::newRow("on: bytes while nothing was sent pass")
            << "on" << QStringList{QString("< ") + kReadReply, QString("= ") + kReadReply}
            << "echoes";
        // A read settles the question because its reply differs from the request by the third
        // byte, 02 against 00. Once echoes are found, the lone copy after the write is dropped as
        // one.
        QTest::newRow("auto: first read echoes, kept for the write")
            << "auto"
            << QStringList{read,  "< " + join({kRead, kReadReply}), QString("= ") + kReadReply,
                           write, QString("< ") + kWrite,           "= "}
            << "echoes";
        // The same lone copy of the write as in the row above, but here it passes, because the
        // read before it showed a line without echo.
        QTest::newRow("auto: first read without echo, the write's reply passes")
            << "auto" << QStringList{read,  QString("< ") + kReadReply, QString("= ") + kReadReply,
                                     write, QString("< ") + kWrite,     QString("= ") + kWrite}
            << "none";
        QTest::newRow("auto: exception to the first read, no echo")
            << "auto" << QStringList{read, QString("< ") + kException, QString("= ") + kException}
            << "none";
        QTest::newRow("auto: a write first, two copies")
            << "auto" << QStringList{write, "< " + join({kWrite, kWrite}), QString("= ") + kWrite}
            << "echoes";
        // One copy may be the echo or the module's reply, and the bytes cannot tell which. It is
        // kept back and the finding stays open; the second copy in the row above is what decides
        // it.
        QTest::newRow("auto: a write first, one copy is not an answer")
            << "auto" << QStringList{write, QString("< ") + kWrite, "= "} << "unknown";
        // The reset drops the finding along with the connection: the first read finds echoes, the
        // second finds none, and its reply passes untouched.
        QTest::newRow("auto: a new connection finds again")
            << "auto" << QStringList{read,
                                     "< " + join({kRead, kReadReply}),
                                     QString("= ") + kReadReply,
                                     "reset",
                                     read,
                                     QString("< ") + kReadReply,
                                     QString("= ") + kReadReply}
            << "none";
        // A single 01 fits both the echo and a reply, so it is held and proves nothing.
        QTest::newRow("auto: nothing came back, still unknown")
            << "auto" << QStringList{read, "= ", read, "< 01", "= "} << "unknown";
    }

    void frames() {
        QFETCH(QString, mode);
        QFETCH(QStringList, steps);
        QFETCH(QString, found);
        EchoFilter filter(*EchoModeByName(mode.toStdString()));
        ByteFrame passed;
        for (const QString& step : steps) {
            // Dropping the one-character mark leaves the hex text. For "= " that is an empty
            // string, which equals the text of an empty buffer and so asserts that nothing passed.
            const QString bytes = step.mid(1).trimmed();
            if (step == "reset") {
                filter.reset();
            } else if (step.startsWith("held ")) {
                QCOMPARE(filter.held(), step.mid(5).toULong());
            } else if (step.startsWith('>')) {
                filter.sent(hex(bytes));
            } else if (step.startsWith('<')) {
                // What comes out need not be as long as what went in: the filter may hold bytes
                // back or hand over earlier ones, so the output is gathered across chunks.
                const ByteFrame out = filter.received(hex(bytes));
                passed.insert(passed.end(), out.begin(), out.end());
            } else {
                QCOMPARE(text(passed), bytes);
                // Emptied so that the next "=" covers only bytes passed after this one.
                passed.clear();
            }
        }
        QCOMPARE(finding(filter), found);
    }
};

QTEST_GUILESS_MAIN(TestEchoFilter)
#include "tst_echofilter.moc"
