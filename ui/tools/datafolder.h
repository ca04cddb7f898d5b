// SPDX-License-Identifier: MIT
#pragma once
// Where the tool's files go unless the user picks a place: $XDG_DATA_HOME/kt26tool
// (~/.local/share/kt26tool), whatever the running program is called.

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace kt26::tools {

inline QString DataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("kt26tool"));
}

} // namespace kt26::tools
