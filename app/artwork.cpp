// SPDX-License-Identifier: MIT
#include "app/artwork.h"

#ifdef KT26_PNG_ARTWORK

// Windows: the drawings as the host drew them from the same SVGs at build time.

namespace kt26 {

QPixmap splashPicture() {
    return QPixmap(QStringLiteral(":/kt26/splash.png"));
}

QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/kt26/kt26tool-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace kt26

#else

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace kt26 {

namespace {

QImage render(const QString& resource, QSize size) {
    QSvgRenderer svg(resource);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

} // namespace

QPixmap splashPicture() {
    return QPixmap::fromImage(
        render(QStringLiteral(":/kt26/splash.svg"), {kPictureWidth, kPictureHeight}));
}

// The SVG icon engine draws each size when it is first asked for, so start-up pays for none.
QIcon appIcon() {
    return QIcon(QStringLiteral(":/kt26/kt26tool.svg"));
}

} // namespace kt26

#endif
