#include "app/StarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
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
        QPointF point(centre + radius * std::cos(angle), centre + 0.04 * size + radius * std::sin(angle));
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
