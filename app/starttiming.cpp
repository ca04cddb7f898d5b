// SPDX-License-Identifier: MIT
#include "app/starttiming.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#ifdef __GNUG__
#include <cxxabi.h>
#endif

namespace kt26 {

namespace {

// The steady clock: CLOCK_MONOTONIC on Linux, the same clock the launcher reads.
long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The C++ class of the window's widget ("kt26::frmMain"): the windows declare no meta-object
// of their own.
std::string classOf(const QWindow* window) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window) {
            continue;
        }
        const char* name = typeid(*w).name();
#ifdef __GNUG__
        int status = 0;
        char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status == 0 && readable) {
            std::string out(readable);
            std::free(readable);
            return out;
        }
#endif
        return name;
    }
    return "QWindow";
}

// Sees every event before it is handled; for a window's first expose it notes the moment
// with a queued call, which runs as soon as the expose (and its paint) has been handled.
class FirstDrawClock final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && !seen_.contains(window)) {
                seen_.insert(window);
                QPointer<QWindow> w(window);
                QMetaObject::invokeMethod(
                    this,
                    [w] {
                        const long long ns = monotonicNs();
                        std::fprintf(stderr, "kt26-timing drawn %lld %s\n", ns,
                                     w ? classOf(w).c_str() : "gone");
                        std::fflush(stderr);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QSet<const QObject*> seen_;
};

} // namespace

void installStartTiming(QApplication& app) {
    if (qEnvironmentVariableIntValue("KT26_TIMING") != 1) {
        return;
    }
    std::fprintf(stderr, "kt26-timing app %lld\n", monotonicNs());
    app.installEventFilter(new FirstDrawClock(&app));
}

} // namespace kt26
