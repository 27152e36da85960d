// The soft edges of a photo texture: fades written into the alpha bytes of RGBA texels.
#pragma once

#include <cstdint>
#include <span>

// Writes the fades into `texels` (width x height RGBA texels, row 0 at the bottom).
// fadeWidth 0: the rows from fadeStartRow to the top fall from opaque to transparent.
// fadeWidth X > 0: the X + 1 leftmost columns rise from transparent to opaque below the
// diagonal from the top-left corner to (X, fadeStartRow), and the rows from fadeStartRow to
// the top fall to transparent right of it. Other alpha bytes are left as they are.
// The ramps are computed in single precision and truncated, so that every texture comes
// out texel for texel the same. fadeWidth is clamped to 0 .. width - 1 and fadeStartRow to
// 0 .. height - 2; a texture lower than two rows, or texels too few for the size, get no fade.
void writeFades(std::span<uint8_t> texels, int32_t width, int32_t height, int32_t fadeWidth,
                int32_t fadeStartRow);
