#include "photos/TextureBuilder.h"

#include "photos/CAllocTex.h"
#include "photos/PhotoFades.h"
#include "photos/PhotoFileForm.h"
#include "photos/PhotoLoader.h"
#include "platform/Files.h"
#include "render/InfoLog.h"
#include "render/StripMath.h"

#include <QCoreApplication>

#include <GL/gl.h>

#include <algorithm>
#include <new>

uint32_t textureNames[maxTextures] = {};
std::unique_ptr<uint8_t[]> pixelBuffer;
std::size_t pixelBufferBytes = 0;

namespace {

// Larger than any texture an OpenGL implementation accepts; the settings allow 8192.
constexpr int32_t largestTextureSide = 16384;
// Far more mesh points than a strip is ever drawn with; keeps a hand-edited yoko or tate
// from asking for gigabytes.
constexpr std::size_t largestMesh = std::size_t(1) << 24;
// The scene shows slots 0 to 5 at once and takes the slots in pairs.
constexpr int32_t smallestBatch = 6;
const char* const temporaryName = "_.bmp";

std::size_t texelBytes(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > largestTextureSide || height > largestTextureSide)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool batchFits(const CAllocTex& pool) {
    return pool.L >= smallestBatch && pool.L <= maxTextures && pool.L % 2 == 0 &&
           pool.textureSlots.size() >= static_cast<std::size_t>(pool.L) && pool.batchOffset >= 0 &&
           static_cast<std::size_t>(pool.batchOffset) + static_cast<std::size_t>(pool.L) <=
               pool.photoFiles.size();
}

void pumpEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A stop (show stop or quit) arrives through the event pump; it has released the pool
// already, so the build only has to get out.
bool stopSeen(CAllocTex& pool) {
    if (!pool.stopRequested)
        return false;
    pool.loopRunning = false;
    return true;
}

} // namespace

int buildBatch(CAllocTex& pool) {
    pool.stepCount = 4;
    pool.batchDone = false;
    pool.cycleCount = 0;
    pool.texturesAllocated = true;
    pool.stopRequested = false;
    pool.loopRunning = true;
    addProgressLine("テクスチャ作成開始");
    if (!batchFits(pool))
        return BatchNotPrepared;

    for (int32_t i = 0; i < pool.L; ++i) {
        if (stopSeen(pool))
            return BatchBuilt;
        addProgressLine(std::to_string(i + 1) + "枚目…");
        if (i == 0 && !prepareTextureNames(pool.L, pool.BMPWIDTH, pool.BMPHEIGHT))
            return BatchNotPrepared;
        const int32_t fadeWidth = i % 2 == 1 ? pool.ALPHAX : 0;
        CTexture& slot = pool.textureSlots[static_cast<std::size_t>(i)];
        const std::string& name = pool.photoFiles[static_cast<std::size_t>(pool.batchOffset + i)];
        if (!makePhotoTexture(pool, slot, i, name, fadeWidth, pool.ALPHAY, pool.BMPWIDTH,
                              pool.BMPHEIGHT))
            return BatchPhotoFailed;
        pumpEvents();
    }
    // A stop that came in while events were pumped after the last photo.
    if (stopSeen(pool))
        return BatchBuilt;

    // Meshes before the tracks, so that a failure leaves the tracks as they were.
    for (int32_t i = 0; i < pool.L; ++i)
        if (!allocateMesh(pool.textureSlots[static_cast<std::size_t>(i)], pool.yoko, pool.tate))
            return BatchNotPrepared;
    resetTrack(pool.P, static_cast<float>(pool.LOOPMS), pool.w, pool.v, pool.p, 0);
    resetTrack(pool.Q, static_cast<float>(pool.LOOPMS), pool.w, pool.v, pool.q, 1);
    handSlotsToTracks(pool);
    pool.loopRunning = true;
    return BatchBuilt;
}

