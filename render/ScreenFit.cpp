#include "render/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace {

long long overlap(const PixelRect& a, const PixelRect& b) {
    long long w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    long long h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

int pointToUnits(int pixel, int origin, double scale) {
    return origin + toScaledUnits(pixel - origin, scale);
}

int keptOr(int previous, int previousUnits, int units, int converted) {
    return previousUnits == units ? previous : converted;
}

} // namespace

int toDesktopPixels(int units, double scale) {
    return static_cast<int>(std::lround(units * scale));
}

int toScaledUnits(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels / scale));
}

PixelRect toScaledUnits(const PixelRect& pixels, const ScreenArea& screen) {
    const PixelRect& s = screen.pixels;
    return {pointToUnits(pixels.left, s.left, screen.scale),
            pointToUnits(pixels.top, s.top, screen.scale),
            toScaledUnits(pixels.width, screen.scale), toScaledUnits(pixels.height, screen.scale)};
}

PixelRect toDesktopPixels(const PixelRect& units, const ScreenArea& screen,
                          const PixelRect& previous) {
    const PixelRect& s = screen.pixels;
    const PixelRect before = toScaledUnits(previous, screen);
    return {keptOr(previous.left, before.left, units.left,
                   s.left + toDesktopPixels(units.left - s.left, screen.scale)),
            keptOr(previous.top, before.top, units.top,
                   s.top + toDesktopPixels(units.top - s.top, screen.scale)),
            keptOr(previous.width, before.width, units.width,
                   toDesktopPixels(units.width, screen.scale)),
            keptOr(previous.height, before.height, units.height,
                   toDesktopPixels(units.height, screen.scale))};
}

long long areaOnScreens(const PixelRect& rect, const std::vector<ScreenArea>& screens) {
    // Screens may overlap (mirrored outputs): the cells between all their edges inside the
    // rectangle are counted once each.
    std::vector<int> xs{rect.left, rect.left + rect.width};
    std::vector<int> ys{rect.top, rect.top + rect.height};
    for (const ScreenArea& screen : screens) {
        const PixelRect& s = screen.pixels;
        xs.insert(xs.end(),
                  {std::clamp(s.left, xs[0], xs[1]), std::clamp(s.left + s.width, xs[0], xs[1])});
        ys.insert(ys.end(),
                  {std::clamp(s.top, ys[0], ys[1]), std::clamp(s.top + s.height, ys[0], ys[1])});
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    long long area = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            PixelRect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (cell.width == 0 || cell.height == 0)
                continue;
            if (std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& screen) {
                    return overlap(cell, screen.pixels) > 0;
                }))
                area += static_cast<long long>(cell.width) * cell.height;
        }
    return area;
}

ScreenPlace placeOnScreens(const PixelRect& saved, const std::vector<ScreenArea>& screens) {
    if (screens.empty())
        return {saved, 0};
    std::size_t most = 0;
    for (std::size_t i = 1; i < screens.size(); ++i)
        if (overlap(saved, screens[i].pixels) > overlap(saved, screens[most].pixels))
            most = i;
    const long long area = static_cast<long long>(saved.width) * saved.height;
    if (area > 0 && 2 * areaOnScreens(saved, screens) >= area)
        return {saved, most};
    const PixelRect& primary = screens[0].pixels;
    PixelRect placed = saved;
    placed.width = std::clamp(saved.width, 0, primary.width);
    placed.height = std::clamp(saved.height, 0, primary.height);
    placed.left = std::clamp(saved.left, primary.left, primary.left + primary.width - placed.width);
    placed.top = std::clamp(saved.top, primary.top, primary.top + primary.height - placed.height);
    return {placed, 0};
}

PixelRect virtualDesktop(const std::vector<ScreenArea>& screens) {
    if (screens.empty())
        return {};
    int left = screens[0].pixels.left, top = screens[0].pixels.top;
    int right = left + screens[0].pixels.width, bottom = top + screens[0].pixels.height;
    for (const ScreenArea& screen : screens) {
        const PixelRect& s = screen.pixels;
        left = std::min(left, s.left);
        top = std::min(top, s.top);
        right = std::max(right, s.left + s.width);
        bottom = std::max(bottom, s.top + s.height);
    }
    return {left, top, right - left, bottom - top};
}

WindowFit fitWindow(const PixelRect& saved, PixelSize minimum,
                    const std::vector<ScreenArea>& screens) {
    if (screens.empty())
        return {placeOnScreens(saved, screens), minimum};
    const PixelRect desktop = virtualDesktop(screens);
    PixelRect cut;
    cut.width = std::clamp(saved.width, 0, desktop.width);
    cut.height = std::clamp(saved.height, 0, desktop.height);
    // Move a window that is far off the desktop to just beside it. Its placement is the
    // same, and the sums in placeOnScreens cannot overflow int.
    cut.left = std::clamp(saved.left, desktop.left - cut.width, desktop.left + desktop.width);
    cut.top = std::clamp(saved.top, desktop.top - cut.height, desktop.top + desktop.height);
    return {placeOnScreens(cut, screens),
            {std::clamp(minimum.width, 0, desktop.width),
             std::clamp(minimum.height, 0, desktop.height)}};
}
