// SPDX-License-Identifier: MIT
#pragma once
// 模块 → 调试记录…: the commissioning record as a table (sortable, filtered by hardware ID); the
// module on the window's line read and recorded; a one-page certificate of any row, rebuilt
// from its line of the record, in the window's language.

#include "commission/connection.h"
#include "commission/record.h"
#include "ui/tools/clientline.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kt26::tools {

// The fields of one CSV line; quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> ParseCsv(const QString& text);

class RecordsDialog final : public QDialog {
    Q_OBJECT

public:
    using FileChooser = std::function<QString(const QString& suggested)>;

    RecordsDialog(LineLoan line, TransportMaker maker, Clock& clock,
                  QString recordPath = commission::DefaultRecordPath(), QWidget* parent = nullptr);
    ~RecordsDialog() override;

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // 记录当前模块 and 证书…, as their buttons; the certificate is of the selected row, else
    // of the last one shown.
    void recordModule();
    void writeCertificate();
    // The record file read again into the table.
    void reload();
    // Only the rows whose hardware ID holds `text` (any case) are shown.
    void setFilter(const QString& text);
    void selectRow(int i);

    bool busy() const { return busy_; }
    int rows() const;
    int shownRows() const;
    QStringList row(int i) const;
    QStringList headers() const;
    QString status() const;

    void done(int result) override;

signals:
    void said(const QString& line);

private:
    void say(const QString& line);
    void setBusy(bool busy);
    void onValues(const std::vector<client::ValueResult>& values);

    LineLoan line_;
    commission::Connection connection_;
    commission::RecordFile record_;
    QStringList header_;       // the record's own columns
    QList<QStringList> lines_; // its lines, by the row's Qt::UserRole
    FileChooser chooseFile_;
    bool busy_ = false;

    QLabel* path_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* certificate_ = nullptr;
};

} // namespace kt26::tools
