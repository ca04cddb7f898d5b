// SPDX-License-Identifier: MIT
#include "cli/fanout.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

namespace kt26::cli {

namespace {

const QString kPrefix = QStringLiteral("kt26ctl: ");

int rank(ExitCode c) {
    switch (c) {
    case ExitCode::Ok:
        return 0;
    case ExitCode::Usage:
        return 1;
    case ExitCode::PortNotOpened:
        return 2;
    case ExitCode::NoReply:
        return 3;
    case ExitCode::Exception:
        return 4;
    case ExitCode::VerifyMismatch:
        return 5;
    case ExitCode::Interrupted: // the fan-out's runs are never interrupted one by one
        return 6;
    }
    return 0;
}

// Lines without their "kt26ctl: " and blanks, joined by "; ".
QString oneLine(const QString& text, bool collapseColumns) {
    static const QRegularExpression columns(QStringLiteral(" {2,}"));
    QStringList parts;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(kPrefix)) {
            line = line.mid(kPrefix.size());
        }
        line = line.trimmed();
        if (collapseColumns) {
            line.replace(columns, QStringLiteral(" "));
        }
        if (!line.isEmpty()) {
            parts.append(line);
        }
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

Fanout::Fanout(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    for (const QString& port : options_.ports) {
        width_ = std::max(width_, static_cast<int>(port.size()));
    }
}

Fanout::~Fanout() = default;

ExitCode Fanout::Worse(ExitCode a, ExitCode b) {
    return rank(b) > rank(a) ? b : a;
}

QString Fanout::ResultLine(const QString& port, int width, ExitCode code, const QString& out,
                           const QString& err, Format format) {
    if (format == Format::Json) {
        QJsonObject line{{QStringLiteral("exit"), static_cast<int>(code)}};
        const QJsonDocument result = QJsonDocument::fromJson(out.toUtf8());
        if (result.isObject()) {
            line.insert(QStringLiteral("result"), result.object());
        }
        const QString error = oneLine(err, false);
        if (!error.isEmpty()) {
            line.insert(QStringLiteral("error"), error);
        }
        // The port first, for a reader's eye; a JSON object keeps its keys sorted.
        const QString rest = QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
        const QString name =
            QString::fromUtf8(QJsonDocument(QJsonArray{port}).toJson(QJsonDocument::Compact));
        return QStringLiteral("{\"port\":") + name.mid(1, name.size() - 2) + u',' + rest.mid(1);
    }
    QString text = oneLine(out, true);
    const QString error = oneLine(err, false);
    if (!error.isEmpty()) {
        text +=
            (text.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("error: ") + error;
    }
    return port.leftJustified(width) + QStringLiteral("  ") + text;
}

void Fanout::start() {
    runs_.resize(static_cast<std::size_t>(options_.ports.size()));
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Options one = ForPort(options_, static_cast<qsizetype>(i));
        one.verbose = false; // one frame trace per port would interleave unreadably
        runs_[i].session = std::make_unique<Session>(std::move(one), this);
        runs_[i].session->capture([this, i](ExitCode code, const QString& out, const QString& err) {
            done(i, code, out, err);
        });
    }
    for (Run& run : runs_) {
        run.session->start();
    }
}

void Fanout::done(std::size_t index, ExitCode code, const QString& out, const QString& err) {
    Run& run = runs_[index];
    if (run.line) {
        return;
    }
    run.line = ResultLine(options_.ports[static_cast<qsizetype>(index)], width_, code, out, err,
                          options_.format);
    worst_ = Worse(worst_, code);
    printReady();
}

void Fanout::printReady() {
    while (printed_ < runs_.size() && runs_[printed_].line) {
        const QByteArray text = runs_[printed_].line->toUtf8();
        std::fprintf(stdout, "%s\n", text.constData());
        ++printed_;
    }
    std::fflush(stdout);
    if (printed_ == runs_.size()) {
        // Not from inside a run's own callback: the loop ends on its next turn.
        QTimer::singleShot(0, this, [this] { QCoreApplication::exit(static_cast<int>(worst_)); });
    }
}

} // namespace kt26::cli
