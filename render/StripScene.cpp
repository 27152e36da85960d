#include "render/StripScene.h"

#include "photos/CAllocTex.h"
#include "photos/TextureBuilder.h"
#include "render/FrameRate.h"
#include "render/InfoLog.h"

#include <GL/gl.h>

namespace {

void writeFpsLine() {
    if (!infoPanelReady)
        return;
    char text[32];
    formatFpsLine(text, sizeof text, frameRate.measured);
    infoLog.setLine(0, text);
}

} // namespace

void drawTrack(StripScene& scene, StripTrack& track) {
    const TrackFrame frame = advanceTrack(scene, track);
    if (frame.grey)
        glColor3f(*frame.grey, *frame.grey, *frame.grey);

    // Depth writes stay off so that the strips blend in drawing order whatever their depth.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(scene.KAKUDO, 1.0f, 0.0f, 0.0f);
    glTranslatef(scene.DX, scene.DY, scene.DZ);

    drawStrip(track, track.nextStrip, track.nextStart, track.nextEnd, 0.0f);
    drawStrip(track, track.curStrip, track.curStart, track.curEnd, 0.001f);
    if (track.phase == 1)
        drawStrip(track, track.prevStrip, track.prevStart, track.prevEnd, 0.002f);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (frame.writeFpsLine)
        writeFpsLine();
}

void drawTrack(StripTrack& track) {
    drawTrack(allocTex, track);
}

void drawStrip(const StripTrack& track, CTexture* slot, float start, float end, float depthOffset) {
    if (!prepareStrip(track, slot, start, end, depthOffset))
        return;
    glBindTexture(GL_TEXTURE_2D, textureNames[slot->slot]);
    drawMesh(*slot);
}

void drawMesh(const CTexture& slot) {
    for (int32_t i = 0; i < slot.cols; ++i) {
        for (int32_t j = 0; j < slot.rows; ++j) {
            const MeshQuad quad = meshQuad(slot, i, j);
            glBegin(GL_QUADS);
            for (int k = 0; k < 4; ++k) {
                const Point3& point = slot.mesh[quad.point[k]];
                glTexCoord2d(quad.tex[k][0], quad.tex[k][1]);
                glVertex3f(point.x, point.y, point.z);
            }
            glEnd();
        }
    }
}
