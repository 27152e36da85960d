#include "shell/TrayPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Up to 64: a panel at twice the scale asks for 44 to 64 pixels.
constexpr int trayIconSizes[] = {16, 22, 24, 32, 48, 64};

struct StarLook {
    double turn = 0;    // rotation in radians
    double shine = 0;   // 0 plain .. 1 brightest
    double sparkle = 0; // length of the twinkle rays, as a share of the size; 0 for none
};

QPainterPath starPath(double centreX, double centreY, double outer, double turn) {
    const double inner = outer * 0.42;
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        double radius = (i % 2 == 0) ? outer : inner;
        double angle = -std::numbers::pi / 2 + turn + i * std::numbers::pi / 5;
        QPointF point(centreX + radius * std::cos(angle), centreY + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

void paintStar(QPainter& painter, QPointF centre, double outer, const StarLook& look, int size) {
    QRadialGradient fill(QPointF(centre.x(), centre.y() - outer * 0.1), outer);
    const int lift = static_cast<int>(40 * look.shine);
    fill.setColorAt(0.0, QColor(255, 252, std::min(255, 200 + lift)));
    fill.setColorAt(0.6, QColor(255, std::min(255, 204 + lift), 40 + lift));
    fill.setColorAt(1.0, QColor(235, std::min(255, 140 + lift), 0));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(150, 80, 0), std::max(1.0, size / 24.0)));
    painter.drawPath(starPath(centre.x(), centre.y(), outer, look.turn));
}

QPixmap starPixmap(int size, const StarLook& look) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0 + 0.04 * size);
    const double outer = size * (look.sparkle > 0 ? 0.40 : 0.48);
    paintStar(painter, centre, outer, look, size);
    if (look.sparkle > 0) {
        // A small white twinkle at the upper right, where it does not hide the star.
        const QPointF glint(size * 0.80, size * 0.20);
        const double ray = size * look.sparkle;
        painter.setPen(QPen(QColor(255, 255, 255, 240), std::max(1.0, size / 16.0), Qt::SolidLine,
                            Qt::RoundCap));
        painter.drawLine(glint - QPointF(ray, 0), glint + QPointF(ray, 0));
        painter.drawLine(glint - QPointF(0, ray), glint + QPointF(0, ray));
    }
    return pixmap;
}

QIcon starFrame(const StarLook& look) {
    QIcon icon;
    for (int size : trayIconSizes)
        icon.addPixmap(starPixmap(size, look));
    return icon;
}

} // namespace

QIcon starIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(starPixmap(size, StarLook{}));
    return icon;
}

std::vector<QIcon> imageList1() {
    return {starFrame({0, 0, 0}), starFrame({0, 0.5, 0.10}), starFrame({0, 1, 0.18})};
}

std::vector<QIcon> imageList2() {
    // A star repeats itself after a fifth of a turn, so 14 steps of that make a seamless loop.
    constexpr int frames = 14;
    std::vector<QIcon> list;
    for (int i = 0; i < frames; ++i) {
        double phase = static_cast<double>(i) / frames;
        double turn = phase * 2 * std::numbers::pi / 5;
        double shine = 0.5 - 0.5 * std::cos(phase * 2 * std::numbers::pi);
        list.push_back(starFrame({turn, shine, 0}));
    }
    return list;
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

QPixmap aboutPicture(int size) {
    QPixmap pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size);
    sky.setColorAt(0.0, QColor(10, 20, 60));
    sky.setColorAt(1.0, QColor(60, 90, 160));
    painter.fillRect(QRectF(0, 0, size, size), sky);
    // A few small stars behind the big one.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 230));
    const QPointF dots[] = {{0.15, 0.2}, {0.8, 0.12}, {0.88, 0.7}, {0.1, 0.78}, {0.55, 0.1}};
    for (QPointF dot : dots)
        painter.drawEllipse(QPointF(dot.x() * size, dot.y() * size), size / 70.0 + 0.5,
                            size / 70.0 + 0.5);
    paintStar(painter, QPointF(size / 2.0, size * 0.54), size * 0.36, StarLook{0, 0.5, 0}, size);
    return pixmap;
}
