// SPDX-License-Identifier: MIT
#include "ui/main/frmmain.h"

#include "codec/frame.h"
#include "protocol/modulelists.h"
#include "ui/main/layout.h"
#include "ui/main/mainmenu.h"
#include "ui/main/outcomes.h"
#include "ui/main/porttexts.h"
#include "ui/main/protocolwords.h"
#include "ui/main/screenfit.h"
#include "ui/main/storedsettings.h"
#include "ui/main/texts.h"
#include "ui/main/windowicon.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/popupcombobox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace kt26 {

namespace {

constexpr int kReplyWaitMs = 300;
constexpr int kGuardedRateIndex = kUnsupportedRateCode;  // "43000", which no PC port supports
constexpr int kGuardRateIndex = kUnsupportedRateShownAs; // "9600"
constexpr char kProbeRequest[] = "00 03 00 00 00 05";

QString hexText(const Bytes& bytes) {
    return QString::fromStdString(GetHEXString(bytes));
}

QString caption() {
    return text::Tr(text::kCaptionPrefix) + QUrl(QString::fromUtf8(kMakerAddress)).host().toUpper();
}

QSize wholeSize(QSize client, const QMenuBar& bar) {
    const int barHeight = bar.heightForWidth(client.width());
    return {client.width(),
            client.height() + (barHeight > 0 ? barHeight : bar.sizeHint().height())};
}

} // namespace

frmMain::frmMain(Clock& time, SerialLibrary& library, SettingsStore& settings,
                 MessageService& messages, QWidget* parent)
    : QWidget(parent), time_(time), library_(library),
      adapterLine_(std::make_unique<EchoLine>(library)), settings_(settings), messages_(messages),
      panel_(widgets_, messages), timerPCComm_(time.createTimer()), Timer1_(time.createTimer()),
      replyWatch_(time.createTimer()) {
    adapterLine_->setLookup([this](int port) { return storedAdapter(PortName(port)); });
    setUpWindow();
    widgets_ = BuildLayout(*clientArea_);
    txtMonitor_ = control<MonitorEdit>(QStringLiteral("txtMonitor"));
    // An operator reading or copying a line keeps it under a stream of new ones.
    txtMonitor_->setKeepOperatorPlace(true);
    ComboPort_ = control<QComboBox>(QStringLiteral("ComboPort"));
    Combt_ = control<QComboBox>(QStringLiteral("Combt"));
    bt_ = control<QComboBox>(QStringLiteral("bt"));
    // The link binds the poll timer at Load; the reply timer waits disabled.
    timerPCComm_->setInterval(0);
    Timer1_->setEnabled(false);
    Timer1_->setInterval(kReplyWaitMs);
    // The window's own handler connects first, so it runs before a detector's on each tick.
    Timer1_->Tick.connect([this] { Timer1_Timer(); });
    replyWatch_->setEnabled(false);
    replyWatch_->Tick.connect([this] { replyWatch_Timer(); });
    connectControls();
    connectMenu();
}

frmMain::~frmMain() {
    Unload();
}

