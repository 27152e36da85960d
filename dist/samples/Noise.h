// Value noise: the grain of skies, rock, water and sand.
#pragma once

#include <cstdint>

namespace samples {

// A fixed pseudo-random value in 0..1 for a lattice point.
float hash(int x, int y, uint32_t seed);
// Smooth noise in 0..1 between the lattice points.
float noise(float x, float y, uint32_t seed);
// Fractal noise in 0..1.
float fbm(float x, float y, uint32_t seed, int octaves = 5);
// Sharp-peaked fractal noise for mountain ridges, 0..1.
float ridged(float x, uint32_t seed);

} // namespace samples
