// The texture pool of a batch: the OpenGL texture names and the pixel buffer a photo is
// built in. Releasing it is safe whether or not a batch was built.
#pragma once

#include <cstdint>
#include <memory>

class CAllocTex;

constexpr int maxTextures = 64;
extern uint32_t textureNames[maxTextures];
// RGBA texels of the photo being built, BMPWIDTH x BMPHEIGHT; empty between builds.
extern std::unique_ptr<uint8_t[]> pixelBuffer;

// Deletes the batch's textures and frees the pixel buffer; stops the frame loop when
// textures were allocated. The show's context must be current when textures exist.
void releaseTextures(CAllocTex& pool);
void releaseTextures();
