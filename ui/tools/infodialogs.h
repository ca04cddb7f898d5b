// SPDX-License-Identifier: MIT
#pragma once
// 帮助 → 关于 and 帮助 → 命令行工具: the program's version, licences and web address, and what
// the command-line tool does. Both open window-modal over `parent` and delete themselves when
// closed.

#include <QString>

class QDialog;
class QWidget;

namespace kt26::tools {

// Rich text of the about box: version, this program's licence, Qt's and libmodbus's, the web
// address as a link.
QString AboutText(const QString& version, const QString& webAddress);
QDialog* OpenAbout(QWidget* parent, const QString& version, const QString& webAddress);

// What kt26ctl can do, command by command, with examples.
QString CommandLineText();
QDialog* OpenCommandLineHelp(QWidget* parent);

} // namespace kt26::tools
