// SPDX-License-Identifier: MIT
#include "ui/tools/valuenames.h"

#include <QCoreApplication>

namespace kt26::tools {

// Tells the window's language by translating one marker text: it is Chinese if the source text
// comes back unchanged, English otherwise.
commission::Language WindowLanguage() {
    static const char* const kMarker = QT_TRANSLATE_NOOP("kt26::tools::RecordsDialog", "证书…");
    return QCoreApplication::translate("kt26::tools::RecordsDialog", kMarker) ==
                   QString::fromUtf8(kMarker)
               ? commission::Language::Chinese
               : commission::Language::English;
}

// Asks for the language at each call, so labels follow a change of it.
QString ValueLabel(const catalogue::Entry& entry) {
    return commission::WindowValueLabel(entry, WindowLanguage());
}

} // namespace kt26::tools
