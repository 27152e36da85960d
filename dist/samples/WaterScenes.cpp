// The pictures around water: sea, lake and the mirror images in them.
#include "Scenes.h"

#include "Noise.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace samples {

// Both halves come from one shade pass: sky above the horizon, water below. The sun's lower edge
// is at 0.53 + 0.085 = 0.615, past the horizon at 0.6, and since the disc is drawn only in the sky
// branch, the sea cuts it off.
void sunsetSea(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float horizon = 0.6f, sunV = 0.53f, sunR = 0.085f;
    const Color sun = rgb(255, 236, 180);
    c.shade([&](float u, float v, Color& p) {
        // The aspect factor turns the u offset into the same unit as v, which keeps the disc round
        // on a canvas that is not square.
        const float sunDist = std::hypot((u - 0.5f) * c.aspect(), v - sunV);
        if (v < horizon) {
            p = gradient({{0.0f, rgb(44, 30, 92)},
                          {0.3f, rgb(140, 60, 120)},
                          {0.46f, rgb(235, 110, 90)},
                          {0.55f, rgb(255, 170, 90)},
                          {0.6f, rgb(255, 205, 130)}},
                         v);
            // The noise runs eight times faster down the picture than across it (24 against 3),
            // which pulls the clouds into flat streaks.
            const float streak = fbm(u * 3 * c.aspect(), v * 24, seed);
            // Three factors must agree: enough streak noise, a fade-in from v 0.08 to 0.3 and a
            // fade-out from 0.46 to 0.56, so no cloud reaches the horizon.
            const float cloud = smoothstep(0.55f, 0.72f, streak) * smoothstep(0.08f, 0.3f, v) *
                                (1 - smoothstep(0.46f, 0.56f, v));
            blend(p, mix(rgb(255, 160, 140), rgb(110, 45, 95), smoothstep(0.3f, 0.6f, streak)),
                  cloud * 0.75f);
            // The halo is added before the disc is blended in; the other way round it would
            // brighten the disc beyond its own colour.
            p = p + rgb(255, 150, 70) * (0.55f * std::exp(-sunDist / 0.13f));
            blend(p, sun, c.edge(sunDist - sunR));
        } else {
            // Depth on the water: 0 at the horizon, 1 at the bottom edge, so v = 0.8 gives 0.5.
            const float d = (v - horizon) / (1 - horizon);
            p = gradient(
                {{0.0f, rgb(240, 150, 110)}, {0.12f, rgb(160, 75, 100)}, {1.0f, rgb(30, 20, 60)}},
                d);
            // The sun's path on the water is a bell curve around the centre, whose width grows
            // from 0.05 at the horizon to 0.27 at the bottom.
            const float column = std::exp(-sq((u - 0.5f) * c.aspect() / (0.05f + 0.22f * d)));
            // Dividing by a term that grows with d gives perspective: the scale across is 14 /
            // 0.15, about 93, at the horizon and 14 / 1.15, about 12, in front.
            const float ripple =
                noise(u * c.aspect() * 14 / (0.15f + d), v * 700 / (0.6f + 3 * d), seed + 7);
            p = mix(p, rgb(255, 180, 120), column * 0.3f * (1 - d));
            p = p + sun * (smoothstep(0.5f, 0.8f, ripple) * column * 0.9f);
        }
    });
    // Three birds, each made of two strokes that meet at (bu, bv). The wing tips have a smaller v,
    // so they point up, and each stroke is thickest at the body.
    for (int i = 0; i < 3; ++i) {
        const float bu = rand(rng, 0.2f, 0.8f), bv = rand(rng, 0.15f, 0.35f);
        const float s = rand(rng, 0.012f, 0.022f);
        const Color ink = rgb(50, 25, 50);
        stroke(c, bu - s / c.aspect(), bv - s * 0.4f, bu, bv, 0.0015f, 0.0025f, ink);
        stroke(c, bu, bv, bu + s / c.aspect(), bv - s * 0.5f, 0.0025f, 0.0015f, ink);
    }
}

