// The OpenGL rendering context of the display window. It exists only while a show runs.
#pragma once

#include <array>

class QOpenGLContext;
class QWindow;

class CGL {
public:
    CGL() = default;
    ~CGL();
    CGL(const CGL&) = delete;
    CGL& operator=(const CGL&) = delete;

    // Creates a double-buffered RGB context with a depth buffer on `window`, makes it
    // current and clears to `clear`. False when any step fails.
    bool create(QWindow* window, const std::array<float, 4>& clear);
    // Drops the context if one exists.
    void release();
    void swapBuffers();

    float aspect = 1.0f;
    std::array<float, 4> clearColor{};
    bool ready = false;
    QWindow* window = nullptr;
    QOpenGLContext* rc = nullptr;
};

extern CGL cgl;
