// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl --ports: the same command on every port of a list at once, each on its own
// transport, and one line of result per port in the list's order, printed as soon as the
// ports before it are done. The exit code is the worst of the runs'. The runs are spread over
// a few threads: opening a serial port takes a lock file written to disk, which one after
// another would add up over fifty ports. The threads print the lines and end themselves once
// their runs are done, so that on a loaded machine the end waits for no thread to be woken.

#include "cli/options.h"
#include "cli/session.h"

#include <QObject>
#include <QThread>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kt26::cli {

class Fanout : public QObject {
    Q_OBJECT

public:
    explicit Fanout(Options options, QObject* parent = nullptr);
    ~Fanout() override;

    // Starts every run; the event loop ends with the worst exit code once all are done.
    void start();

    // The one line for a port's run: its output on one line, or its error.
    static QString ResultLine(const QString& port, int width, ExitCode code, const QString& out,
                              const QString& err, Format format);

private:
    // A thread and the object its runs hang from; `left` runs are not done yet (used in the
    // thread only).
    struct Worker {
        QThread thread;
        std::unique_ptr<QObject> host;
        int left = 0;
    };
    // In a worker's thread; false when the run had already given its line.
    bool done(std::size_t index, ExitCode code, const QString& out, const QString& err);
    static void endWorker(QObject& host);

    Options options_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_; // the lines, what is printed, the worst code
    std::vector<std::optional<QString>> lines_;
    std::size_t printed_ = 0;
    int width_ = 0;
    ExitCode worst_ = ExitCode::Ok;
};

} // namespace kt26::cli
