#include "photos/PhotoFades.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

uint8_t truncatedAlpha(float value) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

} // namespace

void writeFades(std::span<uint8_t> texels, int32_t width, int32_t height, int32_t fadeWidth,
                int32_t fadeStartRow) {
    if (width < 1 || height < 2 ||
        texels.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return;
    // Beyond these bounds the ramps would reach outside the texture or divide by zero.
    const int32_t fade = std::clamp(fadeWidth, 0, width - 1);
    const int32_t start = std::clamp(fadeStartRow, 0, height - 2);
    const int32_t top = height - 1;
    auto alpha = [&](int32_t column, int32_t row) -> uint8_t& {
        return texels[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(column)) *
                          4 +
                      3];
    };

    if (fade == 0) {
        for (int32_t r = start; r <= top; ++r) {
            const uint8_t a = truncatedAlpha(255.0f - static_cast<float>(r - start) /
                                                          static_cast<float>(top - start) * 255.0f);
            for (int32_t c = 0; c < width; ++c)
                alpha(c, r) = a;
        }
        return;
    }

    // The two ramps meet on the diagonal from (0, top) to (fade, start); texels on it take
    // the top fade, which is written second. The side fade is written row by row, with each
    // column's level and row limit worked out once.
    const float slope = static_cast<float>(start - top) / static_cast<float>(fade);
    std::vector<uint8_t> sideAlpha(static_cast<std::size_t>(fade) + 1);
    std::vector<float> sideLimit(static_cast<std::size_t>(fade) + 1);
    for (int32_t c = 0; c <= fade; ++c) {
        sideAlpha[c] = truncatedAlpha(255.0f * static_cast<float>(c) / static_cast<float>(fade));
        sideLimit[c] = static_cast<float>(top) + static_cast<float>(c) * slope;
    }
    for (int32_t r = 0; r <= top; ++r)
        for (int32_t c = 0; c <= fade; ++c)
            if (static_cast<float>(r) <= sideLimit[c])
                alpha(c, r) = sideAlpha[c];
    for (int32_t r = top; r >= start; --r) {
        const uint8_t a =
            truncatedAlpha(255.0f * static_cast<float>(top - r) / static_cast<float>(top - start));
        const float limit = static_cast<float>(r - top) / slope;
        for (int32_t c = width - 1; c >= 0 && static_cast<float>(c) >= limit; --c)
            alpha(c, r) = a;
    }
}
