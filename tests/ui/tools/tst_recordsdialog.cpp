// SPDX-License-Identifier: MIT
// The records window over a record of each layout the tool has written: every line shows,
// by the columns its header names, and the certificate of an older line is written.

#include "commission/record.h"
#include "testing/virtualclock.h"
#include "ui/tools/recordsdialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kt26;

namespace {

// The record's columns up to and with `last`, as the tool that wrote them had them.
QStringList columnsTo(const QString& last) {
    const QStringList all = commission::RecordColumns();
    return all.mid(0, all.indexOf(last) + 1);
}

} // namespace

class RecordsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void earlierRecordsLoad_data() {
        QTest::addColumn<QString>("lastColumn");
        QTest::addColumn<QString>("outcome"); // what the outcome column shows
        QTest::newRow("ends at verify") << "verify" << QString();
        QTest::newRow("ends at the values as found") << "found_ad_protocol2" << QString();
        QTest::newRow("with the outcome") << "outcome"
                                          << "not_verified";
    }
    void earlierRecordsLoad() {
        QFETCH(QString, lastColumn);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.csv");
        const QStringList columns = columnsTo(lastColumn);
        QStringList fields;
        for (const QString& c : columns) {
            fields << (c == "time"          ? "2026-12-30T08:00:00Z"
                       : c == "port"        ? "COM3"
                       : c == "line"        ? "19200 8E1"
                       : c == "station"     ? "5"
                       : c == "hardware_id" ? "0x1111"
                       : c == "offset"      ? "-0.5"
                       : c == "verify"      ? "NOT VERIFIED: offset: read back -0.5"
                       : c == "outcome"     ? "not_verified"
                                            : "");
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((columns.join(',') + "\n" + fields.join(',') + "\n").toUtf8());
        f.close();

        ::testing::VirtualClock clock;
        tools::RecordsDialog dialog(
            {},
            [](const QString&, const QString&, const LineSettings&) {
                return std::unique_ptr<client::Transport>();
            },
            clock, path);
        dialog.reload();
        QCOMPARE(dialog.rows(), 1);
        QCOMPARE(dialog.headers().size(), columns.size());
        const QStringList row = dialog.row(0);
        QCOMPARE(row.at(columns.indexOf("hardware_id")), QString("0x1111"));
        QCOMPARE(row.at(columns.indexOf("offset")), QString("-0.5"));
        QCOMPARE(row.at(columns.indexOf("verify")),
                 QString("NOT VERIFIED: offset: read back -0.5"));
        if (!outcome.isEmpty()) {
            QCOMPARE(row.at(columns.indexOf("outcome")), outcome);
        }
        // Its certificate, rebuilt from the line.
        const QString pdf = dir.filePath("c.pdf");
        dialog.setFileChooser([&pdf](const QString&) { return pdf; });
        dialog.selectRow(0);
        dialog.writeCertificate();
        QVERIFY2(QFile(pdf).size() > 0, qPrintable(dialog.status()));
    }
};

QTEST_MAIN(RecordsDialogTest)
#include "tst_recordsdialog.moc"
