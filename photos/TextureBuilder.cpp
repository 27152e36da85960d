#include "photos/TextureBuilder.h"

#include "photos/CAllocTex.h"
#include "render/InfoLog.h"

#include <GL/gl.h>

uint32_t textureNames[maxTextures] = {};
std::unique_ptr<uint8_t[]> pixelBuffer;

void releaseTextures(CAllocTex& pool) {
    addProgressLine("描画終了処理中");
    if (!pool.texturesAllocated)
        return;
    pool.texturesAllocated = false;
    pool.loopRunning = false;
    glDeleteTextures(pool.L, textureNames);
    pixelBuffer.reset();
}

void releaseTextures() {
    releaseTextures(allocTex);
}
