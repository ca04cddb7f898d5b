// SPDX-License-Identifier: MIT
#include "cli/fanout.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace kt26::cli {

namespace {

const QString kPrefix = QStringLiteral("kt26ctl: ");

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

// Each run's session lives in its worker's thread.
Fanout::~Fanout() {
    for (const auto& w : workers_) {
        QObject* host = w->host;
        // Deleted in their thread, with what they leave to deleteLater() (a closed port), which
        // would be left undone once the thread has ended; every thread at once, each ending
        // itself, so that the ports close side by side.
        QMetaObject::invokeMethod(host, [host] {
            const QObjectList sessions = host->children();
            qDeleteAll(sessions);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QThread::currentThread()->quit();
        });
    }
    for (const auto& w : workers_) {
        w->thread.wait();
    }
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
    const auto runs = static_cast<std::size_t>(options_.ports.size());
    lines_.assign(runs, std::nullopt);
    const auto threads =
        std::clamp<std::size_t>(static_cast<std::size_t>(QThread::idealThreadCount()), 1, runs);
    for (std::size_t t = 0; t < threads; ++t) {
        auto w = std::make_unique<Worker>();
        w->host = new QObject;
        w->host->moveToThread(&w->thread);
        QObject::connect(&w->thread, &QThread::finished, w->host, &QObject::deleteLater);
        w->thread.start();
        workers_.push_back(std::move(w));
    }
    for (std::size_t i = 0; i < runs; ++i) {
        Options one = ForPort(options_, static_cast<qsizetype>(i));
        one.verbose = false; // one frame trace per port would interleave unreadably
        QObject* host = workers_[i % threads]->host;
        // Made in its thread, so that its timers and its port belong there.
        QMetaObject::invokeMethod(host, [this, host, i, one = std::move(one)]() mutable {
            auto* session = new Session(std::move(one), host);
            session->capture(
                [this, i, session](ExitCode code, const QString& out, const QString& err) {
                    QMetaObject::invokeMethod(
                        this, [this, i, code, out, err] { done(i, code, out, err); },
                        Qt::QueuedConnection);
                    // Its port closed now, beside the runs still going, not at the end.
                    session->deleteLater();
                });
            session->start();
        });
    }
}

void Fanout::done(std::size_t index, ExitCode code, const QString& out, const QString& err) {
    std::optional<QString>& line = lines_[index];
    if (line) {
        return;
    }
    line = ResultLine(options_.ports[static_cast<qsizetype>(index)], width_, code, out, err,
                      options_.format);
    worst_ = Worse(worst_, code);
    printReady();
}

void Fanout::printReady() {
    while (printed_ < lines_.size() && lines_[printed_]) {
        const QByteArray text = lines_[printed_]->toUtf8();
        std::fprintf(stdout, "%s\n", text.constData());
        ++printed_;
    }
    std::fflush(stdout);
    if (printed_ == lines_.size()) {
        // Not from inside a run's own callback: the loop ends on its next turn.
        QTimer::singleShot(0, this, [this] { QCoreApplication::exit(static_cast<int>(worst_)); });
    }
}

} // namespace kt26::cli
