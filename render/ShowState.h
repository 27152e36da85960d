// The show's fixed OpenGL state and its projection, set on whatever context draws the
// show: the display window's, or a headless one in tests and benchmarks, so that both draw
// alike.
#pragma once

#include <array>

// Clear colour, depth test on, back faces culled.
void applyShowState(const std::array<float, 4>& clear);

// A viewport of width x height framebuffer pixels and the 90-degree perspective (near 1,
// far 5) at `aspect`.
void applyShowProjection(int width, int height, float aspect);
