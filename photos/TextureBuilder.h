// The texture pool of a batch: the OpenGL texture names and the pixel buffer a photo is
// built in, the build of a batch of photos into textures for the two strip tracks, and
// their release. Releasing is safe whether or not a batch was built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CAllocTex;
struct CTexture;

constexpr int maxTextures = 64;
extern uint32_t textureNames[maxTextures];
// RGBA texels of the photo being built, BMPWIDTH x BMPHEIGHT; empty between builds.
extern std::unique_ptr<uint8_t[]> pixelBuffer;
// The size pixelBuffer was allocated with; meaningful only while pixelBuffer is set.
extern std::size_t pixelBufferBytes;

// Results of buildBatch.
enum BuildResult : int {
    BatchBuilt = 0,       // also: ended early on a stop request, loopRunning then false
    BatchNotPrepared = 1, // texture names, pixel buffer or meshes cannot be prepared
    BatchPhotoFailed = 2, // a photo cannot be made into a texture
};

// Builds the current batch (catalogue entries batchOffset to batchOffset + L - 1) into the
// textures of slots 0 to L - 1 and hands the slots to the P track (even slots) and the Q
// track (odd slots). Processes pending events after every photo, so that a stop request
// can arrive; it is honoured before the next photo and once more before the tracks are
// touched. The show's OpenGL context must be current.
//
// A batch the pool cannot hold (L outside 6..64 or odd, fewer slots than L, fewer
// catalogue entries than batchOffset + L), a texture size outside 1..16384 or a mesh that
// cannot be allocated gives BatchNotPrepared. A photo that fails (unreadable, not a
// complete BMP, a folder, a plain photo read while ANG is 1) gives BatchPhotoFailed; the
// build stops at that photo and leaves no temporary file behind. Either way the textures
// made so far stay allocated until releaseTextures, loopRunning stays set and the tracks
// are left as they were.
int buildBatch(CAllocTex& pool);
int buildBatch();

// One photo into the texture textureNames[index]: reads `name` from the photo folder
// (through a restored copy "_.bmp" when ANG is 1), writes the fades and uploads it.
bool makePhotoTexture(const CAllocTex& pool, CTexture& slot, int32_t index, const std::string& name,
                      int32_t fadeWidth, int32_t fadeStartRow, int32_t width, int32_t height);
// Generates `count` texture names and allocates the pixel buffer for width x height texels
// when it is absent (or too small).
bool prepareTextureNames(int32_t count, int32_t width, int32_t height);
// Uploads width x height RGBA texels as texture `name` the way every photo is uploaded:
// nearest filtering, clamped, modulated by the current colour.
void uploadTexture(uint32_t name, int32_t width, int32_t height, const uint8_t* texels);
// Starts the tracks on a built batch: slots 0, 2, 4 to the P track and 1, 3, 5 to the Q
// track as leaving, middle and entering strip.
void handSlotsToTracks(CAllocTex& pool);
// Gives the slot a mesh of (cols + 1) x (rows + 1) points; on failure the slot keeps the
// mesh it had.
bool allocateMesh(CTexture& slot, int32_t cols, int32_t rows);

// Deletes the batch's textures and frees the pixel buffer; stops the frame loop when
// textures were allocated. The show's context must be current when textures exist.
void releaseTextures(CAllocTex& pool);
void releaseTextures();
// releaseTextures without the progress line, for the pool's destructor at program exit.
void releaseTexturePool(CAllocTex& pool);
