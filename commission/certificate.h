// SPDX-License-Identifier: MIT
#pragma once
// A one-page commissioning certificate for one module, as PDF: which module, where, what it
// was given, whether that was read back, and when. Needs a QGuiApplication.

#include "commission/record.h"

#include <QString>
#include <optional>

namespace kt26::commission {

// The page as HTML, for the PDF and for tests.
QString CertificateHtml(const RecordLine& line);

// Why a certificate could not be written there, found before anything is sent.
[[nodiscard]] std::optional<QString> CheckCertificatePath(const QString& path);
// Laid out in memory, written whole to a temporary file, synced and renamed; the reason when
// it cannot be, the old file then unchanged.
[[nodiscard]] std::optional<QString> WriteCertificate(const QString& path, const RecordLine& line);

} // namespace kt26::commission
