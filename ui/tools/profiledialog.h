// SPDX-License-Identifier: MIT
#pragma once
// 模块 → 档案…: a profile saved from the module, compared with it value by value in a table,
// and applied: what differs written (line settings and station last), the module restarted
// and followed to its new settings, every value read back, and a line added to the
// commissioning record.

#include "commission/applier.h"
#include "commission/connection.h"
#include "commission/profile.h"
#include "toolkit/messages.h"
#include "ui/tools/clientline.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kt26::tools {

class ProfileDialog final : public QDialog {
    Q_OBJECT

public:
    // Asks for a file name: `save` for a file to write. An empty answer is a cancel.
    using FileChooser = std::function<QString(bool save, const QString& suggested)>;

    // The module on the window's line; the clock and the message boxes outlive the dialog.
    ProfileDialog(LineLoan line, TransportMaker maker, Clock& clock, MessageService& messages,
                  QWidget* parent = nullptr);
    ~ProfileDialog() override;

    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setRecordPath(const QString& path) { recordPath_ = path; }

    // 从模块保存…, 打开…, 比较, 应用: as their buttons. 应用 reads the module first and asks
    // before it writes, naming every value that will change; a 否 writes nothing.
    void saveFromModule();
    void openProfile();
    void compare();
    void apply();

    bool busy() const { return busy_; }
    const std::optional<commission::Profile>& profile() const { return profile_; }
    const std::optional<commission::ApplyReport>& lastReport() const { return report_; }
    // The table's rows: value, in the profile, in the module, "≠" where they differ.
    QStringList row(int i) const;
    int rows() const;

    // The port is let go before finished() tells the window it may open it again.
    void done(int result) override;

signals:
    // After an apply: the settings the module answers at now.
    void moduleAt(const kt26::commission::ModuleSettings& now);
    // One line for the window's monitor.
    void said(const QString& line);

private:
    void say(const QString& line);
    void setBusy(bool busy);
    bool openConnection();
    void showProfile();
    void showDifferences(const std::vector<commission::Difference>& differences,
                         const std::vector<client::ValueResult>& readings);
    void readProfileValues(std::function<void(const std::vector<client::ValueResult>&)> then);
    void confirmApply(const std::vector<client::ValueResult>& readings);
    void startApply();
    void onApplied(const commission::ApplyReport& report);
    void record(const commission::ApplyReport& report);
    void stopApply();
    commission::ModuleSettings at() const;

    LineLoan line_;
    MessageService& messages_;
    commission::Connection connection_;
    std::unique_ptr<commission::Applier> applier_;
    std::unique_ptr<PendingCall> asking_; // the question after 应用's reads
    std::optional<commission::Profile> profile_;
    std::optional<commission::ApplyReport> report_;
    std::optional<commission::ModuleSettings> now_; // where the module went after an apply
    FileChooser chooseFile_;
    QString recordPath_;
    QString profilePath_;
    bool busy_ = false;

    QLabel* file_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QList<QPushButton*> buttons_;
    QPushButton* apply_ = nullptr;
    QPushButton* compare_ = nullptr;
};

} // namespace kt26::tools
