// SPDX-License-Identifier: MIT
#pragma once
// frmMain: the operator's window. Opens the PC port, sends the request of each read and set
// button, has the replies decoded into its controls, and keeps the monitor of the traffic.

#include "link/ccomm.h"
#include "link/echoline.h"
#include "protocol/protocol.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/language.h"
#include "ui/main/scansession.h"
#include "ui/main/sessionlog.h"
#include "ui/main/storedsettings.h"
#include "ui/main/widgetpanel.h"
#include "ui/tools/clientline.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QComboBox;
class QDialog;
class QScrollArea;

namespace kt26 {

namespace client {
struct ValueResult;
} // namespace client
namespace commission {
struct FindHit;
struct ModuleSettings;
} // namespace commission
namespace tools {
class FindDialog;
class ReadAll;
} // namespace tools

class MainMenu;
class MonitorEdit;

class frmMain final : public QWidget {
public:
    frmMain(Clock& time, SerialLibrary& library, SettingsStore& settings, MessageService& messages,
            QWidget* parent = nullptr);
    ~frmMain() override;
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    // Load runs on the first show, before the window appears.
    void setVisible(bool visible) override;

    void AppendLog(const QString& logLine);
    void SetButtonState();
    void SendCommand(const std::string& requestText);

    // Frames sent and accepted go to the monitor; true from Load on.
    bool AllowMonitor = false;

    // Beside the sent and received lines: a request with no reply gets a "无应答" line, bytes
    // that fail their CRC a "校验错误" line. Off in a bare window, whose monitor then holds
    // only the traffic lines; the program turns it on. 视图 → 显示通信结果 switches it, and
    // what it was last left at ([View] ShowOutcomes) holds from Load on.
    void setShowOutcomes(bool on);
    bool showOutcomes() const { return showOutcomes_; }
    // 视图 → 显示时间: each monitor entry starts with the time of day, "11:05:23.456 ".
    // Off at start, so the monitor's lines stand as they always have.
    void setShowTime(bool on) { showTime_ = on; }
    bool showTime() const { return showTime_; }
    // 文件 → 会话日志: every frame sent and received, with time and outcome, appended to
    // sessionLog().fileFor(today). False when it cannot start; the monitor and
    // sessionLog().error() say why. A log that can no longer be written stops itself,
    // says so in the monitor and raises SessionLogStopped.
    [[nodiscard]] bool setSessionLogging(bool on);
    bool sessionLogging() const { return sessionLog_.running(); }
    const SessionLog& sessionLog() const { return sessionLog_; }
    Event<> SessionLogStopped;
    // A frame of the client's road, for the session log (the window's own road logs itself).
    void recordTraffic(const TrafficEntry& entry);

    // Lists the ports again, as opening the port list does; the selected port stays selected
    // while it is listed, and nothing is selected when it has gone.
    void refreshPortList();

    // The window's state and controls, for the start routine and the tests.
    bool loaded() const { return loaded_; }
    ReplyKind PendingReply() const { return protocol_.PendingReply; }
    Protocol& protocol() { return protocol_; }
    Panel& panel() { return panel_; }
    cComm* oComm() const { return oComm_.get(); }
    cAutoComm* oAC() const { return oAC_ ? &oAC_->detector() : nullptr; }
    Timer& timerPCComm() const { return *timerPCComm_; }
    Timer& Timer1() const { return *Timer1_; }
    // The area the layout is drawn in, below the menu bar; every control is placed in it.
    QWidget* clientArea() const { return clientArea_; }
    MainMenu& menu() const { return *menu_; }
    QWidget* control(const QString& name) const;
    template <typename T> T* control(const QString& name) const {
        return dynamic_cast<T*>(control(name));
    }

    // Where 保存监视记录… asks for a file name: a dialog, or the tests' answer. An empty
    // answer is a cancel.
    using FileChooser = std::function<QString(const QString& suggested)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Writes the monitor's text whole to a temporary file and renames it over `path`; the
    // reason when it cannot.
    std::optional<QString> saveMonitorTo(const QString& path) const;

