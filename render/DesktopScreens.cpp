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

ScaledPlace scaledPlacement(const PixelRect& pixels) {
    const std::vector<ScreenArea> screens = presentScreens();
    const ScreenPlace place = placeOnScreens(pixels, screens);
    if (screens.empty())
        return {QRect(pixels.left, pixels.top, pixels.width, pixels.height), 1.0};
    const ScreenArea& screen = screens[place.screen];
    const PixelRect units = toScaledUnits(place.pixels, screen);
    return {QRect(units.left, units.top, units.width, units.height), screen.scale};
}

PixelRect desktopPlacement(const QRect& scaled, const QScreen* screen, const PixelRect& previous) {
    const PixelRect units{scaled.x(), scaled.y(), scaled.width(), scaled.height()};
    if (!screen)
        return units;
    return toDesktopPixels(units, areaOf(screen), previous);
}
