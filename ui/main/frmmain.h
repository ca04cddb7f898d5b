// SPDX-License-Identifier: MIT
#pragma once
// frmMain: the operator's window. Opens the PC port, sends the request of each read and set
// button, has the replies decoded into its controls, and keeps the monitor of the traffic.

#include "detect/cautocomm.h"
#include "link/ccomm.h"
#include "protocol/protocol.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "toolkit/timesource.h"
#include "ui/main/storedsettings.h"
#include "ui/main/widgetpanel.h"

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

class QComboBox;

namespace kt26 {

class MonitorEdit;

class frmMain final : public QWidget {
public:
    frmMain(TimeSource& time, SerialLibrary& library, SettingsStore& settings,
            MessageService& messages, QWidget* parent = nullptr);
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

    // The window's state and controls, for the start routine and the tests.
    bool loaded() const { return loaded_; }
    std::int32_t PendingReply() const { return protocol_.PendingReply; }
    Protocol& protocol() { return protocol_; }
    Panel& panel() { return panel_; }
    cComm* oComm() const { return oComm_.get(); }
    cAutoComm* oAC() const { return oAC_.get(); }
    Timer& timerPCComm() const { return *timerPCComm_; }
    Timer& Timer1() const { return *Timer1_; }
    QWidget* control(const QString& name) const;
    template <typename T> T* control(const QString& name) const {
        return dynamic_cast<T*>(control(name));
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void connectControls();

    void Load();
    void Unload();
    void fillPortList();
    void reportRefusedPorts();
    std::optional<QString> keyProblemOf(std::string_view button) const;
    void restoreSettings();
    void saveSettings();
    void setLineSettingsEnabled(bool enabled);
    void selectStored(QComboBox* list, const QString& key, bool noneAllowed);

    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    void button_Click(std::string_view button);
    void bt_Change();
    void Command23_Click();
    void oComm_OnComm();
    void oComm_OnPortLost(const PortError& error);
    void Timer1_Timer();

    void Command1_Click();
    void connectDetector();
    void disconnectDetector();
    void oAC_StartDetect(std::int32_t port, std::int32_t rate);
    void oAC_EndDetect(std::int32_t port, std::int32_t rate, bool isOK);
    void oAC_RecvData(const Bytes& outData, bool& isContinue);
    void oAC_AllOK();
    void afterTimer1Tick();
    void dropReleasedObjects();

    TimeSource& time_;
    SerialLibrary& library_;
    SettingsStore& settings_;
    MessageService& messages_;

    std::map<QString, QWidget*> widgets_;
    WidgetPanel panel_;
    Protocol protocol_;
    StoredKeys storedKeys_;
    MonitorEdit* txtMonitor_ = nullptr;
    QComboBox* ComboPort_ = nullptr;
    QComboBox* Combt_ = nullptr;
    QComboBox* bt_ = nullptr;

    // The timers outlive the link and the detector, which hold them.
    std::unique_ptr<Timer> timerPCComm_;
    std::unique_ptr<Timer> Timer1_;
    std::unique_ptr<cComm> oComm_;
    std::unique_ptr<cAutoComm> oAC_;
    // Objects let go while the detector's tick is on the stack: a detector that raised AllOK,
    // or the detector and link of a window closed from inside a tick. They are destroyed by
    // afterTimer1Tick, Timer1's last receiver during a scan, once that tick has returned.
    std::unique_ptr<cAutoComm> retiredAC_;
    std::unique_ptr<cComm> retiredComm_;
    std::vector<Event<>::Id> detectorConnections_;
    Event<>::Id afterTickConnection_ = 0;
    bool scanRunning_ = false;
    bool inScanTick_ = false;
    bool loaded_ = false;
};

} // namespace kt26