void frmMain::setUpWindow() {
    setWindowTitle(caption());
    // The program's own icon, when the start routine has set one, is every window's already;
    // drawing ours would be work thrown away.
    if (QGuiApplication::windowIcon().isNull()) {
        setWindowIcon(DefaultWindowIcon());
    }
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont(kWindowPointSize));
    // The menu bar sits above the client area, outside it, so the window is the bar's height
    // taller than the client area. On a screen too small for both, the client area scrolls;
    // a window made larger gives the room to the monitor (growMonitor).
    clientArea_ = new QWidget;
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    clientArea_->setMinimumSize(px(kClientWidthTwips), px(kClientHeightTwips));
    clientArea_->installEventFilter(this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("clientScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(clientArea_);
    menu_ = new MainMenu(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu_->bar());
    layout->addWidget(scroll_);
    fitToScreen();
}

// The window opens at its own size, or the room there is; it may grow, never shrink below
// that, and a screen with less room takes it back to what fits.
void frmMain::fitToScreen() {
    const QSize whole =
        wholeSize(QSize(px(kClientWidthTwips), px(kClientHeightTwips)), *menu_->bar());
    const QSize room = RoomOnScreen(*this);
    const QSize fitted = FittedSize(whole, room, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setMinimumSize(fitted);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(isVisible() ? size().boundedTo(room).expandedTo(fitted) : fitted);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clientArea_ && event->type() == QEvent::Resize && txtMonitor_) {
        growMonitor();
    }
    return QWidget::eventFilter(watched, event);
}

// Every control keeps its place and size; the monitor takes whatever the client area has
// beyond its own size, across and down.
void frmMain::growMonitor() {
    static const ControlRow& row =
        *std::find_if(LayoutTable().begin(), LayoutTable().end(),
                      [](const ControlRow& r) { return std::string_view(r.name) == "txtMonitor"; });
    const QSize extra = (clientArea_->size() - QSize(px(kClientWidthTwips), px(kClientHeightTwips)))
                            .expandedTo(QSize(0, 0));
    txtMonitor_->setGeometry(px(row.left), px(row.top), px(row.width) + extra.width(),
                             px(row.height) + extra.height());
}

// A window moved to another screen, or a screen whose panels changed, fits again.
void frmMain::followScreen() {
    QWindow* handle = windowHandle();
    if (followingScreen_ || !handle) {
        return;
    }
    followingScreen_ = true;
    auto watch = [this](QScreen* screen) {
        disconnect(screenArea_);
        if (screen) {
            screenArea_ = connect(screen, &QScreen::availableGeometryChanged, this,
                                  [this] { fitToScreen(); });
        }
        fitToScreen();
    };
    connect(handle, &QWindow::screenChanged, this, watch);
    watch(handle->screen());
}

void frmMain::connectControls() {
    auto button = [this](const char* name) {
        return control<QPushButton>(QString::fromUtf8(name));
    };
    connect(button("cmdOpenPort"), &QPushButton::clicked, this, [this] { cmdOpenPort_Click(); });
    connect(button("cmdClosePort"), &QPushButton::clicked, this, [this] { cmdClosePort_Click(); });
    connect(button("Command23"), &QPushButton::clicked, this, [this] { Command23_Click(); });
    connect(button("Command1"), &QPushButton::clicked, this, [this] { Command1_Click(); });
    for (std::string_view name : Protocol::Buttons()) {
        const std::string owned(name);
        connect(button(owned.c_str()), &QPushButton::clicked, this,
                [this, owned] { button_Click(owned); });
    }
    // Change and Click: a selection from code raises it as the operator's does.
    connect(bt_, &QComboBox::currentIndexChanged, this, [this] { bt_Change(); });
    connect(bt_, &QComboBox::activated, this, [this] { bt_Change(); });
    // The PC side's parity and stop bits are remembered as they change, by the operator or by
    // a found module's or an applied profile's settings.
    for (const char* name : {"StopBit", "Parity"}) {
        connect(control<QComboBox>(QString::fromUtf8(name)), &QComboBox::currentIndexChanged, this,
                [this] { saveLineSettings(); });
    }
    // 回波抑制 and RS-485 show what is remembered for the port chosen.
    connect(ComboPort_, &QComboBox::currentIndexChanged, this, [this] { showAdapterSettings(); });
    if (auto* ports = qobject_cast<PopupComboBox*>(ComboPort_)) {
        connect(ports, &PopupComboBox::aboutToShowPopup, this, [this] { refreshPortList(); });
    }
}

// A change of language (ui/main/language.h) puts up every caption, tooltip and list entry
// again; field values, selections, list indexes and the monitor's lines stay.
void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void frmMain::retranslate() {
    if (menu_) {
        menu_->retranslate();
        showLanguage();
    }
    setWindowTitle(caption());
    ApplyLayoutTexts(widgets_);
    describePorts();
}

// Each port entry's tooltip names its device ("/dev/ttyUSB0 (虚拟模块)").
void frmMain::describePorts() {
    for (int i = 0; i < ComboPort_->count(); ++i) {
        const int port = PortNumberOf(ComboPort_->itemText(i));
        if (port > 0) {
            ComboPort_->setItemData(i, PortTooltip(library_.describe(port)), Qt::ToolTipRole);
        }
    }
}

QWidget* frmMain::control(const QString& name) const {
    const auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

// ---- Load and Unload --------------------------------------------------------------------

void frmMain::setVisible(bool visible) {
    if (visible && !loaded_) {
        Load();
        fitToScreen();
        centreOnScreen();
        QWidget::setVisible(visible);
        // Now framed: the fit and the centre take the frame's real size.
        followScreen();
        centreOnScreen();
    } else {
        QWidget::setVisible(visible);
    }
    if (visible) {
        txtMonitor_->setFocus();
    }
}

// The frame is centred, and kept inside the available area when it only just fits.
void frmMain::centreOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    QPoint topLeft = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    topLeft.setX(std::max(topLeft.x(), area.left()));
    topLeft.setY(std::max(topLeft.y(), area.top()));
    move(topLeft);
}

void frmMain::Load() {
    loaded_ = true;
    AllowMonitor = true;
    storedKeys_ = StoredModuleKeys(settings_);
    protocol_.keys = storedKeys_.keys;
    oAC_ = newScanSession();
    oComm_ = std::make_shared<cComm>(*adapterLine_, time_);
    oComm_->InitObject(*timerPCComm_);
    oComm_->OnComm.connect([this] { oComm_OnComm(); });
    oComm_->OnPortLost.connect([this](const PortError& e) { oComm_OnPortLost(e); });
    oComm_->OnSend.connect([this](const Bytes& frame) { oComm_OnSend(frame); });
    SetButtonState();
    panel_.setListIndex("StopBit", 0);
    panel_.setListIndex("Parity", 0);
    fillPortList();
    reportRefusedPorts();
    selectStored(Combt_, kBaudrateKey, false);
    restoreLineSettings();
    restoreShowOutcomes();
    showAdapterSettings();
}

// A device that the user may not open is not in the list; without a word here a technician
// not yet in its group would see only "未发现串口!". A refresh of the list tells only what is
// new since the last sweep.
void frmMain::reportRefusedPorts() {
    std::map<std::int32_t, PortError::Kind> refused;
    for (const auto& [port, error] : oComm_->SweepRefusals()) {
        if (error.kind != PortError::Kind::NoPermission) {
            continue;
        }
        refused.emplace(port, error.kind);
        const auto before = reportedRefusals_.find(port);
        if (before == reportedRefusals_.end() || before->second != error.kind) {
            AppendLog(PortRefusedText(port, error));
        }
    }
    reportedRefusals_ = std::move(refused);
}

void frmMain::fillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t n = oComm_->GetComPortList(ports);
    if (n <= 0) {
        messages_.show(
            {text::Tr(text::kNoPortFound), MessageIcon::Information, text::Tr(text::kWarning)});
        return;
    }
    ports.resize(static_cast<std::size_t>(n));
    listPorts(ports);
    selectStoredPort();
}

