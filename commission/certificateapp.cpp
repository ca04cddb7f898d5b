// SPDX-License-Identifier: MIT
#include "commission/certificate.h"

#include <QGuiApplication>

namespace kt26::commission {

// The page is laid out with Qt GUI's text engine, which needs a QGuiApplication; the offscreen
// platform serves everywhere, a machine without a display included.
std::unique_ptr<QCoreApplication> CertificateApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace kt26::commission
