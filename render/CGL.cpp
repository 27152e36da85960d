#include "render/CGL.h"

#include "render/ScreenFit.h"
#include "render/ShowState.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

QSurfaceFormat showSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setSwapInterval(0);
    return format;
}

CGL::~CGL() {
    release();
}

bool CGL::create(QWindow* target, const std::array<float, 4>& clear) {
    if (ready)
        return false;
    window = target;
    if (!target)
        return false;
    auto* context = new QOpenGLContext;
    context->setFormat(showSurfaceFormat());
    if (!context->create() || !context->makeCurrent(target)) {
        delete context;
        return false;
    }
    rc = context;
    applyShowState(clear);
    ready = true;
    // The window shows black at once, not whatever was on screen before.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    swapBuffers();
    return true;
}

void CGL::release() {
    if (!ready)
        return;
    ready = false;
    rc->doneCurrent();
    delete rc;
    rc = nullptr;
}

void CGL::abandon() {
    ready = false;
    rc = nullptr;
}

void CGL::showEmptyFrame() {
    if (!ready)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    swapBuffers();
}

void CGL::swapBuffers() {
    if (ready && window)
        rc->swapBuffers(window);
}

float projectionAspect(int width, int height) {
    return static_cast<float>(width) / static_cast<float>(height > 0 ? height : 1);
}

void applyProjection(CGL& gl, int width, int height) {
    gl.aspect = projectionAspect(width, height);
    if (!gl.ready)
        return;
    // The window's size is in scaled units, the viewport in the framebuffer's pixels.
    const double scale = gl.window ? gl.window->devicePixelRatio() : 1.0;
    applyShowProjection(toDesktopPixels(width, scale), toDesktopPixels(height, scale), gl.aspect);
}