void frmMain::listPorts(const std::vector<std::int32_t>& ports) {
    ComboPort_->clear();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ComboPort_->addItem(PortName(ports[i]));
    }
    describePorts();
    FitPopupToEntries(*ComboPort_);
}

// Our own key names the port by its number, so a list that changed since the last run never
// selects another port: a remembered port that is not listed leaves nothing selected. Without
// the key the stored index selects, as it always has.
void frmMain::selectStoredPort() {
    if (const std::optional<int> number = StoredComNumber(settings_)) {
        ComboPort_->setCurrentIndex(ComboPort_->findText(PortName(*number)));
        return;
    }
    selectStored(ComboPort_, kComPortKey, true);
}

// The sweep runs only while the port is closed and no scan runs: the list is disabled while
// the port is open, and a sweep would open and close every other number under an exchange.
void frmMain::refreshPortList() {
    if (!oComm_ || oComm_->PortOpen() || protocol_.PendingReply == ReplyKind::Scanning) {
        return;
    }
    const int selected = PortNumberOf(ComboPort_->currentText());
    std::vector<std::int32_t> ports;
    const std::int32_t n = oComm_->GetComPortList(ports);
    ports.resize(static_cast<std::size_t>(std::max(n, 0)));
    listPorts(ports);
    if (selected != 0) {
        ComboPort_->setCurrentIndex(ComboPort_->findText(PortName(selected)));
    } else if (const std::optional<int> number = StoredComNumber(settings_)) {
        ComboPort_->setCurrentIndex(ComboPort_->findText(PortName(*number)));
    } else {
        ComboPort_->setCurrentIndex(-1);
    }
    reportRefusedPorts();
}

// A stored value that is not a number, or not an index of the list, selects entry 0; for the
// port list -1 selects nothing, as the value of a list with no selection.
void frmMain::selectStored(QComboBox* list, const QString& key, bool noneAllowed) {
    const std::optional<int> k = StoredIndex(settings_, kConfigSection, key);
    const bool usable = k && *k < list->count() && (*k >= 0 || (noneAllowed && *k == -1));
    list->setCurrentIndex(usable ? *k : 0);
}

