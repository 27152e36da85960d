/*
 * Builds smooth pseudo-random values from integer lattice points and a seed. noise blends the
 * hashes of the four surrounding points, and fbm and ridged add up several scales of it, dividing
 * by the total weight to stay in 0..1. Nothing is stored between calls, so equal arguments give
 * equal results.
 */
#include "Noise.h"

#include "Color.h"

#include <cmath>

namespace samples {

float hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 374761393u + static_cast<uint32_t>(x) * 668265263u +
                 static_cast<uint32_t>(y) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}

float noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = smoothstep(0, 1, x - fx), ty = smoothstep(0, 1, y - fy);
    const float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
    const float c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Needs at least one octave, or `norm` stays 0.
float fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}

float ridged(float x, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < 6; ++o) {
        // Folds the noise so that 0.5 becomes a peak of 1, while 0 and 1 become 0.
        sum += amp * (1 - std::fabs(2 * noise(x, o * 7.0f, seed) - 1));
        norm += amp;
        x *= 2.1f;
        amp *= 0.5f;
    }
    return sum / norm;
}

} // namespace samples