// Painted back to front: sky, stars, two light curtains, mountains, then the mirror image. Each
// pass works on the pixels left by the one before, so the order decides what covers what.
void aurora(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float horizon = 0.8f;
    const Color green = rgb(60, 255, 140);
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(3, 6, 20)}, {0.75f, rgb(12, 32, 52)}}, v);
        p = p + green * (0.12f * smoothstep(0.35f, horizon, v));
    });
    // The number follows the pixel area, which keeps the density alike at other sizes: 512 x 512
    // gives 187.
    stars(c, rng, c.w * c.h / 1400, 0.75f, 0.8f);
    c.shade([&](float u, float v, Color& p) {
        if (v > horizon)
            return;
        const float x = u * c.aspect();
        for (int j = 0; j < 2; ++j) {
            const float phase = 1.7f * j + static_cast<float>(seed % 7);
            // The curtain's lower edge wanders as two sine waves plus noise; the second curtain is
            // based 0.12 lower than the first.
            const float edgeV = 0.36f + 0.12f * j + 0.08f * std::sin(x * 3.2f + phase) +
                                0.035f * std::sin(x * 9.0f + 2 * phase) +
                                0.05f * (fbm(x * 2, j * 5.0f, seed) - 0.5f);
            // The noise changes 30 times faster across than down (45 against 1.5), which makes
            // upright rays.
            const float rays = 0.35f + 0.65f * fbm(x * 45, v * 1.5f, seed + 11 + j);
            // Light fades slowly above the edge and fast below it: 0.1 above leaves about 54%, 0.1
            // below about 4%. This gives the curtain its sharp lower border.
            const float k =
                v < edgeV ? std::exp(-(edgeV - v) / 0.16f) : std::exp(-(v - edgeV) / 0.03f);
            const Color col = mix(green, rgb(170, 70, 210), smoothstep(0.0f, 0.3f, edgeV - v));
            const float fade = 0.5f + 0.5f * fbm(x * 1.5f, 3.0f + j, seed + 5);
            p = p + col * (k * rays * fade * (j == 0 ? 0.9f : 0.55f));
        }
    });
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
        // A ridged value of 0 puts the crest at v 0.76, a value of 1 at 0.56. The power of 1.5
        // lowers the middle values, so high peaks stand out more.
        const float ridge = horizon - 0.04f - 0.2f * std::pow(ridged(x * 1.4f, seed + 21), 1.5f);
        const float cover = c.edge(ridge - v);
        if (v > horizon || cover <= 0)
            return;
        const float streaks = fbm(x * 12, v * 3, seed + 22);
        // The snow line lies around v 0.66, roughened by the streaks. A crest at 0.56 carries snow
        // on its top part, one at 0.72 stays bare.
        const float snowLine = horizon - 0.14f + 0.06f * (streaks - 0.5f);
        const float snow = 1 - smoothstep(snowLine - 0.006f, snowLine + 0.006f, v);
        blend(p, mix(rgb(10, 16, 32), rgb(95, 150, 145), snow * 0.75f), cover);
    });
    // Must come last, when stars, curtains and mountains are all in place to be mirrored.
    reflect(c, horizon, rgb(5, 15, 30), 0.25f, 0.004f, seed + 31);
}

// Hills and trees are filled from their upper outline downwards, past the shore; the mirror image
// then takes over the part below it, and the glints go on top of that.
void lake(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float shore = 0.54f;
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(85, 145, 220)}, {0.5f, rgb(200, 222, 240)}}, v);
    });
    clouds(c, seed, 0.42f, 0.02f, rgb(255, 255, 255), rgb(185, 195, 215));
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
        const float hills = 0.46f - 0.09f * fbm(x * 1.5f, 0.0f, seed + 2, 4);
        if (v > hills)
            p = mix(rgb(100, 130, 165), rgb(180, 200, 220), 0.35f);
        // Cubing the noise makes single treetops stick out: 0.5 adds only about 0.004 of height,
        // 0.9 about 0.022.
        const float trees = 0.5f - 0.035f * fbm(x * 6, 1.0f, seed + 3, 3) -
                            0.03f * std::pow(noise(x * 70, 2.0f, seed + 4), 3.0f);
        if (v > trees) {
            const float tex = fbm(x * 40, v * 40, seed + 5, 3);
            p = mix(rgb(25, 60, 40), rgb(60, 100, 55), tex * 0.7f);
        }
    });
    for (int i = 0; i < 4; ++i)
        glow(c, rand(rng, 0.2f, 0.8f), rand(rng, 0.1f, 0.3f), 0.05f, rgb(255, 250, 235), 0.08f);
    reflect(c, shore, rgb(40, 80, 110), 0.2f, 0.003f, seed + 6);
    c.shade([&](float u, float v, Color& p) {
        if (v < shore)
            return;
        const float d = v - shore;
        // Here d is the plain distance from the shore, at most 0.46. The scale across falls from
        // 100 at the shore to about 5 at the bottom, so near glints are longer.
        const float line =
            noise(u * c.aspect() * 10 / (0.1f + d * 4), v * 900 / (0.5f + 6 * d), seed + 8);
        p = p + rgb(255, 255, 255) * (0.12f * smoothstep(0.7f, 0.9f, line));
    });
}

