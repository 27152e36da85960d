// The texture pool of a show: one slot per photo of a batch, the OpenGL texture names the
// slots use and the pixel buffer a photo is built in.
#pragma once

#include "photos/CTexture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TexturePool {
    std::vector<CTexture> textureSlots; // exactly L once the catalogue is set up
    uint32_t textureNames[maxTextures] = {};
    int32_t nameCount = 0; // names generated for the current batch
    // RGBA texels of the photo being built, BMPWIDTH x BMPHEIGHT; empty between builds.
    std::unique_ptr<uint8_t[]> pixelBuffer;
    std::size_t pixelBufferBytes = 0; // meaningful only while pixelBuffer is set
    bool texturesAllocated = false;
};
