// SPDX-License-Identifier: MIT
#include "cli/fanout.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace kt26::cli {

namespace {

const QString kPrefix = QStringLiteral("kt26ctl: ");
// A run's own work is a fraction of a millisecond; the threads are there for the opens, each
// of which writes a lock file. Beyond eight, at fifty ports, the opens mostly wait on each other
// in the lock folder, spinning: 10 % more CPU for a millisecond sooner at most (15 cores, at
// rest and beside 24 busy loops).
constexpr std::size_t kMostThreads = 8;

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

// Each run's session lives in its worker's thread; a thread whose runs are all done has ended
// itself already.
Fanout::~Fanout() {
    for (const auto& w : workers_) {
        QObject* host = w->host.get();
        // Every thread at once, each ending itself, so that the ports close side by side.
        QMetaObject::invokeMethod(host, [host] { endWorker(*host); });
    }
    for (const auto& w : workers_) {
        w->thread.wait();
    }
}

// The sessions deleted in their thread, with what they leave to deleteLater() (a closed port),
// which would be left undone once the thread has ended.
void Fanout::endWorker(QObject& host) {
    const QObjectList sessions = host.children();
    qDeleteAll(sessions);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::currentThread()->quit();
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
    const auto threads = std::clamp<std::size_t>(
        std::min(static_cast<std::size_t>(QThread::idealThreadCount()), kMostThreads), 1, runs);
    for (std::size_t t = 0; t < threads; ++t) {
        auto w = std::make_unique<Worker>();
        w->host = std::make_unique<QObject>();
        w->host->moveToThread(&w->thread);
        w->left = static_cast<int>((runs - t + threads - 1) / threads);
        w->thread.start();
        workers_.push_back(std::move(w));
    }
    for (std::size_t i = 0; i < runs; ++i) {
        Options one = ForPort(options_, static_cast<qsizetype>(i));
        one.verbose = false; // one frame trace per port would interleave unreadably
        Worker* w = workers_[i % threads].get();
        // Made in its thread, so that its timers and its port belong there.
        QMetaObject::invokeMethod(w->host.get(), [this, w, i, one = std::move(one)]() mutable {
            auto* session = new Session(std::move(one), w->host.get());
            session->capture(
                [this, w, i, session](ExitCode code, const QString& out, const QString& err) {
                    // Its port closed now, beside the runs still going, not at the end.
                    session->deleteLater();
                    if (done(i, code, out, err) && --w->left == 0) {
                        QObject* host = w->host.get();
                        QMetaObject::invokeMethod(
                            host, [host] { endWorker(*host); }, Qt::QueuedConnection);
                    }
                });
            session->start();
        });
    }
}

bool Fanout::done(std::size_t index, ExitCode code, const QString& out, const QString& err) {
    QString line = ResultLine(options_.ports[static_cast<qsizetype>(index)], width_, code, out, err,
                              options_.format);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (lines_[index]) {
        return false;
    }
    lines_[index] = std::move(line);
    worst_ = Worse(worst_, code);
    while (printed_ < lines_.size() && lines_[printed_]) {
        const QByteArray text = lines_[printed_]->toUtf8();
        std::fprintf(stdout, "%s\n", text.constData());
        ++printed_;
    }
    std::fflush(stdout);
    if (printed_ == lines_.size()) {
        const auto worst = static_cast<int>(worst_);
        QMetaObject::invokeMethod(
            this, [worst] { QCoreApplication::exit(worst); }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace kt26::cli
