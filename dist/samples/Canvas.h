// The canvas a picture is painted on. Positions are given as u (0..1 across) and v (0..1
// down); lengths are in units of the picture height, so circles stay round in any aspect
// ratio.
#pragma once

#include "Color.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace samples {

class Canvas {
public:
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

    const int w, h;
    std::vector<Color> px;

    float aspect() const { return static_cast<float>(w) / static_cast<float>(h); }
    float pixel() const { return 1.0f / static_cast<float>(h); }
    Color& at(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
    // Coverage of a pixel by a shape whose edge is `d` away (negative inside).
    float edge(float d) const { return clamp01(0.5f - d / pixel()); }

    // Calls f(u, v, colour) for every pixel.
    template <class F> void shade(F f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f((x + 0.5f) / w, (y + 0.5f) / h, at(x, y));
    }

    // Calls f(dx, dy, colour) for the pixels within `reach` of (cu, cv); dx and dy are the
    // offsets from that point in height units.
    template <class F> void around(float cu, float cv, float reach, F f) {
        const int x0 = std::max(0, static_cast<int>(std::floor((cu - reach / aspect()) * w)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil((cu + reach / aspect()) * w)));
        const int y0 = std::max(0, static_cast<int>(std::floor((cv - reach) * h)));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil((cv + reach) * h)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                f(((x + 0.5f) / w - cu) * aspect(), (y + 0.5f) / h - cv, at(x, y));
    }
};

// Lays `src` over `dst` with the given opacity.
inline void blend(Color& dst, Color src, float alpha) {
    dst = mix(dst, src, clamp01(alpha));
}

} // namespace samples