void frmMain::saveSettings() {
    settings_.save(kConfigSection, kComPortKey, QString::number(ComboPort_->currentIndex()));
    settings_.save(kConfigSection, kBaudrateKey, QString::number(Combt_->currentIndex()));
    if (const int port = PortNumberOf(ComboPort_->currentText()); port != 0) {
        settings_.save(kPortSection, kComNumberKey, QString::number(port));
    }
    saveLineSettings();
}

namespace {

template <std::size_t N> QStringList names(const std::array<const char*, N>& entries) {
    QStringList out;
    for (const char* entry : entries) {
        out << QString::fromUtf8(entry);
    }
    return out;
}

struct LineSetting {
    const char* list;
    const QString& key;
    QStringList names;
};

const std::array<LineSetting, 2>& lineSettings() {
    static const std::array<LineSetting, 2> settings{
        LineSetting{"Parity", kParityKey, names(text::kPcParity)},
        LineSetting{"StopBit", kStopBitsKey, names(text::kPcStop)},
    };
    return settings;
}

} // namespace

// Our own keys beside the port's number, by the entries' names; a name that is not an entry
// leaves Load's choice, "None" and "1".
void frmMain::restoreLineSettings() {
    for (const LineSetting& setting : lineSettings()) {
        if (const std::optional<int> entry =
                StoredEntry(settings_, kPortSection, setting.key, setting.names)) {
            panel_.setListIndex(setting.list, *entry);
        }
    }
    lineSettingsRestored_ = true;
}

