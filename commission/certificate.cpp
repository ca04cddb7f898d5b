// SPDX-License-Identifier: MIT
#include "commission/certificate.h"

#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace kt26::commission {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr int kResolution = 300;

} // namespace

QString CertificateHtml(const RecordLine& r) {
    QString rows;
    for (const client::ValueResult& v : r.values) {
        QString text = v.ok() ? QString::fromStdString(v.reading->text) : QStringLiteral("—");
        if (v.ok() && v.reading->scaled) {
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(*v.reading->scaled));
        }
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(qs(v.entry->name).toHtmlEscaped(), text.toHtmlEscaped(),
                         qs(v.entry->unit).toHtmlEscaped());
    }
    const QString id = r.hardwareId ? HardwareIdText(*r.hardwareId) : QStringLiteral("unknown");
    return QStringLiteral("<h1>KT26 commissioning certificate</h1>"
                          "<table cellpadding='3'>"
                          "<tr><td><b>Module (hardware ID)</b></td><td>%1</td></tr>"
                          "<tr><td><b>Date</b></td><td>%2</td></tr>"
                          "<tr><td><b>Commissioned by</b></td><td>%3</td></tr>"
                          "<tr><td><b>Port</b></td><td>%4</td></tr>"
                          "<tr><td><b>Line settings</b></td><td>%5</td></tr>"
                          "<tr><td><b>Verification</b></td><td><b>%6</b></td></tr>"
                          "</table>"
                          "<h3>Values read back from the module</h3>"
                          "<table border='1' cellspacing='0' cellpadding='3'>"
                          "<tr><th>Value</th><th>Reading</th><th>Unit</th></tr>%7</table>")
        .arg(id, r.time.toUTC().toString(Qt::ISODate), r.user.toHtmlEscaped(),
             r.port.toHtmlEscaped(), SettingsText(r.settings).toHtmlEscaped(),
             r.verify.toHtmlEscaped(), rows);
}

std::optional<QString> CheckCertificatePath(const QString& path) {
    const QFileInfo info(path);
    if (!toolkit::MakeFolders(info.absolutePath())) {
        return QStringLiteral("certificate %1: its folder cannot be made").arg(path);
    }
    if (auto why = toolkit::NotARegularFile(path)) {
        return QStringLiteral("certificate %1 cannot be written: %2").arg(path, *why);
    }
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        return QStringLiteral("certificate %1 cannot be written: %2")
            .arg(path, probe.errorString());
    }
    probe.cancelWriting();
    return std::nullopt;
}

std::optional<QString> WriteCertificate(const QString& path, const RecordLine& line) {
    if (auto why = toolkit::NotARegularFile(path)) {
        return QStringLiteral("certificate %1 cannot be written: %2").arg(path, *why);
    }
    // Laid out in memory, then written whole: the writer of the PDF does not check its writes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(kResolution);
        pdf.setTitle(QStringLiteral("KT26 commissioning certificate"));
        pdf.setCreator(QStringLiteral("kt26ctl"));
        QTextDocument doc;
        doc.setHtml(CertificateHtml(line));
        doc.print(&pdf);
    }
    if (auto why = toolkit::WriteWholeFile(path, buffer.data())) {
        return QStringLiteral("certificate %1 cannot be written: %2").arg(path, *why);
    }
    return std::nullopt;
}

} // namespace kt26::commission
