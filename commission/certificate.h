// SPDX-License-Identifier: MIT
#pragma once
// A one-page commissioning certificate for one module, as PDF: which module, where, what it
// was given, whether that was read back, and when. Needs the QGuiApplication that
// CertificateApplication makes.

#include "commission/record.h"
#include "commission/valuelabels.h"

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

namespace kt26::commission {

// The page as HTML, for the PDF and for tests, in Chinese or English.
QString CertificateHtml(const RecordLine& line, Language language);

inline FileFault CertificateFault(FileFault::Kind kind, const QString& path, QString detail = {}) {
    return {FileFault::File::Certificate, kind, path, std::move(detail)};
}

// Why a certificate could not be written there, found before anything is sent.
[[nodiscard]] std::optional<FileFault> CheckCertificatePath(const QString& path);
// Laid out in memory, written whole to a temporary file, synced and renamed; the reason when
// it cannot be, the old file then unchanged.
[[nodiscard]] std::optional<FileFault> WriteCertificate(const QString& path, const RecordLine& line,
                                                        Language language);

// The application a run that writes a certificate needs: a QGuiApplication on the offscreen
// platform unless another is asked for, since no window is ever shown.
std::unique_ptr<QCoreApplication> CertificateApplication(int& argc, char** argv);

} // namespace kt26::commission
