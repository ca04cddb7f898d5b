// SPDX-License-Identifier: MIT
// docs/architecture.md's table of the window's names, checked against the tables the window
// runs on: the layout (captions and frames), the request table (function, register, reply
// kind) and the decoder (the field a reply kind writes). On a mismatch the table the code
// gives is written to names-table.md in the working folder, ready to paste.

#include "protocol/replydecoding.h"
#include "protocol/requesttable.h"
#include "ui/main/layout.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace kt26;

namespace {

const QString kBegin = QStringLiteral("<!-- names-table:begin -->");
const QString kEnd = QStringLiteral("<!-- names-table:end -->");

const ControlRow* layoutRow(std::string_view name) {
    for (const ControlRow& row : LayoutTable()) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

QString code(std::string_view name) {
    return name.empty()
               ? QStringLiteral("—")
               : QLatin1Char('`') + QString::fromLatin1(name.data(), qsizetype(name.size())) +
                     QLatin1Char('`');
}

// The field a button's reply fills, or for a write the field or list its value comes from.
QString fieldOf(const RequestRow& request) {
    if (request.pendingReply != ReplyKind::None) {
        const std::string_view shown = ShownIn(request.pendingReply);
        return shown.empty() ? QStringLiteral("message \"复位成功\"") : code(shown);
    }
    return request.source.empty() ? QStringLiteral("—") : code(request.source);
}

QStringList tableFromCode() {
    QStringList lines{
        QStringLiteral("| Control | Caption | Frame | Function | Register | Reply kind | Field |"),
        QStringLiteral("|---|---|---|---|---|---|---|"),
    };
    for (const RequestRow& request : RequestTable()) {
        const ControlRow* button = layoutRow(request.button);
        const ControlRow* frame = button ? layoutRow(button->parent) : nullptr;
        lines << QStringLiteral("| %1 | %2 | %3 | %4 | 0x%5 | %6 | %7 |")
                     .arg(code(request.button),
                          button ? QString::fromUtf8(button->text) : QStringLiteral("?"),
                          frame ? QString::fromUtf8(frame->text) : QStringLiteral("—"),
                          QStringLiteral("%1").arg(request.function, 2, 16, QLatin1Char('0')),
                          QStringLiteral("%1").arg(request.reg, 4, 16, QLatin1Char('0')).toUpper(),
                          QString::number(NumberOf(request.pendingReply)), fieldOf(request));
    }
    return lines;
}

QStringList tableInDoc(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype begin = text.indexOf(kBegin);
    const qsizetype end = text.indexOf(kEnd);
    if (begin < 0 || end < begin) {
        return {};
    }
    const QString table = text.mid(begin + kBegin.size(), end - begin - kBegin.size());
    return table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestNamesTable : public QObject {
    Q_OBJECT

private slots:
    void docMatchesTheCode() {
        const QString doc = QStringLiteral(KT26_SOURCE_DIR "/docs/architecture.md");
        const QStringList inDoc = tableInDoc(doc);
        const QStringList fromCode = tableFromCode();
        if (inDoc != fromCode) {
            QFile out(QStringLiteral("names-table.md"));
            if (out.open(QIODevice::WriteOnly | QIODevice::Text)) {
                out.write((kBegin + '\n' + fromCode.join('\n') + '\n' + kEnd + '\n').toUtf8());
            }
        }
        QVERIFY2(!inDoc.isEmpty(), qPrintable(doc + QStringLiteral(" has no names table")));
        QCOMPARE(inDoc.size(), fromCode.size());
        for (qsizetype i = 0; i < inDoc.size(); ++i) {
            QCOMPARE(inDoc[i], fromCode[i]);
        }
    }

    // Spot checks against the module's documented map, so that the table above cannot agree
    // with code that is wrong in the same way.
    void knownRows_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("Command8") << "| `Command8` | 读取 | 实时温度 | 03 | 0x000A | 2 | `TC` |";
        QTest::newRow("Command26")
            << "| `Command26` | 读取 | 自动发送时间间隔（0.1S） | 03 | 0x000B | 7 | `SNEDTIME` |";
        QTest::newRow("Command20")
            << "| `Command20` | 读取 | 站地址设置 | 03 | 0x0001 | 9 | `fhGPRSaddr` |";
        QTest::newRow("Command46") << "| `Command46` | 读取 | 实时AD值（16Bit)协议2 | 04 | 0x0000 "
                                      "| 61 | `CH_data16BitX2` |";
        QTest::newRow("Command25")
            << "| `Command25` | 复位通信参数 | — | 06 | 0x0109 | 4 | message \"复位成功\" |";
    }
    void knownRows() {
        QFETCH(QString, row);
        QVERIFY2(tableFromCode().contains(row), qPrintable(row));
    }
};

QTEST_GUILESS_MAIN(TestNamesTable)
#include "tst_namestable.moc"
