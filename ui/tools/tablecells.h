// SPDX-License-Identifier: MIT
#pragma once
// The tools' tables: cells the operator reads and selects but does not edit, and a row's texts.

#include <QStringList>
#include <QTableWidget>

namespace kt26::tools {

inline QTableWidgetItem* ReadOnlyCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

inline QStringList RowTexts(const QTableWidget& table, int row) {
    QStringList out;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QTableWidgetItem* item = table.item(row, c);
        out << (item ? item->text() : QString());
    }
    return out;
}

} // namespace kt26::tools