    // Where the menu's tools get their transports and time; the serial port by default.
    void setClientRoad(std::unique_ptr<tools::ClientRoad> road) { road_ = std::move(road); }
    // True while the client has the ports: from the window's close of its link until it has
    // opened it again. The window's own buttons are disabled meanwhile.
    bool clientOwnsPort() const { return clientOwnsPort_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpWindow();
    void retranslate();
    void language_Click(Language language);
    void showLanguage();
    void describePorts();
    void connectControls();
    void connectMenu();
    void fitToScreen();
    void growMonitor();
    void followScreen();
    void centreOnScreen();

    void saveMonitor_Click();
    void readAll_Click();
    std::optional<std::uint8_t> toolStation();
    std::optional<tools::LineLoan> lendLine();
    std::optional<tools::LineLoan> lendLineToTool();
    void holdForClient();
    void releaseFromClient();
    void findModule_Click();
    void useFound(const commission::FindHit& hit);
    void setPortPanel(const QString& port, const commission::ModuleSettings& at);
    void showReadBack(const std::vector<client::ValueResult>& values);
    void profiles_Click();
    void records_Click();
    void openToolDialog(const std::function<QDialog*(const tools::LineLoan&)>& make);
    // Ends the client's work still going, which holds the window's protocol and panel.
    void dropClientWork();
    void logReadAllFailure(std::string_view button, const QString& why);
    void logReadAllEnd(int read, int failed, std::int64_t elapsedUs);
    void about_Click();
    void commandLine_Click();

    void Load();
    void Unload();
    void fillPortList();
    void listPorts(const std::vector<std::int32_t>& ports);
    void selectStoredPort();
    void reportRefusedPorts();
    std::optional<QString> keyProblemOf(std::string_view button) const;
    void restoreSettings();
    void saveSettings();
    void restoreLineSettings();
    void restoreShowOutcomes();
    void saveLineSettings();
    void setLineSettingsEnabled(bool enabled);
    void portOpenedAt(std::int32_t rate);
    void selectStored(QComboBox* list, const QString& key, bool noneAllowed);

    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    void button_Click(std::string_view button);
    void bt_Change();
    void Command23_Click();
    void oComm_OnComm();
    void oComm_OnPortLost(const PortError& error);
    void oComm_OnSend(const Bytes& frame);
    // 视图 → 回波抑制 and RS-485 方向控制 of the port chosen in ComboPort.
    void connectAdapterMenu();
    void echo_Click(EchoMode mode);
    void rs485_Click(bool on);
    void showAdapterSettings();
    AdapterSettings storedAdapter(const QString& port) const;
    tools::TransportMaker adaptedMaker() const;
    void Timer1_Timer();
    void awaitReply(const Bytes& frame);
    void replyWatch_Timer();
    void record(Traffic what, const Bytes& bytes, const QString& detail = {});

    void Command1_Click();
    std::unique_ptr<ScanSession> newScanSession();
    void oAC_StartDetect(std::int32_t port, std::int32_t rate);
    void oAC_EndDetect(std::int32_t port, std::int32_t rate, bool isOK);
    void oAC_RecvData(const Bytes& outData, bool& isContinue);
    void oAC_AllOK();

    Clock& time_;
    SerialLibrary& library_;
    // Under the link: a two-wire adapter's echo and RS-485 mode, port by port.
    std::unique_ptr<EchoLine> adapterLine_;
    SettingsStore& settings_;
    MessageService& messages_;

    QWidget* clientArea_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MainMenu* menu_ = nullptr;
    FileChooser chooseFile_;
    std::unique_ptr<tools::ClientRoad> road_;
    tools::ReadAll* readAll_ = nullptr; // goes once its last callback has returned
    bool clientOwnsPort_ = false;
    QList<QWidget*> waiting_; // controls disabled while the client has the port
    bool reopen_ = false;     // the port was open when the client took it
    QPointer<tools::FindDialog> findDialog_;
    QPointer<QDialog> toolDialog_; // 档案 or 调试记录, while open
    bool followingScreen_ = false;
    QMetaObject::Connection screenArea_;
    std::map<QString, QWidget*> widgets_;
    WidgetPanel panel_;
    Protocol protocol_;
    StoredKeys storedKeys_;
    MonitorEdit* txtMonitor_ = nullptr;
    QComboBox* ComboPort_ = nullptr;
    QComboBox* Combt_ = nullptr;
    QComboBox* bt_ = nullptr;

    // The timers outlive the link and the detector, which hold them. A running scan shares
    // the link, so that a close from inside one of its ticks leaves the tick a live link.
    std::unique_ptr<Timer> timerPCComm_;
    std::unique_ptr<Timer> Timer1_;
    // Runs from a request's send until a reply is announced; its tick is the 无应答 line.
    std::unique_ptr<Timer> replyWatch_;
    std::shared_ptr<cComm> oComm_;
    std::unique_ptr<ScanSession> oAC_;
    bool loaded_ = false;
    bool lineSettingsRestored_ = false; // from the end of Load to Unload

    bool showOutcomes_ = false;
    bool showTime_ = false;
    SessionLog sessionLog_;
    // The line settings the port was opened with, for the hint of a request with no reply.
    int openRate_ = 0;
    QString openParity_;
    int awaitedStation_ = 0;
    // Refused devices already reported, so that a refresh of the list does not repeat them.
    std::map<std::int32_t, PortError::Kind> reportedRefusals_;
};

} // namespace kt26
