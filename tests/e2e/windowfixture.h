// SPDX-License-Identifier: MIT
#pragma once
// The real window on real time over the QSerialPort backend, as every test that drives it
// against kt26sim sets it up: a folder of the test's own for the tool's settings and records
// and the modules' port links, the window made and shown, and the steps each test takes on
// it; what it shows is windowfields.h's.

#include "link/qtseriallibrary.h"
#include "tests/e2e/windowfields.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace kt26::testing {

class RealWindow {
public:
    // A module answers in tens of milliseconds at 9600 bit/s, and the window shows a reply
    // about 500 ms after its last byte; this leaves a loaded machine seconds more.
    static constexpr int kReplyTimeoutMs = 3000;
    static constexpr int k9600Entry = 5; // of the rate list

    // Made before any kt26sim starts: the modules pin their links in this folder's ports
    // folder, and the tool's settings and records stay in it.
    RealWindow() {
        if (folder.isValid()) {
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("config")));
            qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath("data")));
        }
    }
    ~RealWindow() { window.reset(); }
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    bool valid() const { return folder.isValid(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }
    // Where kt26sim pins its links and the tool numbers its ports.
    QString portsFolder() const { return folder.filePath("config/kt26tool/ports"); }

    // The window, made and shown over `library` (the QSerialPort backend if none is given,
    // made once); false if it never shows. After close() it makes a new window on the same
    // backend and settings, as a program started again.
    bool show(SerialLibrary* library = nullptr) {
        if (!library && !backend) {
            backend = std::make_unique<QtSerialLibrary>();
        }
        if (!settings) {
            settings = std::make_unique<QtSettingsStore>("kt26tool");
        }
        window =
            std::make_unique<frmMain>(time, library ? *library : *backend, *settings, messages);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    void close() { window.reset(); }

    frmMain* operator->() const { return window.get(); }
    frmMain& operator*() const { return *window; }

    QComboBox* combo(const char* name) const { return window->control<QComboBox>(name); }

    // 打开 on COM`port` at the rate list's entry `rateEntry`.
    bool open(int port, int rateEntry = k9600Entry) {
        auto* ports = combo("ComboPort");
        ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
        combo("Combt")->setCurrentIndex(rateEntry);
        window->control<QPushButton>("cmdOpenPort")->click();
        return window->oComm() && window->oComm()->PortOpen();
    }
    // The same at a rate as the list shows it, and the station the buttons send to.
    bool openAt(int port, int rate, int station) {
        if (!open(port, combo("Combt")->findText(QString::number(rate)))) {
            return false;
        }
        window->panel().setText("Slaveaddr", std::to_string(station));
        return true;
    }

    void press(const QString& button) const {
        auto* b = window->control<QPushButton>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }

    QString text(const QString& field) const {
        return QString::fromStdString(window->panel().text(field.toStdString()));
    }
    // A field or list blanked, so that the value a read brings shows.
    void blank(const QString& field) const {
        if (window->control<QComboBox>(field)) {
            window->panel().setListIndex(field.toStdString(), -1);
        } else {
            window->panel().setText(field.toStdString(), "?");
        }
    }

    QStringList monitorLines() const { return MonitorLines(*window); }
    // From the end: -1 is the empty line after the last break.
    QString monitorLine(int fromEnd) const {
        const QStringList lines = monitorLines();
        return lines.value(lines.size() + fromEnd);
    }

    // A write's reply is its echo, logged under "接收: ".
    bool waitForEcho() const {
        const QString sent = monitorLine(-2);
        return QTest::qWaitFor(
            [&] { return monitorLine(-3) == QStringLiteral("接收: ") && monitorLine(-2) == sent; },
            kReplyTimeoutMs);
    }

    QTemporaryDir folder;
    RealClock time;
    CapturedMessages messages;
    std::unique_ptr<QtSerialLibrary> backend;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<frmMain> window;
};

} // namespace kt26::testing
