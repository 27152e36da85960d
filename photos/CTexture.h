// One texture slot of a batch: which texture it is, its size, and the strip mesh the
// scene draws it on.
#pragma once

#include "settings/AppSettings.h"

#include <cstdint>
#include <memory>

struct CTexture {
    int32_t slot = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<Point3[]> mesh; // (cols + 1) x (rows + 1) points, point (i, j) at i + j * (cols + 1)
    int32_t cols = 0;
    int32_t rows = 0;
    // The texture rectangle the mesh covers and the texture steps per mesh cell.
    float texLeft = 0, texRight = 0, texBottom = 0, texTop = 0;
    float texStepX = 0, texStepY = 0;
};
