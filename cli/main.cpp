// SPDX-License-Identifier: MIT
// kt26ctl: the module's values by name from the shell.

#include "cli/options.h"
#include "cli/subcommands.h"
#include "commission/certificate.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // Qt GUI, for the certificate's layout, only where a certificate is written.
    const std::unique_ptr<QCoreApplication> app =
        kt26::cli::WantsCertificate(argc, argv)
            ? kt26::commission::CertificateApplication(argc, argv)
            : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kt26ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KT26_VERSION));
    const kt26::cli::Parsed parsed = kt26::cli::ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.options) {
        const QByteArray text = parsed.message.toUtf8();
        if (parsed.exit == kt26::cli::ExitCode::Ok) {
            std::fputs(text.constData(), stdout);
        } else {
            std::fprintf(stderr, "kt26ctl: %s\n", text.constData());
        }
        return static_cast<int>(parsed.exit);
    }
    return kt26::cli::SubcommandOf(parsed.options->command).run(*parsed.options);
}
