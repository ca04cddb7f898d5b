// SPDX-License-Identifier: MIT
// kt26ctl: the module's values by name from the shell.

#include "cli/commissionrun.h"
#include "cli/fanout.h"
#include "cli/options.h"
#include "cli/session.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    if (kt26::cli::IsCommissionRun(argc, argv)) {
        return kt26::cli::RunCommission(argc, argv);
    }
    QCoreApplication app(argc, argv);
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
    if (!parsed.options->ports.isEmpty()) {
        kt26::cli::Fanout fanout(*parsed.options);
        QTimer::singleShot(0, &fanout, [&fanout] { fanout.start(); });
        return QCoreApplication::exec();
    }
    kt26::cli::Session session(*parsed.options);
    QTimer::singleShot(0, &session, [&session] { session.start(); });
    return QCoreApplication::exec();
}
