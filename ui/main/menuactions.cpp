// SPDX-License-Identifier: MIT
// The main window's menu: its handlers, and the client road's use of the window's line.

#include "codec/frame.h"
#include "protocol/fieldinput.h"
#include "protocol/requesttable.h"
#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"
#include "ui/main/frmmain.h"
#include "ui/main/language.h"
#include "ui/main/logging.h"
#include "ui/main/mainmenu.h"
#include "ui/main/porttexts.h"
#include "ui/main/texts.h"
#include "ui/tools/datafolder.h"
#include "ui/tools/finddialog.h"
#include "ui/tools/infodialogs.h"
#include "ui/tools/profiledialog.h"
#include "ui/tools/readall.h"
#include "ui/tools/recordsdialog.h"
#include "ui/tools/watchwindow.h"
#include "ui/widgets/monitoredit.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

namespace kt26 {

namespace {

constexpr std::uint16_t kCh1WideRegister = 0x0334;

// The read button whose request reads what `entry` reads, as the window would send it now
// (the CH1 read by AD_High); the first of two that share a register (the temperature's).
std::string_view ReadButtonOf(const catalogue::Entry& entry, const Panel& panel) {
    for (const RequestRow& row : RequestTable()) {
        if (row.pendingReply == ReplyKind::None || row.function != entry.readFunction) {
            continue;
        }
        const bool wide = row.data == DataBytes::Ch1Count && panel.checked("AD_High");
        if ((wide ? kCh1WideRegister : row.reg) == entry.reg && (wide ? 2 : 1) == entry.count) {
            return row.button;
        }
    }
    return {};
}

} // namespace

// ---- menu -----------------------------------------------------------------------------------

void frmMain::connectMenu() {
    connect(menu_->saveMonitor, &QAction::triggered, this, [this] { saveMonitor_Click(); });
    connect(menu_->readAll, &QAction::triggered, this, [this] { readAll_Click(); });
    // 连续读取…: a tool window over the window's line, as 档案 is.
    connect(menu_->watch, &QAction::triggered, this, [this] {
        openToolDialog([this](const tools::LineLoan& loan) {
            auto* window = new tools::WatchWindow(loan, adaptedMaker(), road_->clock(), this);
            connect(window, &tools::WatchWindow::said, this, [this](const QString& line) {
                AppendLog(QCoreApplication::translate("kt26::frmMain", "连续读取: %1").arg(line));
            });
            return window;
        });
    });
    connect(menu_->findModule, &QAction::triggered, this, [this] { findModule_Click(); });
    connect(menu_->profiles, &QAction::triggered, this, [this] { profiles_Click(); });
    connect(menu_->records, &QAction::triggered, this, [this] { records_Click(); });
    connect(menu_->exit, &QAction::triggered, this, [this] { close(); });
    connect(menu_->about, &QAction::triggered, this, [this] { about_Click(); });
    connect(menu_->commandLine, &QAction::triggered, this, [this] { commandLine_Click(); });
    connect(menu_->showTime, &QAction::toggled, this, [this](bool on) { setShowTime(on); });
    connect(menu_->showOutcomes, &QAction::toggled, this, [this](bool on) {
        setShowOutcomes(on);
        settings_.save(kViewSection, kShowOutcomesKey,
                       on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(menu_->sessionLog, &QAction::toggled, this, [this](bool on) {
        if (on != sessionLogging() && !setSessionLogging(on)) {
            const QSignalBlocker quiet(menu_->sessionLog);
            menu_->sessionLog->setChecked(sessionLogging());
        }
    });
    // A log that stops by itself (a failed write) unticks its item.
    SessionLogStopped.connect([this] {
        const QSignalBlocker quiet(menu_->sessionLog);
        menu_->sessionLog->setChecked(false);
    });
    connect(menu_->chinese, &QAction::triggered, this,
            [this] { language_Click(Language::Chinese); });
    connect(menu_->english, &QAction::triggered, this,
            [this] { language_Click(Language::English); });
    showLanguage();
    connectAdapterMenu();
}

// Switches at once and for the next start; the window puts up its texts again on the
// LanguageChange that follows (changeEvent).
void frmMain::language_Click(Language language) {
    if (!SwitchLanguage(settings_, language)) {
        qCWarning(lcUi, "the English translation could not be loaded");
    }
    showLanguage();
}

void frmMain::showLanguage() {
    (CurrentLanguage() == Language::English ? menu_->english : menu_->chinese)->setChecked(true);
}

void frmMain::saveMonitor_Click() {
    const QString folder = tools::DataFolder();
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("monitor-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path =
        chooseFile_
            ? chooseFile_(suggested)
            : QFileDialog::getSaveFileName(
                  this, QCoreApplication::translate("kt26::frmMain", "保存监视记录"), suggested,
                  QCoreApplication::translate("kt26::frmMain", "文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) {
        return;
    }
    if (const std::optional<QString> problem = saveMonitorTo(path)) {
        messages_.show({*problem, MessageIcon::Information});
    }
}

std::optional<QString> frmMain::saveMonitorTo(const QString& path) const {
    toolkit::MakeFolders(QFileInfo(path).absolutePath());
    QByteArray text = txtMonitor_->toPlainText().toUtf8();
#ifdef Q_OS_WIN
    text.replace("\n", "\r\n"); // the platform's own line breaks
#endif
    if (const auto why = toolkit::WriteWholeFile(path, text)) {
        return QCoreApplication::translate("kt26::frmMain", "无法保存监视记录到 %1: %2")
            .arg(QDir::toNativeSeparators(path), *why);
    }
    return std::nullopt;
}

void frmMain::about_Click() {
    tools::OpenAbout(this, QStringLiteral(KT26_VERSION), QString::fromUtf8(kMakerAddress));
}

void frmMain::commandLine_Click() {
    tools::OpenCommandLineHelp(this);
}

// ---- the client road: the window lends its line --------------------------------------------

void frmMain::readAll_Click() {
    const std::optional<tools::LineLoan> loan = lendLineToTool();
    if (!loan) {
        return;
    }
    auto log = [this](const ByteFrame& frame, const char* direction) {
        if (AllowMonitor) {
            AppendLog(QString::fromUtf8(direction) + QStringLiteral("\r\n") +
                      QString::fromStdString(GetHEXString(frame)));
        }
    };
    tools::ReadAllReceivers receivers{
        [log](const ByteFrame& frame) { log(frame, text::kSent); },
        [this, log](const ByteFrame& reply, const ReplyResult& result) {
            log(reply, text::kReceived);
            if (result.exceptionCode && AllowMonitor) {
                AppendLog(QString::fromStdString(ExceptionText(*result.exceptionCode)));
            }
        },
        [this](std::string_view button, const QString& why) { logReadAllFailure(button, why); },
        [this](int read, int failed, std::int64_t elapsedUs) {
            logReadAllEnd(read, failed, elapsedUs);
        },
    };
    readAll_ = new tools::ReadAll(adaptedMaker()(loan->device, loan->label, loan->line),
                                  road_->clock(), protocol_, panel_, std::move(receivers));
    readAll_->setParent(this);
    if (!readAll_->start()) {
        const PortError error = readAll_->error();
        AppendLog(QCoreApplication::translate("kt26::frmMain", "全部读取: 无法打开 %1: %2")
                      .arg(loan->label, error.detail.isEmpty() ? error.device : error.detail));
        delete readAll_;
        readAll_ = nullptr;
        releaseFromClient();
    }
}

// The value by its frame's caption: "全部读取: 实时温度 无应答".
void frmMain::logReadAllFailure(std::string_view button, const QString& why) {
    const QString name = QString::fromUtf8(button.data(), qsizetype(button.size()));
    const QWidget* w = button.empty() ? nullptr : control(name);
    const auto* frame = w ? qobject_cast<const QGroupBox*>(w->parentWidget()) : nullptr;
    const QString what = frame ? frame->title() + QLatin1Char(' ') : QString();
    AppendLog(QCoreApplication::translate("kt26::frmMain", "全部读取: %1").arg(what + why));
}

void frmMain::logReadAllEnd(int read, int failed, std::int64_t elapsedUs) {
    AppendLog(
        QCoreApplication::translate("kt26::frmMain", "全部读取: 读取 %1 项, 失败 %2 项, 用时 %3 ms")
            .arg(read)
            .arg(failed)
            .arg((elapsedUs + 500) / 1000));
    // The last callback of the read is still on the stack.
    readAll_->deleteLater();
    readAll_ = nullptr;
    releaseFromClient();
}

// The station the buttons would send to, or the buttons' own refusal of the field. A tool
// also writes: the broadcast address, which every module on the line acts on, only when the
// field says 0, never for a number that cuts or rounds to it ("256", "0.4").
std::optional<std::uint8_t> frmMain::toolStation() {
    const std::optional<std::uint8_t> station = StationAddress(panel_);
    if (!station) {
        panel_.showMessage(BadInputMessage("Slaveaddr", InputRule::Integer32), PanelIcon::None, {});
        return std::nullopt;
    }
    if (*station == 0 && !StationFieldSaysZero(panel_)) {
        messages_.show({text::Tr(text::kToolBroadcast)
                            .arg(QString::fromStdString(panel_.text("Slaveaddr")).trimmed()),
                        MessageIcon::Information});
        return std::nullopt;
    }
    return station;
}

// The line and the station for a tool on the client's road, or why not (said to the operator);
// while a scan runs, or a tool has the line, nothing.
std::optional<tools::LineLoan> frmMain::lendLineToTool() {
    if (!oComm_ || clientOwnsPort_ || protocol_.PendingReply == ReplyKind::Scanning) {
        return std::nullopt;
    }
    const std::optional<std::uint8_t> station = toolStation();
    if (!station) {
        return std::nullopt;
    }
    std::optional<tools::LineLoan> loan = lendLine();
    if (!loan) {
        return std::nullopt;
    }
    loan->station = *station;
    if (!road_) {
        road_ = tools::SerialRoad();
    }
    return loan;
}

// The window's port closes for the client, whose transport opens the same device at the same
// settings.
std::optional<tools::LineLoan> frmMain::lendLine() {
    if (!oComm_->PortOpen()) {
        messages_.show({QString::fromUtf8(text::kPortNotOpen), MessageIcon::Information});
        return std::nullopt;
    }
    const std::int32_t port = oComm_->Port();
    tools::LineLoan loan{library_.describe(port).device, PortName(port),
                         tools::LineOfWindow(Combt_->currentText().toInt(),
                                             panel_.listIndex("StopBit"),
                                             panel_.listIndex("Parity")),
                         storedKeys_.keys};
    holdForClient();
    return loan;
}

// The window lets go of its port, if it has it open, and its buttons wait disabled until
// releaseFromClient().
void frmMain::holdForClient() {
    reopen_ = oComm_->PortOpen();
    Timer1_->setEnabled(false);
    replyWatch_->setEnabled(false);
    oComm_->CloseComm();
    clientOwnsPort_ = true;
    waiting_.clear();
    // Every button and list waits; CLR touches only the monitor.
    for (QWidget* w : clientArea_->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w);
        if (control && w->isEnabled() && w->objectName() != QLatin1String("Command23")) {
            w->setEnabled(false);
            waiting_ << w;
        }
    }
    for (QAction* action : menu_->moduleActions()) {
        action->setEnabled(false);
    }
}

// The port that was open opens again, at what the port panel says now: a found module's
// port and settings, or what it was.
void frmMain::releaseFromClient() {
    clientOwnsPort_ = false;
    for (QWidget* w : std::as_const(waiting_)) {
        w->setEnabled(true);
    }
    waiting_.clear();
    for (QAction* action : menu_->moduleActions()) {
        action->setEnabled(true);
    }
    if (!oComm_ || !reopen_) {
        return;
    }
    reopen_ = false;
    const int port = PortNumberOf(ComboPort_->currentText());
    const std::int32_t rate = Combt_->currentText().toInt();
    const OpenStatus status =
        oComm_->OpenComm(port, rate, panel_.listIndex("StopBit"), panel_.listIndex("Parity"));
    SetButtonState();
    if (status == OpenStatus::Opened) {
        portOpenedAt(rate); // a found module's or an applied profile's settings
    } else {
        setLineSettingsEnabled(true);
        AppendLog(OpenFailureText(port, rate, status, oComm_->LastError()));
    }
}

void frmMain::dropClientWork() {
    delete readAll_;
    readAll_ = nullptr;
    delete findDialog_;
    delete toolDialog_;
}

// ---- 查找模块 ---------------------------------------------------------------------------------

void frmMain::findModule_Click() {
    if (!oComm_ || clientOwnsPort_ || protocol_.PendingReply == ReplyKind::Scanning) {
        return;
    }
    std::vector<tools::FindPort> ports;
    for (int i = 0; i < ComboPort_->count(); ++i) {
        const int port = PortNumberOf(ComboPort_->itemText(i));
        if (port > 0) {
            ports.push_back({PortName(port), library_.describe(port).device});
        }
    }
    if (ports.empty()) {
        messages_.show({QString::fromUtf8(text::kNoPortFound), MessageIcon::Information,
                        QString::fromUtf8(text::kWarning)});
        return;
    }
    if (!road_) {
        road_ = tools::SerialRoad();
    }
    holdForClient();
    findDialog_ = new tools::FindDialog(std::move(ports), adaptedMaker(), road_->clock(), this);
    findDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(findDialog_, &tools::FindDialog::chosen, this,
            [this](const commission::FindHit& hit) { useFound(hit); });
    connect(findDialog_, &QDialog::finished, this, [this] { releaseFromClient(); });
    findDialog_->open();
}

void frmMain::useFound(const commission::FindHit& hit) {
    setPortPanel(hit.port, hit.settings);
    AppendLog(QCoreApplication::translate("kt26::frmMain", "查找模块: %1 %2, 站地址 %3")
                  .arg(hit.port, commission::LineText(hit.settings.line))
                  .arg(hit.settings.station));
}

// A module's port, line settings and station go into the port panel, as the operator would
// pick them. The lists' texts stand in the order of their codes' table.
static_assert(text::kPcStop.size() == kStopBitsList.size() &&
              text::kPcParity.size() == kParityList.size());
void frmMain::setPortPanel(const QString& port, const commission::ModuleSettings& at) {
    const LineSettings& line = at.line;
    ComboPort_->setCurrentIndex(ComboPort_->findText(port));
    Combt_->setCurrentIndex(Combt_->findText(QString::number(line.rate)));
    const tools::WindowLists lists = tools::WindowListsOf(line);
    panel_.setListIndex("StopBit", lists.stopBit);
    panel_.setListIndex("Parity", lists.parity);
    panel_.setText("Slaveaddr", std::to_string(at.station));
}

// The values read back after an apply, each in its field as its read button would show the
// module's reply: the button's command blanks the field, the window's decoding fills it. A
// value not read back stays blank. What the window awaits is left as it was.
void frmMain::showReadBack(const std::vector<client::ValueResult>& values) {
    const ReplyKind awaited = protocol_.PendingReply;
    for (const client::ValueResult& v : values) {
        const std::string_view button = ReadButtonOf(*v.entry, panel_);
        if (button.empty() || !protocol_.RunCommand(button, panel_)) {
            continue;
        }
        if (v.ok()) {
            protocol_.ProcessReply(v.io.reply, panel_);
        }
    }
    protocol_.PendingReply = awaited;
}

// ---- 档案 -------------------------------------------------------------------------------------

void frmMain::profiles_Click() {
    openToolDialog([this](const tools::LineLoan& loan) {
        auto* dialog =
            new tools::ProfileDialog(loan, adaptedMaker(), road_->clock(), messages_, this);
        const QString port = loan.label;
        connect(dialog, &tools::ProfileDialog::moduleAt, this,
                [this, port, dialog](const commission::ModuleSettings& now) {
                    setPortPanel(port, now);
                    if (const auto& report = dialog->lastReport()) {
                        showReadBack(report->finalValues);
                    }
                });
        connect(dialog, &tools::ProfileDialog::said, this, [this](const QString& line) {
            AppendLog(QCoreApplication::translate("kt26::frmMain", "档案: %1").arg(line));
        });
        return dialog;
    });
}

void frmMain::records_Click() {
    openToolDialog([this](const tools::LineLoan& loan) {
        auto* dialog = new tools::RecordsDialog(loan, adaptedMaker(), road_->clock(),
                                                commission::DefaultRecordPath(), this);
        connect(dialog, &tools::RecordsDialog::said, this, [this](const QString& line) {
            AppendLog(QCoreApplication::translate("kt26::frmMain", "调试记录: %1").arg(line));
        });
        return dialog;
    });
}

// A tool over the module on the window's line, at the window's station address: the window
// lends the line for as long as the dialog is open.
void frmMain::openToolDialog(const std::function<QDialog*(const tools::LineLoan&)>& make) {
    const std::optional<tools::LineLoan> loan = lendLineToTool();
    if (!loan) {
        return;
    }
    QDialog* dialog = make(*loan);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { releaseFromClient(); });
    toolDialog_ = dialog;
    dialog->open();
}

} // namespace kt26
