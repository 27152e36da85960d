// The build of a batch of photos into the textures of the pool, and their release.
// Releasing is safe whether or not a batch was built.
#pragma once

#include "photos/Catalogue.h"
#include "photos/TextureFiltering.h"
#include "photos/TexturePool.h"
#include "settings/AppSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class BuildResult {
    Built,
    NotPrepared,  // texture names, pixel buffer or meshes cannot be prepared
    TooFewPhotos, // photos that failed were set aside, and fewer than L remain
    Stopped,      // the caller asked to stop while the batch was being built
};

// Asked after every photo; processes pending events and says whether to go on.
using KeepBuilding = std::function<bool()>;

// Builds the current batch (catalogue entries batchOffset to batchOffset + L - 1) into the
// textures and meshes of slots 0 to L - 1. Calls `keepGoing` after every photo, so that a
// stop request can arrive; a stop is honoured before the next photo and once more before
// the meshes are touched, and gives Stopped. The show's OpenGL context must be current.
//
// A photo that fails (unreadable, not a complete BMP, a folder, a plain photo read while
// ANG is 1) costs only itself: it is named in a progress line the first time, set aside
// (setPhotoAside) and its slot is built from the photo that moves up in its place, so a
// built batch always holds L good photos. Nothing is written into the photo folder.
// When fewer than L photos remain the build gives TooFewPhotos.
//
// A batch the pool cannot hold (L outside 6..64 or odd, fewer slots than L, fewer
// catalogue entries than batchOffset + L), a texture size outside 1..16384 or a mesh that
// cannot be allocated gives NotPrepared. Whatever the result, the textures made so far stay
// allocated until releaseTextures.
BuildResult buildBatch(TexturePool& pool, PhotoCatalogue& catalogue, const AppSettings& settings,
                       const KeepBuilding& keepGoing);

// One photo into the texture pool.textureNames[index]: reads `name` from the photo folder
// (restoring it in memory when ANG is 1), writes the fades and uploads it.
struct PhotoTextureSpec {
    int32_t fadeWidth = 0;
    int32_t fadeStartRow = 0;
    int32_t width = 0;
    int32_t height = 0;
};
bool makePhotoTexture(TexturePool& pool, const AppSettings& settings, CTexture& slot, int32_t index,
                      const std::string& name, const PhotoTextureSpec& spec);
// Generates `count` texture names and allocates the pixel buffer for width x height texels
// when it is absent (or too small).
bool prepareTextureNames(TexturePool& pool, int32_t count, int32_t width, int32_t height);
// Uploads width x height RGBA texels as texture `name` the way every photo is uploaded:
// filtered as asked (nearest unless told otherwise), clamped, modulated by the current
// colour. Mipmapped filtering uploads every level down to 1 x 1.
void uploadTexture(uint32_t name, int32_t width, int32_t height, const uint8_t* texels,
                   const TextureFiltering& filtering = textureFiltering(false));
// Gives the slot a mesh of (cols + 1) x (rows + 1) points; on failure the slot keeps the
// mesh it had.
bool allocateMesh(CTexture& slot, int32_t cols, int32_t rows);

// Deletes the batch's textures and frees the pixel buffer, with a progress line. The
// show's context must be current when textures exist.
void releaseTextures(TexturePool& pool);
// The same without the progress line, for the end of the program.
void releaseTexturePool(TexturePool& pool);
// Forgets the textures without a call to OpenGL, whose display is gone: the process ends.
void abandonTextures(TexturePool& pool);
