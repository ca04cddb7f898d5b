// SPDX-License-Identifier: MIT
// The monitor's memory and the event loop under a flood of lines: the real window on virtual
// time with the fake serial library, offscreen, one measure per process so that no figure
// inherits another's heap.
//
//   --lines N [--widget monitor|plaintext]  whole-process resident memory (VmRSS) before and
//       after N lines of AppendLog; "plaintext" is the peer, a QPlainTextEdit of the same size
//       fed the same lines (the text document the monitor used to be).
//   --stalls N  the longest the event loop is blocked at a time while N lines are pasted
//       (one Ctrl+V), while N lines arrive 100 to an event-loop turn (as the link delivers
//       them), and in the first turn after N lines appended with no turn at all.

#include "bench/benchutil.h"
#include "testing/fakeseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace kt26;
using namespace kt26::bench;

namespace {

// What a read adds to the monitor: two lines.
const QString kEntry = QStringLiteral("发送: \r\n01 03 00 0A 00 01 A4 08");
constexpr int kLinesPerEntry = 2;
constexpr int kBatch = 100; // lines a turn in the flood with turns

void figure(const char* name, double value, const char* unit) {
    std::printf("figure %s %.2f %s\n", name, value, unit);
}

struct Window {
    testing::VirtualClock time;
    FakeSerialLibrary serial{time};
    MemorySettingsStore settings;
    CapturedMessages messages;
    frmMain window{time, serial, settings, messages};
    MonitorEdit* monitor = window.control<MonitorEdit>(QStringLiteral("txtMonitor"));

    Window() {
        serial.addPort(1);
        window.show();
        runEventsFor(100);
    }
};

// The longest gap between the ticks of a 1 ms timer while `action` runs, until `done`, and
// while the event loop settles after it.
double longestGapMs(const std::function<void()>& action, const std::function<bool()>& done,
                    int settleMs) {
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start(1);
    QTimer::singleShot(0, action);
    runEventsUntil(done, 120'000);
    runEventsFor(settleMs);
    return longest;
}

int memory(int lines, bool plaintext) {
    Window w;
    std::unique_ptr<QPlainTextEdit> peer;
    if (plaintext) {
        // The same place and font as the monitor, in the same window.
        peer = std::make_unique<QPlainTextEdit>(&w.window);
        peer->setGeometry(w.monitor->geometry());
        peer->setFont(w.monitor->font());
        w.monitor->hide();
        peer->show();
        runEventsFor(100);
    }
    const long before = currentRssKiB();
    const auto start = SteadyClock::now();
    for (int i = 0; i < lines / kLinesPerEntry; ++i) {
        if (peer) {
            peer->moveCursor(QTextCursor::End);
            peer->insertPlainText(kEntry + QStringLiteral("\r\n"));
        } else {
            w.window.AppendLog(kEntry);
        }
    }
    const double ms = msSince(start);
    runEventsFor(200); // the repaint
    const long after = currentRssKiB();
    const double perLine = double(after - before) * 1024 / lines;
    const double utf8 = double((kEntry + QStringLiteral("\n")).toUtf8().size() - 1) /
                        kLinesPerEntry; // "\r\n" is kept as one '\n'
    const char* who = plaintext ? "plaintext" : "monitor";
    char name[96];
    std::snprintf(name, sizeof name, "monitor.%s.%d.rss_growth_bytes_per_line", who, lines);
    figure(name, perLine, "B");
    std::snprintf(name, sizeof name, "monitor.%s.%d.rss_growth_kib", who, lines);
    figure(name, double(after - before), "KiB");
    std::snprintf(name, sizeof name, "monitor.%s.%d.append_all_ms", who, lines);
    figure(name, ms, "ms");
    std::snprintf(name, sizeof name, "monitor.text.utf8_bytes_per_line");
    figure(name, utf8, "B");
    if (!plaintext) {
        std::snprintf(name, sizeof name, "monitor.%s.%d.held_bytes_per_line", who, lines);
        figure(name, double(w.monitor->textBytesHeld()) / lines, "B");
    }
    return after > 0 ? 0 : 1;
}

int stalls(int lines) {
    const QString pasted = QStringList(lines, QStringLiteral("01 03 00 0A 00 01 A4 08")).join('\n');
    {
        Window w;
        QGuiApplication::clipboard()->setText(pasted);
        w.monitor->setFocus();
        const double gap = longestGapMs(
            [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QApplication::sendEvent(w.monitor, &press);
            },
            [&] { return w.monitor->lineCount() >= lines; }, 500);
        figure("monitor.stall.paste_longest_gap_ms", gap, "ms");
        if (w.monitor->lineCount() < lines) {
            return 1;
        }
    }
    {
        Window w;
        int sent = 0;
        std::function<void()> batch = [&] {
            for (int i = 0; i < kBatch && sent < lines; ++i, ++sent) {
                w.window.AppendLog(QStringLiteral("01 03 00 0A 00 01 A4 08"));
            }
            if (sent < lines) {
                QTimer::singleShot(0, batch);
            }
        };
        const auto start = SteadyClock::now();
        const double gap = longestGapMs(
            batch, [&] { return sent >= lines; }, 0);
        figure("monitor.stall.flood_turns_longest_gap_ms", gap, "ms");
        figure("monitor.stall.flood_turns_whole_ms", msSince(start), "ms");
    }
    {
        Window w;
        const auto start = SteadyClock::now();
        for (int i = 0; i < lines; ++i) {
            w.window.AppendLog(QStringLiteral("01 03 00 0A 00 01 A4 08"));
        }
        figure("monitor.stall.flood_no_turn_caller_ms", msSince(start), "ms");
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        figure("monitor.stall.flood_no_turn_next_turn_ms", double(turn.nsecsElapsed()) / 1e6, "ms");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    QApplication app(argc, argv);
    const int stallLines = std::stoi(option(argc, argv, "stalls", "0"));
    if (stallLines > 0) {
        return stalls(stallLines);
    }
    const int lines = std::stoi(option(argc, argv, "lines", "100000"));
    return memory(lines, option(argc, argv, "widget", "monitor") == "plaintext");
}
