// SPDX-License-Identifier: MIT
#pragma once
// Hands a web address to the desktop, which opens it in the default browser.

#include <QString>
#include <QUrl>
#include <functional>

namespace kt26::ModOpenFile {

// Gives the address to the desktop; returns whether the desktop took it.
using UrlOpener = std::function<bool(const QUrl&)>;

// QDesktopServices::openUrl.
UrlOpener systemOpener();

// Only http and https addresses with a host are opened: a program, a local file or another
// scheme is refused without reaching the desktop. A browser has no use for a working folder
// or a show mode, so `workFolder` and `showCommand` are accepted and not passed on. Returns
// whether the address was handed to the desktop.
bool OpenDocument(const QString& target, const QString& workFolder = {}, int showCommand = 4,
                  const UrlOpener& open = systemOpener());

// The address OpenDocument would hand on, or an invalid QUrl when it refuses `target`.
QUrl WebAddressOf(const QString& target);

} // namespace kt26::ModOpenFile
