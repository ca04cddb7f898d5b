// SPDX-License-Identifier: MIT
// Build-time tool: renders an SVG drawing to a PNG of the given size.
// Usage: kt26_svgrender in.svg out.png width height

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Text needs the font database, and so an application, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: kt26_svgrender in.svg out.png width height\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "kt26_svgrender: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QImage image(args[3].toInt(), args[4].toInt(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    if (!image.save(args[2])) {
        std::fprintf(stderr, "kt26_svgrender: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
