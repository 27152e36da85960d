// An OpenGL compatibility context without any display, for drawing real frames in unit
// tests and reading the pixels back (Mesa's surfaceless EGL platform).
#pragma once

#include <cstdint>
#include <vector>

class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA of the pixel at (x, y), y counted from the bottom row as OpenGL does.
    std::vector<uint8_t> pixel(int x, int y) const;

private:
    int width_, height_;
    bool ok_ = false;
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};
