// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl as a child process: run to its end, or started and watched while it runs, with its
// exit code and all it wrote.

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace kt26::testing {

struct CtlRun {
    int exit = -1; // -1: it did not start, crashed or was killed
    QString out;
    QString err; // "(timed out)" when it had to be killed
    qint64 tookMs = 0;
};

struct CtlOptions {
    // How long finish() waits for its end before it kills it.
    int timeoutMs = 30000;
    QString workingDirectory; // empty: this process's
    // Wait in this event loop, so that the network peers this process serves can answer.
    bool serveEvents = false;
};

class CtlProcess {
public:
    explicit CtlProcess(const CtlOptions& options = {}) : options_(options) {}

    bool start(const QStringList& args) {
        if (!options_.workingDirectory.isEmpty()) {
            process_.setWorkingDirectory(options_.workingDirectory);
        }
        took_.start();
        process_.start(QStringLiteral(KT26CTL_PATH), args);
        return process_.waitForStarted();
    }

    bool running() const { return process_.state() != QProcess::NotRunning; }
    // For signalling it.
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

    // Standard output so far, after waiting up to `ms` for more.
    const QByteArray& out(int ms = 0) {
        if (ms > 0) {
            process_.waitForReadyRead(ms);
        }
        out_ += process_.readAllStandardOutput();
        return out_;
    }

    // Waits for its end, killing it after the timeout.
    CtlRun finish() {
        CtlRun r;
        QElapsedTimer waited;
        waited.start();
        bool ended = false;
        if (options_.serveEvents) {
            while (running() && waited.elapsed() < options_.timeoutMs) {
                QTest::qWait(10);
            }
            ended = !running();
        } else {
            ended = !running() || process_.waitForFinished(options_.timeoutMs);
        }
        r.tookMs = took_.elapsed();
        if (!ended) {
            process_.kill();
            process_.waitForFinished();
            r.err = QStringLiteral("(timed out)");
            return r;
        }
        r.exit = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        r.out = QString::fromUtf8(out());
        r.err = QString::fromUtf8(process_.readAllStandardError());
        return r;
    }

private:
    CtlOptions options_;
    QProcess process_;
    QElapsedTimer took_;
    QByteArray out_;
};

// kt26ctl with `args`, run to its end.
inline CtlRun RunCtl(const QStringList& args, const CtlOptions& options = {}) {
    CtlProcess p(options);
    if (!p.start(args)) {
        CtlRun r;
        r.err = QStringLiteral("(did not start)");
        return r;
    }
    return p.finish();
}

} // namespace kt26::testing
