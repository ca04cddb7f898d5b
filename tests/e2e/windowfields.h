// SPDX-License-Identifier: MIT
#pragma once
// What the real window shows, for the tests that drive it: the monitor's lines, and every
// field, list and label of its client area.

#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/shapewidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStringList>

namespace kt26::testing {

inline QStringList MonitorLines(frmMain& w) {
    return w.control<MonitorEdit>("txtMonitor")->toPlainText().split('\n');
}

// What the window shows in every field, list and label of its client area, and the lamp.
inline QMap<QString, QString> ShownFields(frmMain& w) {
    QMap<QString, QString> shown;
    for (QLineEdit* e : w.clientArea()->findChildren<QLineEdit*>()) {
        if (!e->objectName().isEmpty()) {
            shown.insert(e->objectName(), e->text());
        }
    }
    for (QComboBox* c : w.clientArea()->findChildren<QComboBox*>()) {
        shown.insert(c->objectName(), c->currentText());
    }
    shown.insert("MAV", w.control<QLabel>("MAV")->text());
    auto* lamp = dynamic_cast<ShapeWidget*>(w.control("autosenden"));
    shown.insert("autosenden", QString::number(lamp->fillColour()));
    return shown;
}

// Every value a read-all fills, blanked (the station address kept), so that one not read
// shows.
inline void BlankEveryField(frmMain& w) {
    for (QLineEdit* e : w.clientArea()->findChildren<QLineEdit*>()) {
        if (!e->objectName().isEmpty() && e->objectName() != "Slaveaddr") {
            e->setText(QStringLiteral("x"));
        }
    }
    for (const char* list : {"bt", "usart_stop", "usart_PS", "sensor_type", "protocol"}) {
        w.panel().setListIndex(list, -1);
    }
    w.control<QLabel>("MAV")->setText(QStringLiteral("x"));
    dynamic_cast<ShapeWidget*>(w.control("autosenden"))->setFillColour(0x404040);
}

} // namespace kt26::testing
