// SPDX-License-Identifier: MIT
// 视图 → 回波抑制 and RS-485 方向控制: what the adapter on the chosen port needs, remembered
// per port and taken from the store at every open of the port, the window's and its tools'.
// The echo setting also holds at once on an open port; the RS-485 mode waits for the next
// open, as the rate does.
#include "ui/main/frmmain.h"
#include "ui/main/mainmenu.h"
#include "ui/main/porttexts.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>
#include <string_view>
#include <utility>

namespace kt26 {

namespace {

// Stored by the names kt26ctl's --echo takes, capitalised as [Port] Parity keeps "None".
EchoMode StoredEcho(const SettingsStore& store, const QString& port) {
    const QString text = store.get(kEchoSection, port).value_or(QString()).trimmed().toLower();
    return EchoModeByName(text.toStdString()).value_or(EchoMode::Off);
}

bool StoredRs485(const SettingsStore& store, const QString& port) {
    return store.get(kRs485Section, port).value_or(QString()).trimmed() == QLatin1String("1");
}

QString EchoName(EchoMode mode) {
    const std::string_view name = EchoModeName(mode);
    const QString text = QString::fromLatin1(name.data(), qsizetype(name.size()));
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

void frmMain::connectAdapterMenu() {
    for (const auto& [action, mode] :
         {std::pair{menu_->echoOff, EchoMode::Off}, std::pair{menu_->echoOn, EchoMode::On},
          std::pair{menu_->echoAuto, EchoMode::Auto}}) {
        const EchoMode m = mode;
        connect(action, &QAction::triggered, this, [this, m] { echo_Click(m); });
    }
    connect(menu_->rs485, &QAction::toggled, this, [this](bool on) { rs485_Click(on); });
    // Where the system has no RS-485 mode to ask for, there is nothing to choose.
    menu_->rs485->setEnabled(Rs485Offered());
}

void frmMain::echo_Click(EchoMode mode) {
    const int port = PortNumberOf(ComboPort_->currentText());
    if (port == 0) {
        showAdapterSettings();
        return;
    }
    settings_.save(kEchoSection, PortName(port), EchoName(mode));
    adapterLine_->setEcho(port, mode);
}

void frmMain::rs485_Click(bool on) {
    const int port = PortNumberOf(ComboPort_->currentText());
    if (port == 0) {
        showAdapterSettings();
        return;
    }
    settings_.save(kRs485Section, PortName(port), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// What is remembered for the chosen port; with no port chosen, nothing to set.
void frmMain::showAdapterSettings() {
    const int port = PortNumberOf(ComboPort_->currentText());
    const EchoMode echo = port == 0 ? EchoMode::Off : StoredEcho(settings_, PortName(port));
    QAction* checked = echo == EchoMode::On     ? menu_->echoOn
                       : echo == EchoMode::Auto ? menu_->echoAuto
                                                : menu_->echoOff;
    for (QAction* a : {menu_->echoOff, menu_->echoOn, menu_->echoAuto}) {
        const QSignalBlocker quiet(a);
        a->setChecked(a == checked);
        a->setEnabled(port != 0);
    }
    const QSignalBlocker quiet(menu_->rs485);
    menu_->rs485->setChecked(port != 0 && StoredRs485(settings_, PortName(port)));
}

AdapterSettings frmMain::storedAdapter(const QString& port) const {
    return {StoredEcho(settings_, port), StoredRs485(settings_, port)};
}

// The menu's tools open their ports with what is remembered for each, as the window does.
tools::TransportMaker frmMain::adaptedMaker() const {
    return [this, maker = road_->maker()](const QString& device, const QString& label,
                                          const LineSettings& line) {
        auto transport = maker(device, label, line);
        transport->setAdapter(storedAdapter(label));
        return transport;
    };
}

} // namespace kt26
