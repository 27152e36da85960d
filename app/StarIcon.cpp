#include "app/StarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

QPixmap starPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double centre = size / 2.0;
    const double outer = size * 0.48;
    const double inner = outer * 0.42;
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        double radius = (i % 2 == 0) ? outer : inner;
        double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        QPointF point(centre + radius * std::cos(angle),
                      centre + 0.04 * size + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    QRadialGradient fill(QPointF(centre, centre * 0.9), outer);
    fill.setColorAt(0.0, QColor(255, 250, 200));
    fill.setColorAt(0.6, QColor(255, 204, 40));
    fill.setColorAt(1.0, QColor(235, 140, 0));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(150, 80, 0), std::max(1.0, size / 24.0)));
    painter.drawPath(star);
    return pixmap;
}

} // namespace

QIcon starIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(starPixmap(size));
    return icon;
}

QIcon startDisplayBitmap() {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        // A small landscape photo: sky, a hill, a white frame.
        QRectF photo(1 * u, 2.5 * u, 14 * u, 11 * u);
        QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
        sky.setColorAt(0.0, QColor(90, 160, 230));
        sky.setColorAt(1.0, QColor(190, 225, 250));
        painter.setPen(QPen(QColor(70, 70, 70), u));
        painter.setBrush(sky);
        painter.drawRect(photo);
        QPainterPath hill;
        hill.moveTo(photo.left(), photo.bottom());
        hill.quadTo(photo.center().x() - 2 * u, photo.top() + 4 * u, photo.right(), photo.bottom());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 160, 70));
        painter.drawPath(hill);
        // The play mark.
        QPolygonF play({QPointF(6 * u, 5 * u), QPointF(11.5 * u, 8 * u), QPointF(6 * u, 11 * u)});
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.setPen(QPen(QColor(40, 40, 40), 0.6 * u));
        painter.drawPolygon(play);
        icon.addPixmap(pixmap);
    }
    return icon;
}
