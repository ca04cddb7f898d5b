// SPDX-License-Identifier: MIT
// The cost of one AppendLog with a short and with long monitors (100, 100,000 and 1,000,000
// lines): the real window on virtual time with the fake serial library, offscreen. "painted"
// also lets the window repaint, as the event loop does after each line in the program.

#include "testing/fakeseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace kt26;

namespace {

const QString kPrefillLine = QStringLiteral("01 03 00 0A 00 01 A4 08");
const QString kEntry = QStringLiteral("发送: \r\n01 03 00 0A 00 01 A4 08");
// Lines the monitor may gain before it is cut back to its starting length, so the short
// monitor stays short; the cut is not timed.
constexpr int kCutEvery = 100;

struct Window {
    testing::VirtualClock time;
    FakeSerialLibrary serial{time};
    MemorySettingsStore settings;
    CapturedMessages messages;
    frmMain window{time, serial, settings, messages};
    MonitorEdit* monitor = window.control<MonitorEdit>(QStringLiteral("txtMonitor"));
    qsizetype start = 0; // characters after filling

    explicit Window(int lines) {
        serial.addPort(1);
        window.show();
        for (int i = 0; i < lines; ++i) {
            window.AppendLog(kPrefillLine);
        }
        QCoreApplication::processEvents();
    }
    void cutTo(qsizetype characters) { monitor->replace(characters, monitor->length(), {}); }
};

// Filling 100,000 lines takes seconds, and the library calls a benchmark several times while
// it settles the number of iterations: each monitor is filled once.
// Emptied before the application ends.
std::map<int, std::unique_ptr<Window>> windows;

Window& windowWith(int lines) {
    auto& w = windows[lines];
    if (!w) {
        w = std::make_unique<Window>(lines);
        w->start = w->monitor->length();
    }
    w->cutTo(w->start);
    return *w;
}

void run(benchmark::State& state, bool painted) {
    Window& w = windowWith(static_cast<int>(state.range(0)));
    const qsizetype start = w.start;
    int sinceCut = 0;
    for (auto _ : state) {
        w.window.AppendLog(kEntry);
        if (painted) {
            QCoreApplication::processEvents();
        }
        if (++sinceCut == kCutEvery) {
            state.PauseTiming();
            w.cutTo(start);
            sinceCut = 0;
            state.ResumeTiming();
        }
    }
    state.counters["lines"] = w.monitor->lineCount();
}

void AppendLog(benchmark::State& state) {
    run(state, false);
}
void AppendLogPainted(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(AppendLog)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendLogPainted)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
