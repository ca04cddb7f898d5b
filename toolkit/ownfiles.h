// SPDX-License-Identifier: MIT
#pragma once
// Files and folders the tool makes are never writable by group or others, whatever the umask:
// a record, a profile or a ports folder open to everyone could be changed behind the user.

#include <QFileDevice>
#include <QString>

namespace kt26::toolkit {

// QDir::mkpath, with every folder it makes closed to writes by group and others.
bool MakeFolders(const QString& path);

// Opens `file` (a QFile or QSaveFile) with `mode`; a file this creates is closed to writes by
// group and others. A file that exists keeps its permissions.
bool OpenOwnFile(QFileDevice& file, QIODevice::OpenMode mode);

// The same for a file someone else (QSettings) wrote: closed to writes by group and others.
void CloseToOthers(const QString& path);

} // namespace kt26::toolkit
