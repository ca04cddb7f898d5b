// SPDX-License-Identifier: MIT
// The monitor's text store against a plain QString doing the same edits: positions, lines,
// ranges and the widest line, across chunk boundaries, with Chinese and characters beyond the
// basic plane.

#include "ui/widgets/monitortext.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace kt26;

namespace {

// One pixel a UTF-16 unit: easy to check by hand.
int unitWidth(QStringView line) {
    // A character beyond the basic plane counts 2 here, so the store's widest() must equal the
    // longest line's size() as widestOf() finds it.
    return int(line.size());
}

// Scans the whole text afresh on each call, so it can't carry over a stale maximum after a
// deletion. An empty text splits into one empty line and gives 0.
int widestOf(const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) {
        widest = std::max(widest, int(line.size()));
    }
    return widest;
}

// Everything the store answers, checked against the reference text.
void compareWith(const MonitorText& store, const QString& reference) {
    // A failing QCOMPARE returns from this helper only; the calling test goes on, though it is
    // already marked as failed.
    QCOMPARE(store.length(), reference.size());
    QCOMPARE(store.toString(), reference);
    const QStringList lines = reference.split('\n');
    QCOMPARE(store.lineCount(), int(lines.size()));
    // Start of line l in the reference, summed from the lines before it: for "abc\n" the starts
    // are 0 and 4, the second line being empty.
    qsizetype start = 0;
    for (int l = 0; l < int(lines.size()); ++l) {
        QCOMPARE(store.lineStart(l), start);
        QCOMPARE(store.lineLength(l), lines[l].size());
        QCOMPARE(store.lineText(l), lines[l]);
        QCOMPARE(store.lineOf(start), l);
        QCOMPARE(store.lineOf(start + lines[l].size()), l); // its break
        start += lines[l].size() + 1;
    }
    // Holds only when the store measures with unitWidth; empty() can leave the function unset
    // because its one line has no characters.
    QCOMPARE(store.widest(), widestOf(reference));
}

const QString kHex = QStringLiteral("01 03 00 0A 00 01 A4 08");

} // namespace

// Each test makes its own store and, in most, a QString given the same edits; the two must agree
// in every answer.
class MonitorTextTest : public QObject {
    Q_OBJECT

private slots:
    void empty() {
        MonitorText store;
        compareWith(store, QString());
        QCOMPARE(store.lineOf(-5), 0);
        QCOMPARE(store.lineOf(5), 0);
    }

