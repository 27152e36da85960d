#include "render/StripScene.h"

#include <GL/gl.h>

#include <vector>

SceneBatch sceneBatch(TexturePool& pool, const AppSettings& settings) {
    return {pool.textureSlots, settings.L, settings.N};
}

namespace {

// Whether the current drawing colour is opaque white.
bool drawingAtFullGrey() {
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    return colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && colour[3] == 1.0f;
}

} // namespace

bool drawTrack(StripScene& scene, StripTrack& track, TexturePool& pool,
               const AppSettings& settings) {
    const TrackFrame frame = advanceTrack(scene, track, sceneBatch(pool, settings));
    if (frame.grey)
        glColor3f(*frame.grey, *frame.grey, *frame.grey);
    // At full grey, modulating multiplies every texel by 1. Replacing gives the same pixels,
    // and llvmpipe then neither interpolates the colour nor multiplies per fragment: about
    // a tenth of a frame's work. The fades still modulate.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, drawingAtFullGrey() ? GL_REPLACE : GL_MODULATE);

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

// One vertex of a cell as the arrays hand it over: texture coordinates, then position.
struct CellVertex {
    GLfloat s, t;
    GLfloat x, y, z;
};

void addQuad(std::vector<CellVertex>& vertices, const CTexture& slot, const MeshQuad& quad) {
    for (int k = 0; k < 4; ++k) {
        const Point3& point = slot.mesh[quad.point[k]];
        // As glTexCoord2d stores them: the nearest float.
        vertices.push_back({static_cast<GLfloat>(quad.tex[k][0]),
                            static_cast<GLfloat>(quad.tex[k][1]), point.x, point.y, point.z});
    }
}

void drawQuads(const std::vector<CellVertex>& vertices) {
    if (vertices.empty())
        return;
    glTexCoordPointer(2, GL_FLOAT, sizeof(CellVertex), &vertices[0].s);
    glVertexPointer(3, GL_FLOAT, sizeof(CellVertex), &vertices[0].x);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size()));
}

} // namespace

void drawMesh(const CTexture& slot) {
    // Cells that sample only opaque texels are drawn without blending, which with their
    // alpha of 1 gives the same pixels for less work; the rest are blended. The cells of one
    // strip never overlap, so drawing them in two primitive batches keeps the picture.
    // The cells go over as vertex arrays, not one call per vertex. With glBegin and glEnd,
    // a batch drawn again in the same context (as after a batch change) gave a block of
    // other pixels in a few of its frames, and the show's thread spent more per frame.
    static std::vector<CellVertex> opaque, blended;
    opaque.clear();
    blended.clear();
    for (int32_t i = 0; i < slot.cols; ++i) {
        for (int32_t j = 0; j < slot.rows; ++j) {
            const MeshQuad quad = meshQuad(slot, i, j);
            addQuad(quadOpaque(slot, quad) ? opaque : blended, slot, quad);
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    drawQuads(opaque);
    glEnable(GL_BLEND);
    drawQuads(blended);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
