// The shapes the pictures are built from. Positions are u, v on the canvas; lengths are in
// units of the picture height.
#pragma once

#include "Canvas.h"

#include <cstdint>
#include <random>

namespace samples {

// A round spot; `soft` > 0 blurs its edge over that distance.
void disk(Canvas& c, float cu, float cv, float r, Color color, float alpha = 1, float soft = 0);
// Adds light that falls off with the distance from (cu, cv).
void glow(Canvas& c, float cu, float cv, float r, Color color, float strength);
// A line from a to b whose thickness goes from ra to rb.
void stroke(Canvas& c, float au, float av, float bu, float bv, float ra, float rb, Color color,
            float alpha = 1);
// A petal from (cu, cv) outwards along `angle`, shaded from base to tip.
void petal(Canvas& c, float cu, float cv, float len, float width, float angle, Color base,
           Color tip, float alpha = 1);
// A pointed leaf centred on (cu, cv) with a midrib and side veins.
void leaf(Canvas& c, float cu, float cv, float len, float width, float angle, Color color,
          float alpha = 1, bool veins = true);
// A pine tree standing on (cu, baseV): a stack of triangles on a short trunk.
void pine(Canvas& c, float cu, float baseV, float height, Color color);
// Mirrors everything above `lineV` into the water below it, with ripples.
void reflect(Canvas& c, float lineV, Color water, float tint, float ripple, uint32_t seed);
// `count` stars scattered above `maxV`, most of them near the top.
void stars(Canvas& c, std::mt19937& rng, int count, float maxV, float brightness);
// Soft cumulus clouds over the upper part of the sky.
void clouds(Canvas& c, uint32_t seed, float bottom, float amount, Color light, Color dark);
// A uniform value in lo..hi from the picture's own generator.
float rand(std::mt19937& rng, float lo, float hi);

} // namespace samples
