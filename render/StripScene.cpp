#include "render/StripScene.h"

#include <GL/gl.h>

#include <vector>

SceneBatch sceneBatch(TexturePool& pool, const AppSettings& settings) {
    return {pool.textureSlots, settings.L, settings.N};
}

bool drawTrack(StripScene& scene, StripTrack& track, TexturePool& pool,
               const AppSettings& settings) {
    const TrackFrame frame = advanceTrack(scene, track, sceneBatch(pool, settings));
    if (frame.grey)
        glColor3f(*frame.grey, *frame.grey, *frame.grey);

    // Depth writes stay off so that the strips blend in drawing order whatever their depth.
    // With nothing written, the cleared depth buffer passes every fragment, so the test is
    // left off too: llvmpipe would read the depth of each fragment for nothing.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(settings.KAKUDO, 1.0f, 0.0f, 0.0f);
    glTranslatef(settings.DX, settings.DY, settings.DZ);

    const uint32_t* names = pool.textureNames;
    drawStrip(track, track.nextStrip, track.nextStart, track.nextEnd, 0.0f, names);
    drawStrip(track, track.curStrip, track.curStart, track.curEnd, 0.001f, names);
    if (track.phase == 1)
        drawStrip(track, track.prevStrip, track.prevStart, track.prevEnd, 0.002f, names);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    return frame.writeFpsLine;
}

void drawStrip(const StripTrack& track, CTexture* slot, float start, float end, float depthOffset,
               const uint32_t* textureNames) {
    if (!prepareStrip(track, slot, start, end, depthOffset))
        return;
    glBindTexture(GL_TEXTURE_2D, textureNames[slot->slot]);
    drawMesh(*slot);
}

namespace {

void emitQuad(const CTexture& slot, const MeshQuad& quad) {
    for (int k = 0; k < 4; ++k) {
        const Point3& point = slot.mesh[quad.point[k]];
        glTexCoord2d(quad.tex[k][0], quad.tex[k][1]);
        glVertex3f(point.x, point.y, point.z);
    }
}

} // namespace

void drawMesh(const CTexture& slot) {
    // Cells that sample only opaque texels are drawn without blending, which with their
    // alpha of 1 gives the same pixels for less work; the rest are blended. The cells of one
    // strip never overlap, so drawing them in two primitive batches keeps the picture.
    static std::vector<MeshQuad> blended;
    blended.clear();
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < slot.cols; ++i) {
        for (int32_t j = 0; j < slot.rows; ++j) {
            const MeshQuad quad = meshQuad(slot, i, j);
            if (quadOpaque(slot, quad))
                emitQuad(slot, quad);
            else
                blended.push_back(quad);
        }
    }
    glEnd();
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    for (const MeshQuad& quad : blended)
        emitQuad(slot, quad);
    glEnd();
}
