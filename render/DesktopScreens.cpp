#include "render/DesktopScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

ScreenArea areaOf(const QScreen* screen) {
    // The toolkit keeps a screen's top-left corner in desktop pixels; its size is scaled.
    const QRect g = screen->geometry();
    const double scale = screen->devicePixelRatio();
    return {{g.x(), g.y(), toDesktopPixels(g.width(), scale), toDesktopPixels(g.height(), scale)},
            scale};
}

} // namespace

std::vector<ScreenArea> presentScreens() {
    std::vector<ScreenArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.push_back(areaOf(primary));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas.push_back(areaOf(screen));
    return areas;
}

ScaledFit scaledWindowFit(const PixelRect& pixels, PixelSize minimum) {
    const std::vector<ScreenArea> screens = presentScreens();
    const WindowFit fit = fitWindow(pixels, minimum, screens);
    if (screens.empty())
        return {{QRect(pixels.left, pixels.top, pixels.width, pixels.height), 1.0},
                QSize(minimum.width, minimum.height)};
    const ScreenArea& screen = screens[fit.place.screen];
    const PixelRect units = toScaledUnits(fit.place.pixels, screen);
    return {{QRect(units.left, units.top, units.width, units.height), screen.scale},
            QSize(toScaledUnits(fit.minimum.width, screen.scale),
                  toScaledUnits(fit.minimum.height, screen.scale))};
}

PixelRect desktopPlacement(const QRect& scaled, const QScreen* screen, const PixelRect& previous) {
    const PixelRect units{scaled.x(), scaled.y(), scaled.width(), scaled.height()};
    if (!screen)
        return units;
    return toDesktopPixels(units, areaOf(screen), previous);
}