void oceanBeach(Canvas& c, std::mt19937& /*rng*/, uint32_t seed) {
    const float horizon = 0.4f;
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(80, 150, 225)}, {0.4f, rgb(205, 232, 250)}}, v);
    });
    clouds(c, seed, 0.33f, 0.0f, rgb(255, 255, 255), rgb(190, 205, 225));
    c.shade([&](float u, float v, Color& p) {
        if (v < horizon)
            return;
        const float x = u * c.aspect();
        // The waterline differs per column, so the depth values of sea and sand below are both
        // measured from it and meet along the curve.
        const float shore = 0.72f + 0.025f * std::sin(x * 7 + 1) + 0.02f * fbm(x * 3, 0, seed + 1);
        if (v < shore) {
            const float d = (v - horizon) / (shore - horizon);
            // Perspective distance: 25 at the horizon, about 0.96 at the waterline. The 0.04 keeps
            // the division away from zero at d = 0.
            const float z = 1 / (d + 0.04f);
            const float wx = (u - 0.5f) * c.aspect() * z, wz = z;
            // The noise shifts the phase of the sine, so the wave lines bend instead of running
            // straight across.
            const float swell = std::sin(wz * 3 + fbm(wx * 0.6f, wz * 0.4f, seed + 2) * 5);
            const float chop = fbm(wx * 2, wz * 3, seed + 3, 4);
            p = gradient(
                {{0.0f, rgb(25, 80, 135)}, {0.6f, rgb(30, 130, 160)}, {1.0f, rgb(60, 185, 180)}},
                d);
            p = p * (0.85f + 0.2f * swell * (1 - d * 0.5f)) +
                rgb(255, 255, 255) * (0.5f * smoothstep(0.68f, 0.8f, chop));
            // White crests need the top of a swell and nearness: none show up to d = 0.4, and they
            // reach full strength at 0.9.
            const float crest = smoothstep(0.9f, 0.98f, swell) * smoothstep(0.4f, 0.9f, d);
            blend(p, rgb(245, 250, 250), crest * (0.5f + 0.5f * chop));
            // Patchy foam starts at d = 0.88; the term added in the blend gives the last 4% before
            // the sand an unbroken rim.
            const float foam =
                smoothstep(0.88f, 1.0f, d) * smoothstep(0.45f, 0.6f, fbm(x * 30, v * 60, seed + 4));
            blend(p, rgb(250, 252, 252), foam + smoothstep(0.96f, 1.0f, d) * 0.6f);
        } else {
            const float d = (v - shore) / (1 - shore);
            p = mix(rgb(175, 150, 115), rgb(238, 215, 170), smoothstep(0.0f, 0.5f, d));
            p = p * (0.93f + 0.1f * fbm(x * 80, v * 80, seed + 5, 3));
            // A thin film of water colour covers the first 12% of the sand and softens the
            // waterline.
            blend(p, rgb(120, 200, 200), 0.35f * (1 - smoothstep(0.0f, 0.12f, d)));
        }
    });
}

void cityDusk(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float ground = 0.72f;
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(20, 25, 70)},
                      {0.4f, rgb(90, 60, 130)},
                      {0.6f, rgb(230, 110, 95)},
                      {0.72f, rgb(255, 185, 115)}},
                     v);
    });
    stars(c, rng, c.w * c.h / 4000, 0.3f, 0.6f);
    // Sets buildings side by side from left to right until the right edge is passed. All of them
    // stand on the same ground line; only top and width vary.
    auto skyline = [&](float minTop, float maxTop, float minW, float maxW, Color body,
                       bool windows) {
        float left = rand(rng, -0.05f, 0.0f);
        while (left < 1) {
            const float width = rand(rng, minW, maxW) / c.aspect();
            const float top = rand(rng, minTop, maxTop);
            const int x0 = static_cast<int>(left * c.w),
                      x1 = static_cast<int>((left + width) * c.w);
            const int y0 = static_cast<int>(top * c.h), y1 = static_cast<int>(ground * c.h);
            const float cell = 0.014f;
            // Clamped because the first building may start left of the canvas and the last may end
            // right of it, while pixels are written directly.
            for (int y = std::max(y0, 0); y < y1; ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, c.w); ++x) {
                    Color color = body;
                    if (windows) {
                        // Measured from the building's own corner in cells of 1.4% of the canvas
                        // height, so the window grid moves with the building.
                        const float wx = (x - x0) / (cell * c.h), wy = (y - y0) / (cell * c.h);
                        const int cx = static_cast<int>(wx), cy = static_cast<int>(wy);
                        // The first part of each cell is wall, as are the whole first column and
                        // half a cell at the right side.
                        const bool inside = wx - cx > 0.35f && wy - cy > 0.3f && cx > 0 &&
                                            x < x1 - static_cast<int>(cell * c.h * 0.5f);
                        if (inside) {
                            // All pixels of a window share cx and cy and so get one value; x0
                            // gives each building its own pattern.
                            const float lit = hash(cx + x0, cy, seed);
                            color = lit > 0.6f ? rgb(255, 210, 120) * (0.7f + 0.6f * (lit - 0.6f))
                                               : rgb(40, 40, 70);
                        }
                    }
                    c.at(x, y) = color;
                }
            // The windows test comes first, so the back row draws no random number here. Swapping
            // the two would change every later building of the same seed.
            if (windows && rand(rng, 0, 1) < 0.3f) {
                const float mid = left + width / 2;
                stroke(c, mid, top, mid, top - 0.06f, 0.002f, 0.001f, body);
                glow(c, mid, top - 0.06f, 0.006f, rgb(255, 60, 50), 0.8f);
            }
            left += width + rand(rng, 0.0f, 0.01f);
        }
    };
    // The paler back row goes first, so that the dark front row with its windows covers it.
    skyline(0.42f, 0.62f, 0.04f, 0.08f, rgb(95, 70, 115), false);
    skyline(0.3f, 0.6f, 0.06f, 0.12f, rgb(25, 25, 48), true);
    reflect(c, ground, rgb(15, 15, 40), 0.15f, 0.006f, seed + 1);
}

} // namespace samples
