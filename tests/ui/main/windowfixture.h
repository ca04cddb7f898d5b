// SPDX-License-Identifier: MIT
#pragma once
// The main window on virtual time with the fake serial library, captured message boxes and
// settings in memory.

#include "testing/fakeseriallibrary.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace kt26::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const char* text) {
    Bytes out;
    for (const QByteArray& b : QByteArray(text).split(' ')) {
        if (!b.isEmpty()) {
            out.push_back(static_cast<std::uint8_t>(b.toUInt(nullptr, 16)));
        }
    }
    return out;
}

struct WindowFixture {
    testing::VirtualClock time;
    FakeSerialLibrary serial{time};
    MemorySettingsStore settings;
    CapturedMessages messages;
    std::unique_ptr<frmMain> window;

    // Creates the window and shows it, which loads it.
    void load() {
        window = std::make_unique<frmMain>(time, serial, settings, messages);
        window->show();
    }

    template <typename T = QWidget> T* c(const char* name) const {
        T* w = window->control<T>(QString::fromUtf8(name));
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    void click(const char* button) { c<QPushButton>(button)->click(); }
    QString text(const char* box) const { return c<QLineEdit>(box)->text(); }
    void setText(const char* box, const QString& t) { c<QLineEdit>(box)->setText(t); }
    int index(const char* list) const { return c<QComboBox>(list)->currentIndex(); }
    void select(const char* list, int i) { c<QComboBox>(list)->setCurrentIndex(i); }
    bool enabled(const char* name) const { return c(name)->isEnabled(); }

    // The monitor's lines; the text always ends with a line break, so the last is empty.
    QStringList monitor() const { return c<MonitorEdit>("txtMonitor")->toPlainText().split('\n'); }

    // Port `port` with the rate entry `rateIndex` of Combt, opened with "打开".
    void openPort(int port, int rateIndex = 5) {
        const int entry = c<QComboBox>("ComboPort")->findText(QStringLiteral("COM%1").arg(port));
        if (entry < 0) {
            qFatal("no entry COM%d", port);
        }
        select("ComboPort", entry);
        select("Combt", rateIndex);
        click("cmdOpenPort");
    }

    // A module on `port` that answers every frame written with `reply`, `delayMs` later.
    void answerWith(int port, const Bytes& reply, std::int64_t delayMs = 20) {
        serial.onWrite = [this, port, reply, delayMs](int p, const Bytes&, int, int) {
            if (p == port) {
                serial.arrive(port, reply, delayMs);
            }
        };
    }
};

} // namespace kt26::testing
