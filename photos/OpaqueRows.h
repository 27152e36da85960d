// Where a photo texture is wholly opaque, row by row. A part of the photo whose samples
// all come from opaque texels looks the same blended or not, and llvmpipe draws it much
// cheaper without blending (no read of the picture behind it).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The opaque texels of one texture row: columns first ... last, all with alpha 255, or
// none when last < first.
struct OpaqueRow {
    int32_t first = 0;
    int32_t last = -1;
    bool operator==(const OpaqueRow&) const = default;
};

// One entry per row of the width x height RGBA texels (row 0 at the bottom): the row's
// opaque run when its opaque texels form one run, else none (a row with a gap counts as
// not opaque at all). Empty when the texels are too few for the size.
std::vector<OpaqueRow> opaqueRows(std::span<const uint8_t> texels, int32_t width, int32_t height);
