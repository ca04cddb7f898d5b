// SPDX-License-Identifier: MIT
// The functions of commission/certificate.h for a program that does not link Qt GUI: each
// opens the plugin on first use, from beside the program or from its installed folder.
#include "commission/certificateplugin.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace kt26::commission {

namespace {

struct Loaded {
    const CertificateFunctions* functions = nullptr;
    QString error;
};

// The program's own folder, known before any QCoreApplication exists.
QString ProgramFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

const Loaded& Plugin() {
    static const Loaded loaded = [] {
        Loaded out;
        const QString here = ProgramFolder();
        const QStringList folders{here,
                                  QDir(here).filePath(QStringLiteral(KT26_CERTIFICATE_PLUGIN_DIR))};
        QStringList tried;
        for (const QString& folder : folders) {
            // Never unloaded: the application it makes lives until the program ends.
            QLibrary library(QDir(folder).filePath(QStringLiteral("kt26certificate")));
            if (!library.load()) {
                tried << library.errorString();
                continue;
            }
            const auto entry =
                reinterpret_cast<Kt26CertificateEntry>(library.resolve(kCertificateEntry));
            if (entry) {
                out.functions = entry();
                return out;
            }
            tried << library.errorString();
        }
        out.error = tried.join(QStringLiteral("; "));
        return out;
    }();
    return loaded;
}

} // namespace

QString CertificateHtml(const RecordLine& line, Language language) {
    const Loaded& p = Plugin();
    return p.functions ? p.functions->html(line, language) : QString();
}

std::optional<FileFault> CheckCertificatePath(const QString& path) {
    const Loaded& p = Plugin();
    if (!p.functions) {
        return CertificateFault(FileFault::Kind::NoWriter, path, p.error);
    }
    return p.functions->check(path);
}

std::optional<FileFault> WriteCertificate(const QString& path, const RecordLine& line,
                                          Language language) {
    const Loaded& p = Plugin();
    if (!p.functions) {
        return CertificateFault(FileFault::Kind::NoWriter, path, p.error);
    }
    return p.functions->write(path, line, language);
}

// Without the plugin the run still starts, and its check of the certificate's path says why
// none can be written, before anything is sent.
std::unique_ptr<QCoreApplication> CertificateApplication(int& argc, char** argv) {
    const Loaded& p = Plugin();
    if (!p.functions) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    return p.functions->application(argc, argv);
}

} // namespace kt26::commission