void uploadTexture(uint32_t name, int32_t width, int32_t height, const uint8_t* texels) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    // The scene's fades set the current colour; modulate lets it scale the texels.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void handSlotsToTracks(CAllocTex& pool) {
    std::vector<CTexture>& batch = pool.textureSlots;
    pool.P.prevStrip = &batch[0];
    pool.P.curStrip = &batch[2];
    pool.P.nextStrip = &batch[4];
    pool.Q.prevStrip = &batch[1];
    pool.Q.curStrip = &batch[3];
    pool.Q.nextStrip = &batch[5];
    pool.stripIndex = 0;
}

int buildBatch() {
    return buildBatch(allocTex);
}

bool makePhotoTexture(const CAllocTex& pool, CTexture& slot, int32_t index, const std::string& name,
                      int32_t fadeWidth, int32_t fadeStartRow, int32_t width, int32_t height) {
    slot.slot = index;
    slot.width = width;
    slot.height = height;
    const std::size_t bytes = texelBytes(width, height);
    if (!pixelBuffer || bytes == 0 || pixelBufferBytes < bytes || index < 0 || index >= maxTextures)
        return false;

    const std::string photo = platform::joinPath(pool.photoFolderPath, name);
    if (pool.ANG == 1) {
        // The photo is scrambled: read a restored copy. Linux has no hidden attribute; the
        // copy lives only until it is decoded and is deleted on every path.
        const std::string temporary = platform::joinPath(pool.photoFolderPath, temporaryName);
        if (!copyAndRestore(photo, temporary, kWidthFieldOffset, kWidthFieldSize)) {
            platform::removeFile(temporary);
            return false;
        }
        const bool loaded = loadPhotoPixelsAndDelete(slot, temporary, 255, 0, 0, 0);
        platform::removeFile(temporary);
        if (!loaded)
            return false;
    } else if (!loadPhotoPixels(slot, photo, 255, 0, 0, 0)) {
        return false;
    }

    writeFades({pixelBuffer.get(), bytes}, width, height, fadeWidth, fadeStartRow);
    uploadTexture(textureNames[index], width, height, pixelBuffer.get());
    return true;
}

bool prepareTextureNames(int32_t count, int32_t width, int32_t height) {
    const std::size_t bytes = texelBytes(width, height);
    if (count < 1 || count > maxTextures || bytes == 0)
        return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(count, textureNames);
    if (!pixelBuffer || pixelBufferBytes < bytes) {
        pixelBuffer.reset();
        pixelBuffer.reset(new (std::nothrow) uint8_t[bytes]);
        pixelBufferBytes = pixelBuffer ? bytes : 0;
        if (!pixelBuffer)
            return false;
    }
    return true;
}

bool allocateMesh(CTexture& slot, int32_t cols, int32_t rows) {
    if (cols < 0 || rows < 0)
        return false;
    const std::size_t across = static_cast<std::size_t>(cols) + 1;
    const std::size_t along = static_cast<std::size_t>(rows) + 1;
    if (across > largestMesh / along)
        return false;
    std::unique_ptr<Point3[]> mesh(new (std::nothrow) Point3[across * along]);
    if (!mesh)
        return false;
    slot.mesh = std::move(mesh);
    slot.cols = cols;
    slot.rows = rows;
    return true;
}

void releaseTexturePool(CAllocTex& pool) {
    if (!pool.texturesAllocated)
        return;
    pool.texturesAllocated = false;
    pool.loopRunning = false;
    const int32_t count = std::clamp(pool.L, 0, maxTextures);
    glDeleteTextures(count, textureNames);
    // A build that fails before it generates names must not delete these again later.
    std::fill_n(textureNames, count, 0u);
    pixelBuffer.reset();
    pixelBufferBytes = 0;
    releasePhotoScratch();
}

void releaseTextures(CAllocTex& pool) {
    addProgressLine("描画終了処理中");
    releaseTexturePool(pool);
}

void releaseTextures() {
    releaseTextures(allocTex);
}
