// SPDX-License-Identifier: MIT
#include "bench/realwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kt26::bench {

// Works the main form through its named controls, as a user would, and reads results back from
// their text. The form is built on the clock, serial library, settings and message members, which
// are declared before window_ and so are destroyed after it.
RealWindow::RealWindow(const QString& portsFolder)
    : serial_(portsFolder),
      window_(std::make_unique<frmMain>(time_, serial_, settings_, messages_)) {
    window_->show(); // runs its Load
}

RealWindow::~RealWindow() = default;

bool RealWindow::openPort(int port, int rate) {
    auto* ports = window_->control<QComboBox>(QStringLiteral("ComboPort"));
    auto* rates = window_->control<QComboBox>(QStringLiteral("Combt"));
    const int portEntry = ports->findText(QStringLiteral("COM%1").arg(port));
    const int rateEntry = rates->findText(QString::number(rate));
    // findText gives -1 for a missing entry; checking both first leaves the selection untouched
    // when either is absent.
    if (portEntry < 0 || rateEntry < 0) {
        return false;
    }
    ports->setCurrentIndex(portEntry);
    rates->setCurrentIndex(rateEntry);
    click("cmdOpenPort");
    return window_->oComm() && window_->oComm()->PortOpen();
}

QString RealWindow::text(const char* name) const {
    return window_->control<QLineEdit>(QString::fromUtf8(name))->text();
}

void RealWindow::click(const char* name) {
    window_->control<QPushButton>(QString::fromUtf8(name))->click();
}

} // namespace kt26::bench
