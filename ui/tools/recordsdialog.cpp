// SPDX-License-Identifier: MIT
#include "ui/tools/recordsdialog.h"

#include "commission/certificate.h"
#include "commission/linesettings.h"
#include "ui/tools/applywords.h"
#include "ui/tools/commissionwords.h"
#include "ui/tools/tablecells.h"
#include "ui/tools/valuenames.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kt26::tools {

// Shows the commissioning record as a filtered, sortable table, adds a line for the module on the
// borrowed line, and writes certificates from stored lines. ParseCsv() cuts the whole file into
// lines of fields; reload() takes the first as header_, keeps the rest in lines_ and gives each
// cell its index there, so that a row still finds its line after sorting. recordModule() checks
// the record file, opens the connection and starts a read that ends in onValues(), which appends
// to the file and reloads. The parser drops blank lines and carriage returns outside quotes, and
// takes a last line without a line break.
QList<QStringList> ParseCsv(const QString& text) {
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a ""b""" gives a "b". The second is
            // skipped here, or it would end the field.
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
            // Set by the quote itself, so that a line holding just "" counts as one empty field
            // and not as a blank line.
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            // After a comma another field is due even if nothing follows: "a," gives two fields,
            // the second empty.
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

namespace {

// A column of the record by the name the window gives it; an unknown one keeps its key.
QString columnLabel(const QString& key) {
    // The table holds the source texts, merely marked for translation. They are translated at each
    // call, so a label follows the language in force at that moment.
    static const QList<std::pair<const char*, const char*>> kNames{
        {"time", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "时间")},
        {"user", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "用户")},
        {"port", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "端口")},
        {"line", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "通信参数")},
        {"station", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "站地址")},
        {"hardware_id", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "硬件 ID")},
        {"verify", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "验证结果")},
        {"customer", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "客户")},
        {"site", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "现场")},
        {"tag", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "位号")},
        {"profile", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "档案")},
        {"comments", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "备注")},
        {"operator", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "操作员")},
        {"tool_version", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "工具版本")},
        {"outcome", QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "结果代码")},
    };
    for (const auto& [name, label] : kNames) {
        if (key == QLatin1String(name)) {
            return QCoreApplication::translate("kt26::tools::RecordsDialog", label);
        }
    }
    const bool found = key.startsWith(QLatin1String("found_"));
    // The prefix is six characters long. The name after it is looked up like the plain one, and
    // the label gets the "before commissioning" suffix below.
    const QString name = found ? key.mid(6) : key;
    if (const catalogue::Entry* e = catalogue::Find(name.toStdString())) {
        return found ? QCoreApplication::translate("kt26::tools::RecordsDialog", "%1 (调试前)")
                           .arg(ValueLabel(*e))
                     : ValueLabel(*e);
    }
    return key;
}

} // namespace

// The connection is built from line_, not from the parameter `line`, which has been moved from by
// then. The widgets are all created before the first reload().
RecordsDialog::RecordsDialog(LineLoan line, TransportMaker maker, Clock& clock, QString recordPath,
                             QWidget* parent)
    : QDialog(parent), line_(std::move(line)),
      connection_(line_.label, FactoryOf(maker, line_.device, line_.label), clock, line_.keys),
      record_(std::move(recordPath)) {
    setObjectName(QStringLiteral("recordsDialog"));
    setWindowTitle(tr("调试记录"));
    path_ = new QLabel(QDir::toNativeSeparators(record_.path()), this);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("recordsFilter"));
    filter_->setPlaceholderText(tr("按硬件 ID 筛选"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) { setFilter(t); });
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("recordsTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // Sorting moves the rows about, so a row number says nothing about a line's place in lines_;
    // Qt::UserRole holds that.
    table_->setSortingEnabled(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("recordsStatus"));
    status_->setWordWrap(true);
    auto* box = new QDialogButtonBox(this);
    recordButton_ = box->addButton(tr("记录当前模块"), QDialogButtonBox::ActionRole);
    recordButton_->setObjectName(QStringLiteral("recordsRecord"));
    certificate_ = box->addButton(tr("证书…"), QDialogButtonBox::ActionRole);
    certificate_->setObjectName(QStringLiteral("recordsCertificate"));
    certificate_->setToolTip(tr("所选行 (未选时为最后一行) 的模块的调试证书 (PDF)"));
    QPushButton* close = box->addButton(QDialogButtonBox::Close);
    close->setText(tr("关闭"));
    connect(recordButton_, &QPushButton::clicked, this, [this] { recordModule(); });
    connect(certificate_, &QPushButton::clicked, this, [this] { writeCertificate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(filter_);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addWidget(box);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().lineSpacing() * 26);
    // Comes after the buttons are made: reload() ends in setFilter(), which calls setBusy(), and
    // that uses both of them.
    reload();
    setBusy(false);
}

// Covers a dialog destroyed without passing through done().
RecordsDialog::~RecordsDialog() {
    connection_.close();
}

void RecordsDialog::done(int result) {
    connection_.close(); // the window opens the port again on finished()
    QDialog::done(result);
}

// Each message goes to the dialog's own status label and, by the signal, to whoever listens.
void RecordsDialog::say(const QString& line) {
    status_->setText(line);
    emit said(line);
}

// A certificate needs at least one visible row, so its button depends on the filter as well as on
// a read being under way.
void RecordsDialog::setBusy(bool busy) {
    busy_ = busy;
    recordButton_->setEnabled(!busy);
    certificate_->setEnabled(!busy && shownRows() > 0);
}

void RecordsDialog::reload() {
    QList<QStringList> lines;
    if (const std::optional<QByteArray> bytes = record_.read()) {
        lines = ParseCsv(QString::fromUtf8(*bytes));
    }
    // With no file or an empty one the table still gets its columns, from the list in the
    // commission code. Otherwise the file's own first line decides names and order.
    header_ = lines.isEmpty() ? commission::RecordColumns() : lines.takeFirst();
    lines_ = lines;
    QStringList labels;
    for (const QString& key : header_) {
        labels << columnLabel(key);
    }
    // Sorting stays off while the cells are set. With it on, a row could move as soon as its sort
    // cell was filled, and the rest of its cells would land in other rows.
    table_->setSortingEnabled(false);
    table_->clear();
    table_->setColumnCount(int(header_.size()));
    table_->setHorizontalHeaderLabels(labels);
    table_->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        for (int c = 0; c < int(header_.size()); ++c) {
            // A line shorter than the header gets empty cells. Fields beyond the header are not
            // shown, but stay in lines_.
            auto* item = ReadOnlyCell(c < int(lines[r].size()) ? lines[r][c] : QString());
            // Every cell carries the line's index, so any cell of a row leads back to it.
            item->setData(Qt::UserRole, r);
            table_->setItem(r, c, item);
        }
    }
    table_->setSortingEnabled(true);
    table_->resizeColumnsToContents();
    // The new rows all start visible, so the filter in the field is applied to them again.
    setFilter(filter_->text());
    if (!lines.isEmpty()) {
        table_->scrollToBottom();
    }
}

void RecordsDialog::setFilter(const QString& text) {
    // Keeps the field and the rows in step when the filter is set from code. The changed text
    // emits textChanged, and the second call finds the texts equal and does the work.
    if (filter_->text() != text) {
        filter_->setText(text); // comes back here
        return;
    }
    // Without a hardware_id column this is -1, and then any text in the filter hides all rows.
    const int column = int(header_.indexOf(QStringLiteral("hardware_id")));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const QTableWidgetItem* id = column >= 0 ? table_->item(r, column) : nullptr;
        table_->setRowHidden(r,
                             !text.isEmpty() &&
                                 !(id && id->text().contains(text.trimmed(), Qt::CaseInsensitive)));
    }
    // The busy state is unchanged; this renews the certificate button, whose state depends on the
    // rows now shown.
    setBusy(busy_);
}

void RecordsDialog::selectRow(int i) {
    table_->selectRow(i);
}

// Starts the read and returns; the result comes to onValues(). A connection left open by an
// earlier reading is used again.
void RecordsDialog::recordModule() {
    // Checked before the line is touched, so that no module is read for a record that could not be
    // written.
    if (const auto why = record_.check()) {
        say(tr("调试记录无法写入，未读取模块: %1").arg(CommissionWords::fileFault(*why)));
        return;
    }
    const commission::ModuleSettings at{line_.line, line_.station};
    if (!connection_.isOpen() && !connection_.open(at)) {
        say(tr("无法打开 %1: %2").arg(line_.label, connection_.error().detail));
        return;
    }
    // The hardware ID must stay first: onValues() takes the first result as the ID and the rest as
    // the record's values.
    std::vector<const catalogue::Entry*> entries{catalogue::Find("hardware_id")};
    const auto values = commission::RecordEntries();
    entries.insert(entries.end(), values.begin(), values.end());
    setBusy(true);
    say(tr("读取模块…"));
    commission::ReadProbed(connection_.module(), entries,
                           [this](const std::vector<client::ValueResult>& v) { onValues(v); });
}

void RecordsDialog::onValues(const std::vector<client::ValueResult>& values) {
    // Released before any of the returns below, so that a failed read or a failed write leaves the
    // buttons usable.
    setBusy(false);
    // The ID decides whether the module answered. A failure among the other values does not stop
    // the record; its result goes into the line as it is.
    if (!values.front().ok()) {
        say(tr("模块在 %1 无应答，未记录")
                .arg(ApplyWords::settings(commission::ModuleSettings{line_.line, line_.station})));
        return;
    }
    commission::RecordLine line = commission::NewRecordLine(line_.label);
    line.settings = {line_.line, line_.station};
    line.hardwareId = static_cast<std::uint16_t>(values.front().reading->raw);
    line.values.assign(values.begin() + 1, values.end());
    line.found = line.values; // nothing is written: as found is as left
    // In the window's words, as an apply's are; the outcome column says it for programs.
    line.verify = tr("仅记录（未应用任何值）");
    line.outcome = commission::Outcome::RecordedOnly;
    if (const auto why = record_.append(line)) {
        say(tr("未能记录: %1").arg(CommissionWords::fileFault(*why)));
        return;
    }
    // The table is filled from the file again, and so shows the line as it was stored.
    reload();
    setBusy(false);
    say(tr("已记录模块 %1").arg(commission::HardwareIdText(*line.hardwareId)));
}

void RecordsDialog::writeCertificate() {
    int row = -1;
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    // A row can be selected and then hidden by the filter. It is passed over then, and the last
    // visible row is used.
    if (!selected.isEmpty() && !table_->isRowHidden(selected.first()->row())) {
        row = selected.first()->row();
    }
    // Runs upwards from the bottom and ends at the first visible row. Of five rows with 3 and 4
    // hidden, it picks 2. If a selected row was taken above, the loop does not run.
    for (int r = table_->rowCount() - 1; row < 0 && r >= 0; --r) {
        if (!table_->isRowHidden(r)) {
            row = r;
        }
    }
    const QTableWidgetItem* first = row >= 0 ? table_->item(row, 0) : nullptr;
    // No visible row, so there is nothing to certify.
    if (!first) {
        return;
    }
    // The row is a place in the sorted table; the stored index gives the line it came from.
    const QStringList& fields = lines_.at(first->data(Qt::UserRole).toInt());
    const commission::RecordLine line = commission::RecordLineOf(header_, fields);
    const QString id =
        line.hardwareId ? commission::HardwareIdText(*line.hardwareId) : QStringLiteral("unknown");
    // Suggested in the record's own folder, under the module's ID where the line has one.
    const QString suggested = QDir(QFileInfo(record_.path()).absolutePath())
                                  .filePath(QStringLiteral("certificate-%1.pdf").arg(id));
    const QString path = chooseFile_ ? chooseFile_(suggested)
                                     : QFileDialog::getSaveFileName(this, tr("保存证书"), suggested,
                                                                    tr("PDF 文件 (*.pdf)"));
    // An empty path means the choice was cancelled: nothing is written and nothing said.
    if (path.isEmpty()) {
        return;
    }
    if (const auto why = commission::WriteCertificate(path, line, WindowLanguage())) {
        say(tr("未能写入证书: %1").arg(CommissionWords::fileFault(*why)));
        return;
    }
    say(tr("证书已保存到 %1").arg(QDir::toNativeSeparators(path)));
}

int RecordsDialog::rows() const {
    return table_->rowCount();
}

// Counts the rows the filter has left visible, whereas rows() counts the hidden ones too.
int RecordsDialog::shownRows() const {
    int n = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        n += table_->isRowHidden(r) ? 0 : 1;
    }
    return n;
}

QStringList RecordsDialog::headers() const {
    QStringList out;
    for (int c = 0; c < table_->columnCount(); ++c) {
        out << table_->horizontalHeaderItem(c)->text();
    }
    return out;
}

// `i` is the row's place in the table as now sorted, with hidden rows counted.
QStringList RecordsDialog::row(int i) const {
    return RowTexts(*table_, i);
}

QString RecordsDialog::status() const {
    return status_->text();
}

} // namespace kt26::tools
