// SPDX-License-Identifier: MIT
// The floor: a bare Qt Widgets window, started as the tool is, reporting when it is first on
// screen and its peak resident memory then.

#include "bench/exposeclock.h"

#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    long kib = 0;
    for (std::string line; std::getline(status, line);) {
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kib) == 1) {
            break;
        }
    }
    return kib;
}

} // namespace

int main(int argc, char** argv) {
    const double entered = kt26::bench::msSinceLaunch();
    kt26::bench::ExposeClockApp app(argc, argv);
    // The size of the tool's main window, so both have the same backing store.
    const int width = argc > 2 ? std::atoi(argv[1]) : 700;
    const int height = argc > 2 ? std::atoi(argv[2]) : 638;
    QWidget window;
    window.setFixedSize(width, height);
    // "--text": one line of Chinese in the tool's fonts, to weigh what drawing such text at
    // all costs (font files, shaping, glyph cache) apart from the tool's own windows.
    if (argc > 3 && std::string(argv[3]) == "--text") {
        auto* label = new QLabel(QStringLiteral("KT26 温度变送模块调试软件"), &window);
        QFont font;
        font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                          QStringLiteral("Noto Sans CJK SC")});
        font.setPointSize(9);
        label->setFont(font);
        label->move(10, 10);
    }
    app.onFirstExpose = [&](QWindow*, double ms) {
        std::printf("main_entered_ms=%.2f\nwindow_ms=%.2f\n", entered, ms);
        QTimer::singleShot(300, [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            std::printf("rss_start_kib=%ld\nrss_now_kib=%ld\n", u.ru_maxrss, residentKiB());
            std::fflush(stdout);
            QApplication::quit();
        });
    };
    window.show();
    return QApplication::exec();
}
