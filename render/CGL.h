// The OpenGL rendering context of the display window. It exists only while a show runs.
#pragma once

#include <array>

class QOpenGLContext;
class QWindow;

class QSurfaceFormat;

// The show window's surface: RGB of 8 bits, a depth buffer, double buffered, no swap
// interval (the frame loop paces itself).
QSurfaceFormat showSurfaceFormat();

class CGL {
public:
    CGL() = default;
    ~CGL();
    CGL(const CGL&) = delete;
    CGL& operator=(const CGL&) = delete;

    // Creates a double-buffered RGB context with a depth buffer on `window`, makes it
    // current, clears to `clear` and sets the show's fixed state. False when a context
    // exists already or any step fails; nothing is left allocated then.
    bool create(QWindow* window, const std::array<float, 4>& clear);
    // Drops the context if one exists.
    void release();
    // Drops the context pointer without calling the display server, which is already gone.
    // Used only when the process ends.
    void abandon();
    void swapBuffers();
    // Clears both buffers and shows the empty frame, so that the last picture does not stay
    // on screen.
    void showEmptyFrame();

    float aspect = 1.0f;
    bool ready = false;
    QWindow* window = nullptr;
    QOpenGLContext* rc = nullptr;
};

// Viewport and a 90-degree perspective (near 1, far 5) on `gl` for a client area of
// width x height in the toolkit's scaled units; the viewport covers all its pixels. A
// collapsed window (height 0) counts as one pixel high, so the aspect stays finite. Without
// a context only the aspect is kept, for the context made later.
void applyProjection(CGL& gl, int width, int height);
float projectionAspect(int width, int height);
