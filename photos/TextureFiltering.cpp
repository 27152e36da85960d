#include "photos/TextureFiltering.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>

TextureFiltering textureFiltering(bool smooth) {
    if (!smooth)
        return {GL_NEAREST, GL_NEAREST, false};
    // The shipped photos are drawn at most ~1.5 times smaller than their texture on today's
    // screens, and mostly larger: plain linear is sharp there and costs no level building,
    // and llvmpipe samples it a fifth to a third cheaper than trilinear.
    return {GL_LINEAR, GL_LINEAR, false};
}

int32_t mipSide(int32_t side, int32_t level) {
    return std::max(1, side >> level);
}

int32_t mipLevelCount(int32_t width, int32_t height) {
    int32_t levels = 1;
    for (int32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

void halveTexels(const uint8_t* from, int32_t width, int32_t height, uint8_t* to) {
    const int32_t halfWidth = mipSide(width, 1);
    const int32_t halfHeight = mipSide(height, 1);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Writing row y never reaches rows 2y and 2y + 1 that are still to be read, so the
    // halving can run in place.
    for (int32_t y = 0; y < halfHeight; ++y) {
        const int32_t y0 = std::min(2 * y, height - 1);
        const int32_t y1 = std::min(2 * y + 1, height - 1);
        const uint8_t* rowA = from + static_cast<std::size_t>(y0) * rowBytes;
        const uint8_t* rowB = from + static_cast<std::size_t>(y1) * rowBytes;
        uint8_t* out = to + static_cast<std::size_t>(y) * static_cast<std::size_t>(halfWidth) * 4;
        for (int32_t x = 0; x < halfWidth; ++x) {
            const std::size_t x0 = static_cast<std::size_t>(std::min(2 * x, width - 1)) * 4;
            const std::size_t x1 = static_cast<std::size_t>(std::min(2 * x + 1, width - 1)) * 4;
            for (std::size_t c = 0; c < 4; ++c) {
                const unsigned sum = rowA[x0 + c] + rowA[x1 + c] + rowB[x0 + c] + rowB[x1 + c];
                out[static_cast<std::size_t>(x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}
