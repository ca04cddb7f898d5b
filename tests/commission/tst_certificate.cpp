// SPDX-License-Identifier: MIT
// The certificate: one PDF page naming the module, its values, the verification and the date.

#include "commission/certificate.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QtTest>

using namespace kt26;
using namespace kt26::commission;

namespace {

RecordLine sample(int values) {
    RecordLine r;
    r.time = QDateTime(QDate(2026, 12, 31), QTime(10, 59, 51), Qt::UTC);
    r.user = "lin";
    r.port = "COM3";
    r.settings = {SerialSettings{19200, SerialSettings::Parity::Even, 2}, 12};
    r.hardwareId = 0x3A7C;
    for (const catalogue::Entry* e : RecordEntries()) {
        client::ValueResult v;
        v.entry = e;
        v.reading = catalogue::Decode(*e, e->name == "sensor_type" ? 0x42 : 150, 0x42);
        r.values.push_back(v);
        if (int(r.values.size()) == values) {
            break;
        }
    }
    r.verify = "verified";
    return r;
}

int pages(const QByteArray& pdf) {
    auto it = QRegularExpression("/Type\\s*/Page[^s]").globalMatch(QString::fromLatin1(pdf));
    int n = 0;
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

class TestCertificate : public QObject {
    Q_OBJECT

private slots:
    void namesTheModuleValuesAndVerification();
    void everyValueFitsOnOnePage();
    void unwritablePlaceIsFoundBeforehand();
};

void TestCertificate::namesTheModuleValuesAndVerification() {
    const RecordLine r = sample(100);
    const QString html = CertificateHtml(r);
    QVERIFY(html.contains("0x3A7C"));
    QVERIFY(html.contains("2026-12-31T10:59:51Z"));
    QVERIFY(html.contains("19200 8E2, station 12"));
    QVERIFY(html.contains("<b>verified</b>"));
    QVERIFY(html.contains("<td>sensor_type</td><td>+4~+20MA</td>"));
    for (const catalogue::Entry* e : RecordEntries()) {
        QVERIFY2(html.contains(QStringLiteral("<td>%1</td>").arg(e->name.data())), e->name.data());
    }
    QTextDocument doc;
    doc.setHtml(CertificateHtml(sample(100)));
    if (const QString shot = qEnvironmentVariable("KT26_CERTIFICATE_SHOT"); !shot.isEmpty()) {
        QImage image(800, 1131, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.setTextWidth(800);
        doc.drawContents(&painter);
        painter.end();
        image.save(shot);
    }
}

void TestCertificate::everyValueFitsOnOnePage() {
    QTemporaryDir dir;
    const QString path = dir.filePath("m.pdf");
    QVERIFY(!WriteCertificate(path, sample(100)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pages(pdf), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"m.pdf"});
}

void TestCertificate::unwritablePlaceIsFoundBeforehand() {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto why = CheckCertificatePath(dir.filePath("plain/m.pdf"));
    QVERIFY(why);
    QVERIFY2(why->contains("folder cannot be made"), qPrintable(*why));
    QVERIFY(!CheckCertificatePath(dir.filePath("new/m.pdf")));
}

QTEST_MAIN(TestCertificate)
#include "tst_certificate.moc"
