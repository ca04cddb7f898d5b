// SPDX-License-Identifier: MIT
#include "toolkit/ownfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kt26::toolkit {

namespace {

// Makes folders and files and clears the write bits of group and others on those that were missing
// before, leaving the other bits alone.
constexpr QFileDevice::Permissions kOthersWrite = QFileDevice::WriteGroup | QFileDevice::WriteOther;

} // namespace

bool MakeFolders(const QString& path) {
    QStringList made;
    // Listed before mkpath, after which none is missing: with only /a there, /a/b/c gives /a/b,
    // then /a/b/c.
    for (QString p = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(p);) {
        made.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        // A root is its own parent: without this a missing one would loop for ever.
        if (up == p) {
            break;
        }
        p = up;
    }
    if (!QDir().mkpath(path)) {
        return false;
    }
    for (const QString& folder : made) {
        CloseToOthers(folder);
    }
    return true;
}

bool OpenOwnFile(QFileDevice& file, QIODevice::OpenMode mode) {
    // Asked before open(), which may create the file.
    const bool fresh = !QFileInfo::exists(file.fileName());
    if (!file.open(mode)) {
        return false;
    }
    if (fresh) {
        file.setPermissions(file.permissions() & ~kOthersWrite);
    }
    return true;
}

void CloseToOthers(const QString& path) {
    const QFileDevice::Permissions now = QFile::permissions(path);
    if ((now & kOthersWrite) != 0) {
        QFile::setPermissions(path, now & ~kOthersWrite);
    }
}

} // namespace kt26::toolkit
