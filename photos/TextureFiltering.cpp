#include "photos/TextureFiltering.h"

#include <GL/gl.h>

TextureFiltering textureFiltering(bool smooth) {
    if (!smooth)
        return {GL_NEAREST, GL_NEAREST};
    // The shipped photos are drawn at most ~1.5 times smaller than their texture on today's
    // screens, and mostly larger: plain linear is sharp there and needs no mipmap levels,
    // which would cost their building and a fifth to a third more per frame on llvmpipe.
    return {GL_LINEAR, GL_LINEAR};
}
