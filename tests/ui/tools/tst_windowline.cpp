// SPDX-License-Identifier: MIT
// The window's StopBit and Parity list indexes as the line the tools open, and back: the line
// the window lends is the one its lists show, and a line set into the lists selects its texts.

#include "ui/tools/clientline.h"

#include <QtTest>

using namespace kt26;

class TestWindowLine : public QObject {
    Q_OBJECT

private slots:
    void listsToLineAndBack_data() {
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<QString>("line");
        // StopBit "1", "2"; Parity "None", "Odd", "Even".
        QTest::newRow("1, None") << 0 << 0 << "19200 8N1";
        QTest::newRow("2, None") << 1 << 0 << "19200 8N2";
        QTest::newRow("1, Odd") << 0 << 1 << "19200 8O1";
        QTest::newRow("1, Even") << 0 << 2 << "19200 8E1";
        QTest::newRow("2, Even") << 1 << 2 << "19200 8E2";
    }
    void listsToLineAndBack() {
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(QString, line);
        const LineSettings lent = tools::LineOfWindow(19200, stopBit, parity);
        QCOMPARE(LineText(lent), line);
        const tools::WindowLists lists = tools::WindowListsOf(*LineOfText(line));
        QCOMPARE(lists.stopBit, stopBit);
        QCOMPARE(lists.parity, parity);
    }

    // No selection (-1) or an index past the list: one stop bit, no parity.
    void indexOutsideItsList() {
        QCOMPARE(LineText(tools::LineOfWindow(9600, -1, -1)), QString("9600 8N1"));
        QCOMPARE(LineText(tools::LineOfWindow(9600, 2, 3)), QString("9600 8N1"));
    }
};

QTEST_GUILESS_MAIN(TestWindowLine)
#include "tst_windowline.moc"
