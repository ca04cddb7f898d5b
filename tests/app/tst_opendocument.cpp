// SPDX-License-Identifier: MIT
// Only web addresses reach the desktop: never a program, a local file or another scheme.

#include "app/modopenfile.h"

#include <QTest>
#include <vector>

using namespace kt26;

// Runs ModOpenFile::OpenDocument against a recording opener in place of the desktop, so no browser
// starts. Accepted targets must reach the opener once as the expected address, refused ones must
// not reach it, and the opener's own failure must come back as false. Qt Test runs a slot once per
// row of the slot with the same name plus _data, so each such pair must be renamed together.
class TestOpenDocument : public QObject {
    Q_OBJECT

private slots:
    void handsWebAddressesOn_data();
    void handsWebAddressesOn();
    void refusesAnythingElse_data();
    void refusesAnythingElse();
    void reportsWhatTheDesktopSaid();
};

// Records what would have gone to the desktop, and answers as told.
struct RecordingOpener {
    std::vector<QUrl> opened;
    bool answer = true;
    ModOpenFile::UrlOpener opener() {
        // Captures this, so the recorder must outlive the opener it hands out. The answer is read
        // at each call, not when the opener is made.
        return [this](const QUrl& url) {
            opened.push_back(url);
            return answer;
        };
    }
};

void TestOpenDocument::handsWebAddressesOn_data() {
    // Column names and types must match the QFETCH lines of the test that reads them.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("maker") << "http://www.quorvane.example"
                           << "http://www.quorvane.example";
    QTest::newRow("https with path and query")
        << "https://www.quorvane.example/kt26/manual?lang=zh"
        << "https://www.quorvane.example/kt26/manual?lang=zh";
    // QUrl lowercases scheme and host, so the expected address is written in small letters.
    QTest::newRow("capital scheme") << "HTTP://WWW.QUORVANE.EXAMPLE"
                                    << "http://www.quorvane.example";
    QTest::newRow("spaces round it") << "  http://www.quorvane.example/  "
                                     << "http://www.quorvane.example/";
    QTest::newRow("port") << "http://192.0.2.7:8080/"
                          << "http://192.0.2.7:8080/";
}

void TestOpenDocument::handsWebAddressesOn() {
    QFETCH(QString, target);
    QFETCH(QString, expected);
    RecordingOpener desktop;
    QVERIFY(ModOpenFile::OpenDocument(target, {}, 4, desktop.opener()));
    // Checked before front(), which is undefined on an empty vector; a failed QCOMPARE leaves the
    // test here.
    QCOMPARE(desktop.opened.size(), std::size_t(1));
    QCOMPARE(desktop.opened.front(), QUrl(expected));
}

void TestOpenDocument::refusesAnythingElse_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("file url") << "file:///etc/passwd";
    QTest::newRow("file url of a program") << "file:///usr/bin/xterm";
    QTest::newRow("bare path") << "/usr/bin/xterm";
    QTest::newRow("relative program") << "kt26tool";
    // The drive letter reads as a scheme, "c", so having some scheme is not enough.
    QTest::newRow("windows program") << "C:\\Windows\\notepad.exe";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("mailto") << "mailto:info@quorvane.example";
    QTest::newRow("ftp") << "ftp://www.quorvane.example/";
    QTest::newRow("desktop entry scheme") << "application:///kt26tool.desktop";
    QTest::newRow("no scheme") << "www.quorvane.example";
    // The right scheme without a host must fail too: the three slashes leave the host empty.
    QTest::newRow("http without host") << "http:///etc/passwd";
    QTest::newRow("http path only") << "http:etc/passwd";
    // QUrl's tolerant parsing would encode the blank as %20; this row requires a refusal instead.
    QTest::newRow("not an address") << "http://www.quorvane.example/a b";
    QTest::newRow("empty") << "";
}

void TestOpenDocument::refusesAnythingElse() {
    QFETCH(QString, target);
    RecordingOpener desktop;
    // The recorder answers true by default, so false here cannot be the opener's answer passed on.
    QVERIFY(!ModOpenFile::OpenDocument(target, {}, 4, desktop.opener()));
    QVERIFY(desktop.opened.empty());
}

void TestOpenDocument::reportsWhatTheDesktopSaid() {
    RecordingOpener desktop;
    desktop.answer = false; // no browser set up, say
    QVERIFY(!ModOpenFile::OpenDocument(QStringLiteral("http://www.quorvane.example"),
                                       QStringLiteral("/tmp"), 1, desktop.opener()));
    // One recorded address shows that the false came from the opener and not from an earlier
    // refusal.
    QCOMPARE(desktop.opened.size(), std::size_t(1));
    // With an empty opener, a valid address must still give a plain false.
    QVERIFY(!ModOpenFile::OpenDocument(QStringLiteral("http://www.quorvane.example"), {}, 4,
                                       ModOpenFile::UrlOpener{}));
}

// Needs no display: this main creates a QCoreApplication only.
QTEST_GUILESS_MAIN(TestOpenDocument)
#include "tst_opendocument.moc"
