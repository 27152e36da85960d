#include "render/ShowState.h"

#include <GL/gl.h>
#include <GL/glu.h>

void applyShowState(const std::array<float, 4>& clear) {
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void applyShowProjection(int width, int height, float aspect) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, aspect, 1.0, 5.0);
}
