// SPDX-License-Identifier: MIT
#pragma once
// Everything the operator can see of the main window, control by control, so that a test can
// say "nothing changed" and, when something did, name it.

#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/shapewidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

namespace kt26::testing {

using WindowState = std::map<QString, QString>;

inline QString ControlState(const QWidget* w) {
    QString s = w->isEnabled() ? QStringLiteral("on ") : QStringLiteral("off ");
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        return s + '"' + e->text() + '"';
    }
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        return s + QString::number(c->currentIndex()) + " \"" + c->currentText() + '"';
    }
    if (const auto* b = qobject_cast<const QCheckBox*>(w)) {
        return s + (b->isChecked() ? "checked" : "unchecked");
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        return s + '"' + l->text() + '"';
    }
    if (const auto* m = qobject_cast<const MonitorEdit*>(w)) {
        return s + '"' + m->toPlainText() + '"';
    }
    if (const auto* p = qobject_cast<const QPushButton*>(w)) {
        return s + '"' + p->text() + '"';
    }
    if (const auto* shape = dynamic_cast<const ShapeWidget*>(w)) {
        return s + QString::number(shape->fillColour(), 16);
    }
    return s;
}

// Every named control, the reply kind awaited, the reply timer and the link's buffer.
inline WindowState Snapshot(const frmMain& window) {
    WindowState state;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            state[w->objectName()] = ControlState(w);
        }
    }
    state[QStringLiteral("#PendingReply")] = QString::number(NumberOf(window.PendingReply()));
    state[QStringLiteral("#Timer1")] = window.Timer1().enabled() ? "on" : "off";
    if (const cComm* link = window.oComm()) {
        state[QStringLiteral("#PortOpen")] = link->PortOpen() ? "yes" : "no";
        state[QStringLiteral("#DataLen")] = QString::number(link->DataLen());
    }
    return state;
}

// "name: before -> after" for each control that differs; empty when none does.
inline QString Diff(const WindowState& before, const WindowState& after) {
    QStringList out;
    for (const auto& [name, was] : before) {
        const auto it = after.find(name);
        const QString now = it == after.end() ? QStringLiteral("(gone)") : it->second;
        if (now != was) {
            out << name + ": " + was + " -> " + now;
        }
    }
    for (const auto& [name, now] : after) {
        if (!before.count(name)) {
            out << name + ": (new) " + now;
        }
    }
    return out.join('\n');
}

} // namespace kt26::testing
