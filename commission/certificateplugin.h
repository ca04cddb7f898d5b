// SPDX-License-Identifier: MIT
#pragma once
// The certificate as a plugin (libkt26certificate): kt26ctl opens it only for a run that writes
// a certificate, so that every other run starts without mapping Qt GUI. The plugin hands out
// the functions of commission/certificate.h by one C entry point.

#include "commission/certificate.h"

namespace kt26::commission {

struct CertificateFunctions {
    QString (*html)(const RecordLine&, Language);
    std::optional<FileFault> (*check)(const QString&);
    std::optional<FileFault> (*write)(const QString&, const RecordLine&, Language);
    std::unique_ptr<QCoreApplication> (*application)(int&, char**);
};

inline constexpr char kCertificateEntry[] = "kt26CertificateFunctions";

} // namespace kt26::commission

extern "C" {
using Kt26CertificateEntry = const kt26::commission::CertificateFunctions* (*)();
}
