// SPDX-License-Identifier: MIT
#pragma once
// When a window is first on screen, timed from the launch of the process. The launcher puts
// the monotonic clock's reading just before the spawn in KT26_BENCH_T0_NS; the application
// notes the moment each top-level window's first expose event has been handled, which is when
// Qt has painted it and flushed it to the screen.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <map>

namespace kt26::bench {

inline double msSinceLaunch() {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    return double(now - qEnvironmentVariable("KT26_BENCH_T0_NS").toLongLong()) / 1e6;
}

class ExposeClockApp final : public QApplication {
public:
    using QApplication::QApplication;

    // Called once per window, with the window and the time since launch.
    std::function<void(QWindow*, double)> onFirstExpose;

    bool notify(QObject* receiver, QEvent* e) override {
        const bool expose = e->type() == QEvent::Expose;
        const bool result = QApplication::notify(receiver, e);
        if (expose) {
            auto* window = qobject_cast<QWindow*>(receiver);
            if (window && window->isExposed() && !seen_.contains(window)) {
                seen_[window] = true;
                if (onFirstExpose) {
                    onFirstExpose(window, msSinceLaunch());
                }
            }
        }
        return result;
    }

private:
    std::map<QWindow*, bool> seen_;
};

// The widget shown in a top-level window.
inline QWidget* widgetOf(QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window) {
            return w;
        }
    }
    return nullptr;
}

} // namespace kt26::bench
