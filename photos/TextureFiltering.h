// How the photo textures are sampled. Plain arithmetic: the upload itself lives in the
// texture builder.
#pragma once

#include <cstdint>

// OpenGL filter names (GL_NEAREST ...), kept as numbers so that this needs no context.
struct TextureFiltering {
    int32_t magnify = 0;
    int32_t minify = 0;
};

// Nearest texel: the picture of files written on Windows. Smooth: linear between texels.
// One level either way.
TextureFiltering textureFiltering(bool smooth);
