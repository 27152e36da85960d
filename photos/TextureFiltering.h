// How the photo textures are sampled, and the box-filtered mipmap levels that smooth
// sampling needs. Plain arithmetic: the upload itself lives in the texture builder.
#pragma once

#include <cstdint>

// OpenGL filter names (GL_NEAREST ...), kept as numbers so that this needs no context.
struct TextureFiltering {
    int32_t magnify = 0;
    int32_t minify = 0;
    bool mipmapped = false; // levels 1 ... down to 1 x 1 texel are uploaded as well
};

// Nearest texel, one level: the picture of files written on Windows. Smooth: linear
// between texels, one level. The mipmap arithmetic below stays for a filter that needs it.
TextureFiltering textureFiltering(bool smooth);

// Side of mipmap level `level`: halved per level, at least 1.
int32_t mipSide(int32_t side, int32_t level);
// Levels from the full size down to 1 x 1, the full size included.
int32_t mipLevelCount(int32_t width, int32_t height);

// The next level of a width x height RGBA image: each texel the mean of the 2 x 2 texels
// it covers (2 x 1 or 1 x 2 where a side is 1), rounded to nearest; an odd side's last
// texels are left out, as the level is half as large rounded down. `to`
// holds mipSide(width, 1) x mipSide(height, 1) texels and may be `from` itself.
void halveTexels(const uint8_t* from, int32_t width, int32_t height, uint8_t* to);
