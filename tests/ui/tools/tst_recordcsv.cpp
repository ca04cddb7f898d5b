// SPDX-License-Identifier: MIT
// The record's CSV read back into fields, as the records table shows them.

#include "ui/tools/recordsdialog.h"

#include <QtTest>

using kt26::tools::ParseCsv;

// Feeds small CSV texts to ParseCsv and compares the whole result, so a lost, extra or wrongly
// split field or record fails its row.
class RecordCsvTest : public QObject {
    Q_OBJECT

private slots:
    void fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("plain") << "a,b\n1,2\n" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        // The last record counts even without a line break after it, and the carriage return must
        // not stay in the field "b".
        QTest::newRow("CR LF, no last break")
            << "a,b\r\n1,2" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("quoted comma") << "\"9600 8N1, station 1\",x\n"
                                      << QList<QStringList>{{"9600 8N1, station 1", "x"}};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",y\n"
                                       << QList<QStringList>{{"say \"hi\"", "y"}};
        QTest::newRow("break inside quotes") << "\"two\nlines\",z\n"
                                             << QList<QStringList>{{"two\nlines", "z"}};
        // Two commas separate three fields, so this line is a record of empty fields and not a
        // blank line to skip.
        QTest::newRow("empty fields") << ",,\n" << QList<QStringList>{{"", "", ""}};
        QTest::newRow("blank lines skipped") << "a\n\n\nb\n" << QList<QStringList>{{"a"}, {"b"}};
    }
    void fields() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, expected);
        QCOMPARE(ParseCsv(text), expected);
    }
};

// Only parsing is tested and no window is created, so no GUI application is needed.
QTEST_GUILESS_MAIN(RecordCsvTest)
#include "tst_recordcsv.moc"
