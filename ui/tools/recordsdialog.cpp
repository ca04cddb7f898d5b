// SPDX-License-Identifier: MIT
#include "ui/tools/recordsdialog.h"

#include "commission/certificate.h"
#include "commission/linesettings.h"
#include "ui/tools/tablecells.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt26::tools {

QList<QStringList> ParseCsv(const QString& text) {
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            if (any || !field.isEmpty()) {
                fields << field;
                lines << fields;
            }
            fields.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        fields << field;
        lines << fields;
    }
    return lines;
}

RecordsDialog::RecordsDialog(LineLoan line, TransportMaker maker, client::Clock& clock,
                             QString recordPath, QWidget* parent)
    : QDialog(parent), line_(std::move(line)),
      connection_(
          line_.label,
          [maker, device = line_.device, label = line_.label](const client::SerialSettings& s) {
              return maker(device, label, s);
          },
          clock, line_.keys),
      record_(std::move(recordPath)) {
    setObjectName(QStringLiteral("recordsDialog"));
    setWindowTitle(tr("调试记录"));
    path_ = new QLabel(QDir::toNativeSeparators(record_.path()), this);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("recordsTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("recordsStatus"));
    status_->setWordWrap(true);
    auto* box = new QDialogButtonBox(this);
    recordButton_ = box->addButton(tr("记录当前模块"), QDialogButtonBox::ActionRole);
    recordButton_->setObjectName(QStringLiteral("recordsRecord"));
    certificate_ = box->addButton(tr("证书…"), QDialogButtonBox::ActionRole);
    certificate_->setObjectName(QStringLiteral("recordsCertificate"));
    certificate_->setToolTip(tr("本窗口中最后记录的模块的调试证书 (PDF)"));
    QPushButton* close = box->addButton(QDialogButtonBox::Close);
    close->setText(tr("关闭"));
    connect(recordButton_, &QPushButton::clicked, this, [this] { recordModule(); });
    connect(certificate_, &QPushButton::clicked, this, [this] { writeCertificate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addWidget(box);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().lineSpacing() * 26);
    reload();
    setBusy(false);
}

RecordsDialog::~RecordsDialog() {
    connection_.close();
}

void RecordsDialog::done(int result) {
    connection_.close(); // the window opens the port again on finished()
    QDialog::done(result);
}

void RecordsDialog::say(const QString& line) {
    status_->setText(line);
    emit said(line);
}

void RecordsDialog::setBusy(bool busy) {
    busy_ = busy;
    recordButton_->setEnabled(!busy);
    certificate_->setEnabled(!busy && last_.has_value());
}

void RecordsDialog::reload() {
    QList<QStringList> lines;
    if (const std::optional<QByteArray> bytes = record_.read()) {
        lines = ParseCsv(QString::fromUtf8(*bytes));
    }
    const QStringList header = lines.isEmpty() ? commission::RecordColumns() : lines.takeFirst();
    table_->setColumnCount(int(header.size()));
    table_->setHorizontalHeaderLabels(header);
    table_->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        for (int c = 0; c < int(lines[r].size()) && c < int(header.size()); ++c) {
            table_->setItem(r, c, new QTableWidgetItem(lines[r][c]));
        }
    }
    table_->resizeColumnsToContents();
    if (!lines.isEmpty()) {
        table_->scrollToBottom();
    }
}

void RecordsDialog::recordModule() {
    if (const std::optional<QString> why = record_.check()) {
        say(tr("调试记录无法写入，未读取模块: %1").arg(*why));
        return;
    }
    const commission::ModuleSettings at{line_.line, line_.station};
    if (!connection_.isOpen() && !connection_.open(at)) {
        say(tr("无法打开 %1: %2").arg(line_.label, connection_.error().detail));
        return;
    }
    std::vector<const catalogue::Entry*> entries{catalogue::Find("hardware_id")};
    const auto values = commission::RecordEntries();
    entries.insert(entries.end(), values.begin(), values.end());
    setBusy(true);
    say(tr("读取模块…"));
    commission::ReadProbed(connection_.module(), entries,
                           [this](const std::vector<client::ValueResult>& v) { onValues(v); });
}

void RecordsDialog::onValues(const std::vector<client::ValueResult>& values) {
    setBusy(false);
    if (!values.front().ok()) {
        say(tr("模块在 %1 无应答，未记录")
                .arg(commission::SettingsText(
                    commission::ModuleSettings{line_.line, line_.station})));
        return;
    }
    commission::RecordLine line;
    line.time = QDateTime::currentDateTimeUtc();
    line.user = commission::CurrentUser();
    line.port = line_.label;
    line.settings = {line_.line, line_.station};
    line.hardwareId = static_cast<std::uint16_t>(values.front().reading->raw);
    line.values.assign(values.begin() + 1, values.end());
    line.verify = QStringLiteral("recorded only (nothing applied)");
    if (const std::optional<QString> why = record_.append(line)) {
        say(tr("未能记录: %1").arg(*why));
        return;
    }
    last_ = line;
    reload();
    setBusy(false);
    say(tr("已记录模块 %1").arg(commission::HardwareIdText(*line.hardwareId)));
}

void RecordsDialog::writeCertificate() {
    if (!last_) {
        return;
    }
    const QString suggested =
        QDir(QFileInfo(record_.path()).absolutePath())
            .filePath(QStringLiteral("certificate-%1.pdf")
                          .arg(commission::HardwareIdText(*last_->hardwareId)));
    const QString path = chooseFile_ ? chooseFile_(suggested)
                                     : QFileDialog::getSaveFileName(this, tr("保存证书"), suggested,
                                                                    tr("PDF 文件 (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    if (const std::optional<QString> why = commission::WriteCertificate(path, *last_)) {
        say(tr("未能写入证书: %1").arg(*why));
        return;
    }
    say(tr("证书已保存到 %1").arg(QDir::toNativeSeparators(path)));
}

int RecordsDialog::rows() const {
    return table_->rowCount();
}

QStringList RecordsDialog::row(int i) const {
    return RowTexts(*table_, i);
}

QString RecordsDialog::status() const {
    return status_->text();
}

} // namespace kt26::tools
