// SPDX-License-Identifier: MIT
#pragma once
// kt26sim as a child process: started with its options, ready when it prints its line.

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace kt26::testing {

class SimProcess {
public:
    static constexpr int kReadyTimeoutMs = 5000;

    // Starts kt26sim with `options`; the environment (XDG_CONFIG_HOME above all) is this
    // process's. Its traffic log goes to `logFile`.
    bool start(const QStringList& options, const QString& logFile) {
        process_.setProgram(QStringLiteral(KT26SIM_PATH));
        process_.setArguments(options);
        process_.setStandardErrorFile(logFile);
        logFile_ = logFile;
        process_.start();
        if (!process_.waitForStarted(kReadyTimeoutMs)) {
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < kReadyTimeoutMs) {
            process_.waitForReadyRead(100);
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        const auto m =
            QRegularExpression(QStringLiteral("^kt26sim ready: COM(\\d+) (\\S+)$")).match(line);
        if (!m.hasMatch()) {
            qWarning("kt26sim said: %s", qPrintable(line));
            return false;
        }
        port_ = m.captured(1).toInt();
        device_ = m.captured(2);
        return true;
    }

    // The module ends, as when it is switched off.
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(kReadyTimeoutMs);
        }
    }

    ~SimProcess() { stop(); }

    // For signalling it (stopping and continuing the module).
    qint64 pid() const { return process_.processId(); }
    int port() const { return port_; }
    QString device() const { return device_; }
    QString log() const {
        QFile file(logFile_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Requests the module heard so far, answered or not.
    int heard() const { return int(log().count(QStringLiteral(" rx "))); }
    // Every request heard so far is answered on the line, ignored or left unanswered by a
    // fault: nothing more is on its way from the module but what it sends by itself.
    bool owesNothing() const {
        const QString l = log();
        return l.count(QStringLiteral(" tx ")) + l.count(QStringLiteral("   ignored: ")) +
                   l.count(QStringLiteral("   not answered ")) >=
               l.count(QStringLiteral(" rx "));
    }

private:
    QProcess process_;
    QString logFile_;
    int port_ = 0;
    QString device_;
};

} // namespace kt26::testing
