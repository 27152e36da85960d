// The pictures: each paints a whole canvas from its generator and seed, so a photo comes
// out the same on every run.
#pragma once

#include "Canvas.h"

#include <cstdint>
#include <random>

namespace samples {

// Around water (WaterScenes.cpp).
void sunsetSea(Canvas& c, std::mt19937& rng, uint32_t seed);
void aurora(Canvas& c, std::mt19937& rng, uint32_t seed);
void lake(Canvas& c, std::mt19937& rng, uint32_t seed);
void oceanBeach(Canvas& c, std::mt19937& rng, uint32_t seed);
void cityDusk(Canvas& c, std::mt19937& rng, uint32_t seed);

// Landscapes (LandScenes.cpp).
void mountains(Canvas& c, std::mt19937& rng, uint32_t seed);
void starryNight(Canvas& c, std::mt19937& rng, uint32_t seed);
void meadow(Canvas& c, std::mt19937& rng, uint32_t seed);
void dunes(Canvas& c, std::mt19937& rng, uint32_t seed);
void rainbow(Canvas& c, std::mt19937& rng, uint32_t seed);
void mistyForest(Canvas& c, std::mt19937& rng, uint32_t seed);

// Plants (PlantScenes.cpp).
void flowers(Canvas& c, std::mt19937& rng, uint32_t seed);
void autumnLeaves(Canvas& c, std::mt19937& rng, uint32_t seed);
void cherryBlossom(Canvas& c, std::mt19937& rng, uint32_t seed);

} // namespace samples
