#include "render/CGL.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <GL/gl.h>

CGL cgl;

CGL::~CGL() { release(); }

bool CGL::create(QWindow* target, const std::array<float, 4>& clear) {
    release();
    window = target;
    clearColor = clear;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(24);
    format.setSwapInterval(0); // the frame loop paces itself
    auto* context = new QOpenGLContext;
    context->setFormat(format);
    if (!target || !context->create() || !context->makeCurrent(target)) {
        delete context;
        return false;
    }
    rc = context;
    ready = true;
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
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

void CGL::swapBuffers() {
    if (ready && window)
        rc->swapBuffers(window);
}
