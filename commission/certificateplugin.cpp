// SPDX-License-Identifier: MIT
#include "commission/certificateplugin.h"

// Hands the loader one table of pointers to the certificate functions; the table is static, so the
// pointer outlives the call.
extern "C" Q_DECL_EXPORT const kt26::commission::CertificateFunctions* kt26CertificateFunctions() {
    using namespace kt26::commission;
    static const CertificateFunctions functions{&CertificateHtml, &CheckCertificatePath,
                                                &WriteCertificate, &CertificateApplication};
    return &functions;
}
