// One texture slot of a batch: which texture it is, its size, and the strip mesh the
// scene draws it on.
#pragma once

#include "photos/OpaqueRows.h"
#include "platform/Point3.h"

#include <cstdint>
#include <memory>
#include <vector>

// The most photos a batch can have: one texture name each.
constexpr int maxTextures = 64;

struct CTexture {
    int32_t slot = 0;   // index into the pool's textureNames, equal to the slot's batch index
    int32_t width = 0;  // BMPWIDTH
    int32_t height = 0; // BMPHEIGHT
    // (cols + 1) x (rows + 1) points, point (i, j) at i + j * (cols + 1); none until the
    // first batch gives the slot its mesh.
    std::unique_ptr<Point3[]> mesh;
    int32_t cols = 0; // mesh cells across the strip (yoko)
    int32_t rows = 0; // mesh cells along the strip (tate)
    // The texture rectangle the mesh covers and the texture step per cell.
    float uStart = 0, vStart = 0, uEnd = 0, vEnd = 0;
    float du = 0, dv = 0;
    // The texture's opaque texels, row by row; empty draws every cell blended.
    std::vector<OpaqueRow> opaque;
};
