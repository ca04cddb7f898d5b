#include "artwork.h"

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

QIcon appIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(
            QPixmap::fromImage(render(QStringLiteral(":/kt26/kt26tool.svg"), {side, side})));
    }
    return icon;
}

} // namespace kt26