    void assign_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QStringLiteral("abc");
        QTest::newRow("ends with a break") << QStringLiteral("abc\n");
        // Three breaks make four empty lines.
        QTest::newRow("only breaks") << QStringLiteral("\n\n\n");
        QTest::newRow("Chinese") << QStringLiteral("发送: \n01 03\n接收: \n");
        // Each emoji is 2 units in a QString but 4 bytes in UTF-8, so a store that mixed up the
        // two counts would misplace the break, which is at unit 4.
        QTest::newRow("beyond the basic plane") << QStringLiteral("a\U0001F600b\n\U0001F600");
        QTest::newRow("Latin-1") << QStringLiteral("température 25.3 °C\nµs");
        // 5000 lines: several chunks.
        QTest::newRow("5000 lines") << QStringList(5000, kHex).join('\n');
        QTest::newRow("one line of 100,000") << QString(100000, QLatin1Char('A'));
    }
    void assign() {
        QFETCH(QString, text);
        MonitorText store;
        store.setWidthFunction(unitWidth);
        store.assign(text);
        compareWith(store, text);
    }

    // A lone surrogate has no UTF-8 form: it is kept as U+FFFD, so positions still count.
    void loneSurrogate() {
        MonitorText store;
        const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        store.assign(text);
        QCOMPARE(store.toString(), QStringLiteral("a\uFFFDb"));
        // from equals to, so nothing is removed: one bad unit goes in as one U+FFFD and the length
        // grows from 3 to 4.
        store.replace(1, 1, QString(QChar(0xDC00)));
        QCOMPARE(store.toString(), QStringLiteral("a\uFFFD\uFFFDb"));
    }

    // The log's road: a line and a break at the end, 20,000 times, crossing many chunks.
    void appendAtTheEnd() {
        MonitorText store;
        store.setWidthFunction(unitWidth);
        QString reference = QStringLiteral(" ");
        store.assign(reference);
        for (int i = 0; i < 20000; ++i) {
            const QString line = i % 2 ? kHex : QStringLiteral("发送: ");
            // Both ends are the current length, which makes the replacement a pure append.
            store.replace(store.length(), store.length(), line + '\n');
            reference += line + '\n';
        }
        compareWith(store, reference);
        // text() takes an end position, mid() a count: 3 to 12 is 9 units, running over the first
        // break into the hex line.
        QCOMPARE(store.text(3, 12), reference.mid(3, 9));
        // Memory: the text's UTF-8 and 8 bytes a line, with a little slack.
        const double utf8 = double(reference.toUtf8().size());
        const double held = double(store.bytesHeld());
        // The UTF-8 is 330,001 bytes and the 20,001 lines add 160,008, so the limit is about
        // 563,500. Holding the text as UTF-16 would take 580,002 bytes and fail.
        QVERIFY2(held < (utf8 + 8.0 * store.lineCount()) * 1.15, qPrintable(QString::number(held)));
    }

    void edits_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("inserted");
        // The text is 3000 lines "line 0000" ... (10 units each with the break).
        QTest::newRow("type in a line") << 15 << 15 << "x";
        QTest::newRow("break a line") << 15 << 15 << "\n";
        QTest::newRow("join two lines") << 19 << 20 << "";
        QTest::newRow("delete across chunks") << 5 << 25005 << "";
        QTest::newRow("replace across chunks") << 5 << 25005 << "a\nb\nc";
        QTest::newRow("paste 10,000 lines in the middle")
            << 15003 << 15003 << QStringList(10000, QStringLiteral("01 03 A4")).join('\n');
        // 29999 is the whole length: 3000 lines of 10 units, less the break the last one lacks.
        QTest::newRow("delete all") << 0 << 29999 << "";
        QTest::newRow("replace all") << 0 << 29999 << "one";
        QTest::newRow("insert at the start") << 0 << 0 << "a\nb\n";
        QTest::newRow("a long line in the middle") << 15003 << 15003 << QString(50000, 'W');
        QTest::newRow("Chinese at the end") << 29999 << 29999 << "\n温度\n值";
    }
    void edits() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, inserted);
        QStringList lines;
        for (int i = 0; i < 3000; ++i) {
            lines << QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0'));
        }
        QString reference = lines.join('\n');
        MonitorText store;
        store.setWidthFunction(unitWidth);
        store.assign(reference);
        store.replace(from, to, inserted);
        // QString::replace() takes a count where the store takes an end position.
        reference.replace(from, to - from, inserted);
        compareWith(store, reference);
    }

    // The widest line shrinks and goes: the width follows, also across chunks.
    void widest() {
        MonitorText store;
        store.setWidthFunction(unitWidth);
        QString reference = QStringList(4000, QStringLiteral("ab")).join('\n');
        store.assign(reference);
        QCOMPARE(store.widest(), 2);
        const qsizetype at = store.lineStart(3000);
        store.replace(at, at, QString(40, 'x'));
        QCOMPARE(store.widest(), 42);
        // Leaves 10 of the 40 inserted units before "ab", hence 12.
        store.replace(at, at + 30, {});
        QCOMPARE(store.widest(), 12);
        // Empties the line but keeps its break. The maximum must now be found among the other
        // lines, all 2 wide.
        store.replace(at, at + 12, {});
        QCOMPARE(store.widest(), 2);
        store.replace(0, store.length(), {});
        QCOMPARE(store.widest(), 0);
    }

    // Random edits, the reference doing the same; every answer checked after each.
    void randomEdits() {
        // A fixed seed, so a failing round comes back on every run.
        QRandomGenerator random(26);
        const QStringList pieces{QStringLiteral("a"),
                                 QStringLiteral("\n"),
                                 QStringLiteral("发送: \n"),
                                 kHex + '\n',
                                 QStringLiteral("\U0001F600"),
                                 QString(300, 'z'),
                                 QStringList(900, kHex).join('\n')};
        MonitorText store;
        store.setWidthFunction(unitWidth);
        QString reference = QStringList(1500, kHex).join('\n');
        store.assign(reference);
        for (int round = 0; round < 300; ++round) {
            // bounded() excludes its limit; the + 1 lets an edit start at the very end.
            const auto from = qsizetype(random.bounded(int(reference.size()) + 1));
            // Every tenth round may remove up to 29,999 units, most of the starting 35,999; the
            // others stay within 39.
            const auto span = qsizetype(random.bounded(round % 10 == 0 ? 30000 : 40));
            const qsizetype to = std::min(reference.size(), from + span);
            // Never split a surrogate pair: the store keeps pairs whole like the editor does.
            if ((from > 0 && from < reference.size() && reference[from].isLowSurrogate()) ||
                (to > 0 && to < reference.size() && reference[to].isLowSurrogate())) {
                // Half a pair would become U+FFFD in the store but stay a surrogate in the
                // QString, and the two would differ from then on.
                continue;
            }
            const QString inserted =
                random.bounded(3) == 0 ? QString() : pieces[random.bounded(int(pieces.size()))];
            store.replace(from, to, inserted);
            reference.replace(from, to - from, inserted);
            QCOMPARE(store.length(), reference.size());
            QCOMPARE(store.widest(), widestOf(reference));
            const auto probe = qsizetype(random.bounded(int(reference.size()) + 1));
            // The line of a position is the number of breaks before it.
            QCOMPARE(store.lineOf(probe), int(reference.left(probe).count('\n')));
            const qsizetype end = std::min(reference.size(), probe + 500);
            QCOMPARE(store.text(probe, end), reference.mid(probe, end - probe));
        }
        // The rounds check the length, the widest line and one probe; the line starts, lengths and
        // texts are compared here, once.
        compareWith(store, reference);
    }
};

// No widget or font is needed, as the widths come from unitWidth, so a core application is enough.
QTEST_GUILESS_MAIN(MonitorTextTest)
#include "tst_monitortext.moc"
