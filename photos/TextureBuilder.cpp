#include "photos/TextureBuilder.h"

#include "photos/DerivedCache.h"
#include "photos/OpaqueRows.h"
#include "photos/PhotoFades.h"
#include "photos/PhotoLoader.h"
#include "photos/TextureFiltering.h"
#include "platform/Files.h"
#include "platform/ProgressLog.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// Larger than any texture an OpenGL implementation accepts; the settings allow 8192.
constexpr int32_t largestTextureSide = 16384;
// Far more mesh points than a strip is ever drawn with; keeps a hand-edited yoko or tate
// from asking for gigabytes.
constexpr std::size_t largestMesh = std::size_t(1) << 24;
// The scene shows slots 0 to 5 at once and takes the slots in pairs.
constexpr int32_t smallestBatch = 6;

std::size_t texelBytes(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > largestTextureSide || height > largestTextureSide)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool batchFits(const TexturePool& pool, const PhotoCatalogue& catalogue, int32_t L) {
    return L >= smallestBatch && L <= maxTextures && L % 2 == 0 &&
           pool.textureSlots.size() >= static_cast<std::size_t>(L) && catalogue.batchOffset >= 0 &&
           static_cast<std::size_t>(catalogue.batchOffset) + static_cast<std::size_t>(L) <=
               catalogue.photoFiles.size();
}

// Reads the photo into the pool's pixel buffer. A scrambled photo (ANG 1) is restored in
// memory, so nothing is ever written into the photo folder, which others may share.
bool loadPhoto(const AppSettings& settings, const CTexture& slot, const std::string& name,
               std::span<uint8_t> texels) {
    // Imported photos are named by their place in the cache, ".dat" photos by their name in
    // the photo folder.
    const bool cached = !name.empty() && name[0] == '/';
    const std::string photo = cached ? name : platform::joinPath(settings.photoFolderPath, name);
    if (cached)
        markCacheEntryUsed(photo); // what a show uses is kept longest
    const PhotoForm form = settings.ANG == 1 ? PhotoForm::Scrambled : PhotoForm::Plain;
    return loadPhotoPixels(slot, texels, photo, 255, 0, 0, 0, form);
}

} // namespace

BuildResult buildBatch(TexturePool& pool, PhotoCatalogue& catalogue, const AppSettings& settings,
                       const KeepBuilding& keepGoing) {
    const int32_t L = settings.L;
    pool.texturesAllocated = true;
    addProgressLine("テクスチャ作成開始");
    if (!batchFits(pool, catalogue, L))
        return BuildResult::NotPrepared;

    bool namesReady = false;
    for (int32_t i = 0; i < L;) {
        addProgressLine(std::to_string(i + 1) + "枚目…");
        if (!namesReady && !prepareTextureNames(pool, L, settings.BMPWIDTH, settings.BMPHEIGHT))
            return BuildResult::NotPrepared;
        namesReady = true;
        const PhotoTextureSpec spec{i % 2 == 1 ? settings.ALPHAX : 0, settings.ALPHAY,
                                    settings.BMPWIDTH, settings.BMPHEIGHT};
        CTexture& slot = pool.textureSlots[static_cast<std::size_t>(i)];
        const std::size_t entry = static_cast<std::size_t>(catalogue.batchOffset + i);
        const std::string name = catalogue.photoFiles[entry];
        if (makePhotoTexture(pool, settings, slot, i, name, spec)) {
            ++i;
        } else {
            if (!catalogue.setAside.contains(name))
                addProgressLine("「" + name + "」を読めません");
            const int32_t offset = catalogue.batchOffset;
            if (!setPhotoAside(catalogue, entry, L))
                return BuildResult::TooFewPhotos;
            // The window went back to the first batch: its photos fill the slots anew.
            if (catalogue.batchOffset != offset)
                i = 0;
        }
        // A stop (show stop or quit) arrives while events are processed here; it has
        // released the pool already, so the build only has to get out.
        if (keepGoing && !keepGoing())
            return BuildResult::Stopped;
    }

    for (int32_t i = 0; i < L; ++i)
        if (!allocateMesh(pool.textureSlots[static_cast<std::size_t>(i)], settings.yoko,
                          settings.tate))
            return BuildResult::NotPrepared;
    return BuildResult::Built;
}

void uploadTexture(uint32_t name, int32_t width, int32_t height, const uint8_t* texels,
                   const TextureFiltering& filtering) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering.magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtering.minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glEnable(GL_TEXTURE_2D);
    // The scene's fades set the current colour; modulate lets it scale the texels.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

bool makePhotoTexture(TexturePool& pool, const AppSettings& settings, CTexture& slot, int32_t index,
                      const std::string& name, const PhotoTextureSpec& spec) {
    slot.slot = index;
    slot.width = spec.width;
    slot.height = spec.height;
    slot.opaque.clear();
    const std::size_t bytes = texelBytes(spec.width, spec.height);
    if (!pool.pixelBuffer || bytes == 0 || pool.pixelBufferBytes < bytes || index < 0 ||
        index >= maxTextures)
        return false;
    const std::span<uint8_t> texels(pool.pixelBuffer.get(), bytes);
    if (!loadPhoto(settings, slot, name, texels))
        return false;
    writeFades(texels, spec.width, spec.height, spec.fadeWidth, spec.fadeStartRow);
    slot.opaque = opaqueRows(texels, spec.width, spec.height);
    uploadTexture(pool.textureNames[index], spec.width, spec.height, texels.data(),
                  textureFiltering(settings.SMOOTH == 1));
    return true;
}

bool prepareTextureNames(TexturePool& pool, int32_t count, int32_t width, int32_t height) {
    const std::size_t bytes = texelBytes(width, height);
    if (count < 1 || count > maxTextures || bytes == 0)
        return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(count, pool.textureNames);
    pool.nameCount = count;
    if (!pool.pixelBuffer || pool.pixelBufferBytes < bytes) {
        pool.pixelBuffer.reset();
        pool.pixelBuffer.reset(new (std::nothrow) uint8_t[bytes]);
        pool.pixelBufferBytes = pool.pixelBuffer ? bytes : 0;
        if (!pool.pixelBuffer)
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

void releaseTexturePool(TexturePool& pool) {
    if (!pool.texturesAllocated)
        return;
    pool.texturesAllocated = false;
    glDeleteTextures(pool.nameCount, pool.textureNames);
    // A build that fails before it generates names must not delete these again later.
    std::fill_n(pool.textureNames, pool.nameCount, 0u);
    pool.nameCount = 0;
    pool.pixelBuffer.reset();
    pool.pixelBufferBytes = 0;
    releasePhotoScratch();
}

void abandonTextures(TexturePool& pool) {
    pool.texturesAllocated = false;
    pool.nameCount = 0;
    pool.pixelBuffer.reset();
    pool.pixelBufferBytes = 0;
}

void releaseTextures(TexturePool& pool) {
    addProgressLine("描画終了処理中");
    releaseTexturePool(pool);
}