void frmMain::saveLineSettings() {
    if (!lineSettingsRestored_) {
        return; // Load's own selections are not the operator's
    }
    for (const LineSetting& setting : lineSettings()) {
        const int entry = panel_.listIndex(setting.list);
        if (entry >= 0 && entry < setting.names.size()) {
            settings_.save(kPortSection, setting.key, setting.names[entry]);
        }
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void frmMain::Unload() {
    if (!loaded_) {
        return;
    }
    saveLineSettings();
    lineSettingsRestored_ = false;
    loaded_ = false;
    dropClientWork();
    oComm_->CloseComm();
    Timer1_->setEnabled(false);
    replyWatch_->setEnabled(false);
    sessionLog_.stop();
    oAC_.reset();
    oComm_.reset();
}

// ---- port panel ---------------------------------------------------------------------------

void frmMain::SetButtonState() {
    const bool open = oComm_ && oComm_->PortOpen();
    ComboPort_->setEnabled(!open);
    control(QStringLiteral("cmdOpenPort"))->setEnabled(!open);
    control(QStringLiteral("cmdClosePort"))->setEnabled(open);
}

void frmMain::setLineSettingsEnabled(bool enabled) {
    for (const char* name : {"Command1", "Combt", "StopBit", "Parity"}) {
        control(QString::fromUtf8(name))->setEnabled(enabled);
    }
    // Taken at the open, like the rate: it waits with them while the port is open.
    menu_->rs485->setEnabled(enabled && Rs485Offered());
}

void frmMain::cmdOpenPort_Click() {
    const int port = PortNumberOf(ComboPort_->currentText());
    if (!oComm_ || port == 0 || Combt_->currentIndex() < 0) {
        return;
    }
    const std::int32_t rate = Combt_->currentText().toInt();
    const OpenStatus status =
        oComm_->OpenComm(port, rate, panel_.listIndex("StopBit"), panel_.listIndex("Parity"));
    SetButtonState();
    saveSettings();
    if (status == OpenStatus::Opened) {
        portOpenedAt(rate);
    } else {
        AppendLog(OpenFailureText(port, rate, status, oComm_->LastError()));
    }
}

// Only an open port fixes its line settings; after a failure the operator picks again. The
// advice of 无应答 names the rate and parity it opened at.
void frmMain::portOpenedAt(std::int32_t rate) {
    setLineSettingsEnabled(false);
    openRate_ = rate;
    openParity_ = control<QComboBox>(QStringLiteral("Parity"))->currentText();
}

void frmMain::cmdClosePort_Click() {
    if (!oComm_) {
        return;
    }
    oComm_->CloseComm();
    replyWatch_->setEnabled(false);
    SetButtonState();
    setLineSettingsEnabled(true);
}

void frmMain::oComm_OnPortLost(const PortError& error) {
    replyWatch_->setEnabled(false);
    SetButtonState();
    setLineSettingsEnabled(true);
    AppendLog(PortLostText(oComm_->Port(), error));
}

// ---- requests and replies -----------------------------------------------------------------

void frmMain::button_Click(std::string_view button) {
    if (!oComm_) {
        return;
    }
    if (const std::optional<QString> problem = keyProblemOf(button)) {
        messages_.show({ProtocolTextShown(problem->toStdString()), MessageIcon::Information});
        return;
    }
    if (const std::optional<std::string> request = protocol_.RunCommand(button, panel_)) {
        SendCommand(*request);
    }
}

std::optional<QString> frmMain::keyProblemOf(std::string_view button) const {
    const std::optional<Protocol::Key> key = Protocol::KeyOf(button);
    if (!key) {
        return std::nullopt;
    }
    return *key == Protocol::Key::Restart ? storedKeys_.restartProblem : storedKeys_.resetProblem;
}

void frmMain::SendCommand(const std::string& requestText) {
    const std::optional<ByteFrame> frame = BuildFrame(requestText);
    if (!frame) {
        return; // commands yield well-formed text only
    }
    if (!oComm_ || !oComm_->PortOpen()) {
        messages_.show({text::Tr(text::kPortNotOpen), MessageIcon::Information});
        return;
    }
    if (!oComm_->SendData(*frame)) {
        record(Traffic::SendFailed, *frame);
        AppendLog(text::Tr(text::kSendFailed) + hexText(*frame));
        return;
    }
    record(Traffic::Sent, *frame);
    if (AllowMonitor) {
        AppendLog(text::Tr(text::kSent) + QStringLiteral("\r\n") + hexText(*frame));
    }
    awaitReply(*frame);
}

// The scan's probes; the window's own requests are recorded where they are sent, with
// whether they went out whole.
void frmMain::oComm_OnSend(const Bytes& frame) {
    if (protocol_.PendingReply == ReplyKind::Scanning) {
        record(Traffic::Sent, frame);
    }
}

void frmMain::oComm_OnComm() {
    if (protocol_.PendingReply == ReplyKind::Scanning) {
        return;
    }
    replyWatch_->setEnabled(false);
    Timer1_->restart();
}

void frmMain::Timer1_Timer() {
    Timer1_->setEnabled(false);
    if (protocol_.PendingReply == ReplyKind::Scanning || !oComm_) {
        return;
    }
    // The link hands out one stale byte when it holds none: only DataLen counts as framed.
    const std::int32_t framed = oComm_->DataLen();
    const Bytes reply = oComm_->GetData();
    const ReplyResult result = protocol_.ProcessReply(reply, panel_);
    if (!result.accepted) {
        if (framed > 0) {
            record(Traffic::BadCrc, reply);
            if (AllowMonitor && showOutcomes_) {
                AppendLog(BadCrcText(reply));
            }
        }
        return;
    }
    if (result.exceptionCode) {
        record(Traffic::Refused, reply,
               QString::fromStdString(ExceptionText(*result.exceptionCode)));
    } else {
        record(Traffic::Received, reply);
    }
    if (!AllowMonitor) {
        return;
    }
    AppendLog(text::Tr(text::kReceived) + QStringLiteral("\r\n") + hexText(reply));
    if (result.exceptionCode) {
        AppendLog(ProtocolTextShown(ExceptionText(*result.exceptionCode)));
    }
}

// The watch belongs to the latest request: a second one sent before an answer starts it anew,
// as both replies would share the link's buffer anyway.
void frmMain::awaitReply(const Bytes& frame) {
    awaitedStation_ = frame.empty() ? 0 : frame.front();
    replyWatch_->setInterval(NoReplyWaitMs(openRate_, frame.size()));
    replyWatch_->restart();
}

void frmMain::replyWatch_Timer() {
    replyWatch_->setEnabled(false);
    if (protocol_.PendingReply == ReplyKind::Scanning) {
        return;
    }
    const int waited = replyWatch_->interval();
    record(Traffic::NoReply, {}, QString::number(waited) + QStringLiteral(" ms"));
    if (AllowMonitor && showOutcomes_) {
        AppendLog(NoReplyText(waited, openRate_, openParity_, awaitedStation_));
    }
}

// ---- outcomes, time stamps and the session log ------------------------------------------

void frmMain::setShowOutcomes(bool on) {
    showOutcomes_ = on;
    const QSignalBlocker quiet(menu_->showOutcomes);
    menu_->showOutcomes->setChecked(on);
}

// 视图 → 显示通信结果 as last left; without it, what the window was made with.
void frmMain::restoreShowOutcomes() {
    const std::optional<QString> stored = settings_.get(kViewSection, kShowOutcomesKey);
    if (stored &&
        (stored->trimmed() == QLatin1String("1") || stored->trimmed() == QLatin1String("0"))) {
        setShowOutcomes(stored->trimmed() == QLatin1String("1"));
    }
}

bool frmMain::setSessionLogging(bool on) {
    if (!on) {
        sessionLog_.stop();
        return true;
    }
    if (sessionLog_.running()) {
        return true;
    }
    if (!sessionLog_.start()) {
        AppendLog(sessionLog_.error());
        return false;
    }
    return true;
}

void frmMain::recordTraffic(const TrafficEntry& entry) {
    if (!sessionLog_.running()) {
        return;
    }
    if (!sessionLog_.append(time_.wallClock(), entry)) {
        sessionLog_.stop();
        AppendLog(sessionLog_.error());
        SessionLogStopped();
    }
}

void frmMain::record(Traffic what, const Bytes& bytes, const QString& detail) {
    if (sessionLog_.running() && oComm_) {
        recordTraffic({what, oComm_->Port(), bytes, detail});
    }
}

void frmMain::bt_Change() {
    if (bt_->currentIndex() == kGuardedRateIndex) {
        bt_->setCurrentIndex(kGuardRateIndex);
    }
}

// ---- monitor ------------------------------------------------------------------------------

// Appends at the end, so a line costs the same however long the monitor is. Each call ends
// with a line break, as the text started with one; the monitor stores CR LF as '\n'.
void frmMain::AppendLog(const QString& logLine) {
    txtMonitor_->appendLine(showTime_ ? TimeStamp(time_.wallClock()) + logLine : logLine);
}

void frmMain::Command23_Click() {
    txtMonitor_->setPlainText(QStringLiteral(" "));
    txtMonitor_->setTextCursorPosition(txtMonitor_->length());
}

// ---- port scan ------------------------------------------------------------------------------

void frmMain::Command1_Click() {
    if (!oComm_) {
        return;
    }
    panel_.setListIndex("bt", 0);
    panel_.setText("fhGPRSaddr", " ");
    const ByteFrame probe = BuildFrame(kProbeRequest).value();
    control(QStringLiteral("Command1"))->setEnabled(false);
    replyWatch_->setEnabled(false);
    protocol_.PendingReply = ReplyKind::Scanning;
    oAC_ = newScanSession();
    oAC_->Start(oComm_, *Timer1_, probe);
}

std::unique_ptr<ScanSession> frmMain::newScanSession() {
    return std::make_unique<ScanSession>(
        time_, ScanReceivers{
                   [this](std::int32_t p, std::int32_t r) { oAC_StartDetect(p, r); },
                   [this](std::int32_t p, std::int32_t r, bool ok) { oAC_EndDetect(p, r, ok); },
                   [this](const Bytes& d, bool& more) { oAC_RecvData(d, more); },
                   [this] { oAC_AllOK(); },
               });
}

void frmMain::oAC_StartDetect(std::int32_t port, std::int32_t rate) {
    AppendLog(text::Tr(text::kScanStart) + QString::number(port) + text::Tr(text::kScanRate) +
              QString::number(rate));
}

void frmMain::oAC_EndDetect(std::int32_t port, std::int32_t rate, bool isOK) {
    AppendLog(text::Tr(text::kScanEnd) + QString::number(port) + text::Tr(text::kScanRate) +
              QString::number(rate) + QStringLiteral(", ") +
              text::Tr(isOK ? text::kScanOk : text::kScanTimeout));
}

void frmMain::oAC_RecvData(const Bytes& outData, bool& isContinue) {
    record(Traffic::Received, outData);
    AppendLog(text::Tr(text::kScanReply) + QStringLiteral("\r\n") + text::Tr(text::kScanIndent) +
              hexText(outData));
    isContinue = false;
    const int portEntry = ComboPort_->findText(PortName(oAC()->ComPort()));
    if (portEntry >= 0) {
        ComboPort_->setCurrentIndex(portEntry);
    }
    const int rateEntry = Combt_->findText(QString::number(oAC()->Baudrate()));
    if (rateEntry >= 0) {
        Combt_->setCurrentIndex(rateEntry);
    }
}

void frmMain::oAC_AllOK() {
    AppendLog(text::Tr(text::kScanDone));
    oAC_.reset(); // the detector goes when the tick that raised this has returned
    control(QStringLiteral("Command1"))->setEnabled(true);
}

} // namespace kt26
