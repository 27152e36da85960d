// The floor of a frame on a desktop: the least a show of one blended, linearly filtered
// photo can cost per frame, with the program's kind of context and frame loop and nothing
// else. The same window and pixel format as the program's show (no alpha, depth 24,
// double buffered, swap interval 0), one textured quad over the whole window from a
// 512 × 512 texture, the same pacing (pause, then swap, then events), so that the
// program's cost per frame can be set against it.
//
//   floor_frames <width> <height> <fps> <seconds>    (seconds 0: until ended)
#include "render/FrameRate.h"
#include "render/CGL.h"
#include "render/Pacing.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int textureSide = 512;

// Smooth shapes with grain, opaque: sampled like a photo, not like a flat colour.
std::vector<std::uint8_t> photoLikePixels() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(textureSide) * textureSide * 4);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> grain(-12, 12);
    auto channel = [&](double shape) {
        const int value = static_cast<int>(127.5 + 100.0 * shape) + grain(random);
        return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    std::size_t at = 0;
    for (int y = 0; y < textureSide; ++y)
        for (int x = 0; x < textureSide; ++x) {
            const double u = x / double(textureSide), v = y / double(textureSide);
            pixels[at++] = channel(std::sin(6.0 * u + 2.0 * v));
            pixels[at++] = channel(std::cos(4.0 * v - 3.0 * u * v));
            pixels[at++] = channel(std::sin(9.0 * u * v + 1.0));
            pixels[at++] = 255;
        }
    return pixels;
}

GLuint uploadTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const std::vector<std::uint8_t> pixels = photoLikePixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureSide, textureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return name;
}

void drawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glFlush();
}

std::uint32_t milliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <width> <height> <fps> <seconds>\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int fps = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    if (width <= 0 || height <= 0 || fps <= 0 || seconds < 0) {
        std::fprintf(stderr, "%s: width, height and fps must be positive\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setTitle(QStringLiteral("floor_frames"));
    window.setGeometry(0, 0, width, height);
    window.show();
    // Swapping to a window not yet on screen only draws warnings.
    while (!window.isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QOpenGLContext context;
    context.setFormat(showSurfaceFormat());
    if (!context.create() || !context.makeCurrent(&window)) {
        std::fprintf(stderr, "%s: no OpenGL context\n", argv[0]);
        return 1;
    }
    const double scale = window.devicePixelRatio();
    glViewport(0, 0, static_cast<GLsizei>(std::lround(width * scale)),
               static_cast<GLsizei>(std::lround(height * scale)));
    glClearColor(0, 0, 0, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    uploadTexture();

    PacingState pacingState;
    FrameRate rate;
    rate.target = static_cast<float>(fps);
    // Starts at the target's pause, not at the program's 50 ms: settled within seconds, so
    // that a short run measures the settled loop.
    pacingState.sleepMs = static_cast<std::uint32_t>(std::clamp(1000 / fps, 10, 100));
    pacingState.lastMeasure = milliseconds();
    const std::uint32_t start = pacingState.lastMeasure;
    const auto untilMs = static_cast<std::uint32_t>(seconds * 1000.0);
    while (window.isVisible() && (untilMs == 0 || milliseconds() - start < untilMs)) {
        countFrame(pacingState, rate, milliseconds());
        drawFrame();
        // The renderer draws during the pause; the swap then finds the frame done.
        QThread::msleep(pacingState.sleepMs);
        context.swapBuffers(&window);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    std::printf("%.1f frames per second at the end, pause %u ms\n", rate.measured,
                pacingState.sleepMs);
    return 0;
}
