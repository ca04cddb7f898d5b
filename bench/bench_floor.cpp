// SPDX-License-Identifier: MIT
// The floor: a bare Qt Widgets window of the main window's size, started as the tool starts
// and timed by the same clock (KT26_TIMING=1). It stays open until the launcher ends it.
// "--text" adds one line of Chinese in the tool's fonts, to weigh what drawing such text at all
// costs (font files, shaping, glyph cache) apart from the tool's own windows.

#include "app/starttiming.h"

#include <QApplication>
#include <QLabel>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kt26::installStartTiming(app);
    const int width = argc > 2 ? std::atoi(argv[1]) : 700;
    const int height = argc > 2 ? std::atoi(argv[2]) : 638;
    QWidget window;
    window.setFixedSize(width, height);
    if (argc > 3 && std::string(argv[3]) == "--text") {
        auto* label = new QLabel(QStringLiteral("KT26 温度变送模块调试软件"), &window);
        QFont font;
        font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                          QStringLiteral("Noto Sans CJK SC")});
        font.setPointSize(9);
        label->setFont(font);
        label->move(10, 10);
    }
    window.show();
    return QApplication::exec();
}
