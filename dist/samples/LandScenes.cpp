// The landscape pictures: mountains, hills, dunes and forest under an open sky.
#include "Scenes.h"

#include "Noise.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace samples {

// Paints each pixel from the sky forward: the four ranges run from the farthest (0) to the nearest
// (3), and each one covers what lies behind it. The pines come last, so they stand in front of all
// the ranges.
void mountains(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const Color haze = rgb(205, 220, 235);
    const float base[4] = {0.46f, 0.56f, 0.66f, 0.76f};
    const float amp[4] = {0.34f, 0.24f, 0.16f, 0.1f};
    const Color rock[4] = {rgb(110, 125, 165), rgb(80, 95, 125), rgb(55, 80, 85), rgb(35, 65, 50)};
    auto ridgeAt = [&](int i, float x) {
        // `r` lies in 0..1 and v grows downwards, so subtracting lifts a peak. Range 0 therefore
        // stays between 0.46 and 0.46 - 0.34 = 0.12. Adding `i` to the seed gives every range its
        // own outline.
        const float r = ridged(x * (1.1f + 0.6f * i) + 3.7f * i, seed + static_cast<uint32_t>(i));
        return base[i] - amp[i] * std::pow(r, 1.6f);
    };
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(60, 115, 200)}, {0.45f, rgb(160, 200, 235)}, {0.8f, haze}}, v);
        p = p + rgb(255, 240, 200) *
                    (0.3f * std::exp(-std::hypot((u - 0.78f) * c.aspect(), v - 0.12f) / 0.12f));
        const float x = u * c.aspect();
        for (int i = 0; i < 4; ++i) {
            // A pixel above this ridge keeps what the farther ranges or the sky left there, while
            // a nearer range may still cover it.
            const float ridge = ridgeAt(i, x);
            if (v < ridge)
                continue;
            // Faces turned to the sun on the right are lit, the others in shade.
            const float slope = (ridgeAt(i, x + 0.03f) - ridgeAt(i, x - 0.03f)) / 0.06f;
            // The difference of two noise samples 0.06 apart in noise space acts as a small local
            // slope, which roughens the light where the ridge's own slope has faded out lower
            // down.
            const float face =
                fbm(x * 5 + 0.03f, v * 5, seed + 70) - fbm(x * 5 - 0.03f, v * 5, seed + 70);
            // A positive slope means v grows to the right, so the ground falls away on that side
            // and catches the light. The ridge's share shrinks with depth below the crest, to
            // about a third at 0.06.
            const float lit =
                smoothstep(-0.5f, 0.5f, slope * std::exp(-(v - ridge) / 0.06f) + 8 * face);
            const float tex = fbm(x * 18, v * 18, seed + 50 + static_cast<uint32_t>(i));
            Color ground = rock[i] * ((0.7f + 0.45f * lit) * (0.85f + 0.3f * tex));
            if (i < 2) {
                // Sampling x far more densely than v stretches the noise downwards, so the snow
                // edge breaks into upright streaks instead of a level line.
                const float streaks = fbm(x * 14, v * 3, seed + 60 + static_cast<uint32_t>(i));
                // For range 0 the line sits at 0.46 - 0.17 = 0.29, moved by at most 0.04 either
                // way. Snow lies above it, where v is smaller.
                const float snowLine = base[i] - amp[i] * 0.5f + 0.08f * (streaks - 0.5f);
                const float snow = 1 - smoothstep(snowLine - 0.008f, snowLine + 0.008f, v);
                ground = mix(ground, mix(rgb(170, 185, 215), rgb(250, 250, 255), lit), snow);
            }
            if (i == 3)
                ground = mix(ground, rgb(70, 120, 50), smoothstep(ridge, 1.0f, v) * tex);
            // Haze grows towards the foot of a range and weakens with nearness. Its full share is
            // 0.3 + 0.4 = 0.7 for range 0, but only about 0.1 for range 3.
            const float mist = smoothstep(base[i] - 0.05f, base[i] + 0.15f, v) * (0.4f - 0.1f * i);
            p = mix(ground, haze, (0.3f - 0.1f * i) + mist);
        }
    });
    for (int i = 0; i < 26; ++i) {
        // The same `pu` places the tree and looks up the ridge under it, multiplied by the aspect
        // because ridgeAt works in height units.
        const float pu = rand(rng, 0, 1);
        pine(c, pu, ridgeAt(3, pu * c.aspect()) + rand(rng, 0.03f, 0.14f), rand(rng, 0.08f, 0.16f),
             rgb(20, 45, 35) * rand(rng, 0.8f, 1.1f));
    }
}

// Works from back to front: sky and glowing band, stars, moon, then the dark hills, trees and
// cabin. The order matters, as the hills must hide the stars that fall behind them.
void starryNight(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(4, 7, 24)}, {0.7f, rgb(20, 30, 72)}, {0.9f, rgb(55, 55, 105)}}, v);
        const float x = u * c.aspect();
        // The distance from a slanted line through the middle of the canvas. The factors 0.6 and
        // 0.8 form a unit vector (0.36 + 0.64 = 1), so the widths below are true height units.
        const float across = (x - c.aspect() / 2) * 0.6f + (v - 0.45f) * 0.8f;
        const float band = std::exp(-sq(across / 0.16f));
        // Dust is held to a narrower strip than the band, 0.06 against 0.16, and can take away up
        // to 70% of the glow along its middle.
        const float dust =
            smoothstep(0.55f, 0.7f, fbm(x * 9, v * 9, seed + 3)) * std::exp(-sq(across / 0.06f));
        const float glowLevel =
            band * (0.35f + 0.65f * fbm(x * 5, v * 5, seed)) * (1 - 0.7f * dust);
        p = p + rgb(150, 140, 200) * (0.45f * glowLevel);
    });
    // One star for every 500 pixels keeps the density equal at any size: a 1000 x 500 canvas gets
    // 1000.
    stars(c, rng, c.w * c.h / 500, 0.85f, 1.0f);
    // A crescent moon.
    const float mu = 0.82f, mv = 0.18f, mr = 0.055f;
    glow(c, mu, mv, 0.12f, rgb(120, 130, 170), 0.35f);
    // The crescent is one disc minus another of the same radius, whose centre lies 0.025 to the
    // left and 0.012 lower, so the lit rim is at the upper right.
    c.around(mu, mv, mr + 0.01f, [&](float dx, float dy, Color& p) {
        const float inMoon = c.edge(std::hypot(dx, dy) - mr);
        const float inShadow = c.edge(std::hypot(dx + 0.025f, dy - 0.012f) - mr);
        blend(p, rgb(255, 245, 215), inMoon * (1 - inShadow));
    });
    // Hills, trees and a cabin with a lit window.
    const Color dark = rgb(8, 10, 20);
    c.shade([&](float u, float v, Color& p) {
        // The noise gets a fixed second coordinate, so the hill has a single height in each
        // column.
        const float hill =
            0.8f - 0.08f * fbm(u * c.aspect() * 2, 0.5f, seed + 9, 4) - 0.05f * std::sin(u * 4.0f);
        blend(p, dark, c.edge(hill - v));
    });
    for (int i = 0; i < 14; ++i) {
        const float pu = rand(rng, 0, 1);
        pine(c, pu, 0.9f, rand(rng, 0.1f, 0.22f), dark);
    }
    const float hu = 0.3f;
    c.around(hu, 0.8f, 0.08f, [&](float dx, float dy, Color& p) {
        const bool wall = std::fabs(dx) < 0.05f && dy > -0.03f && dy < 0.06f;
        // The roof's half width grows from 0 at dy = -0.07 to 0.06 at dy = -0.03, where the wall
        // begins. Halfway, at -0.05, it is 0.03.
        const bool roof =
            dy <= -0.03f && dy > -0.07f && std::fabs(dx) < 0.06f * (dy + 0.07f) / 0.04f;
        if (wall || roof)
            p = dark;
        // Tested after the wall, since the window lies inside it and has to replace the dark
        // colour.
        if (std::fabs(dx - 0.015f) < 0.012f && dy > -0.01f && dy < 0.015f)
            p = rgb(255, 200, 110);
    });
    // The 0.015 is the window's offset in height units, divided by the aspect to become a step in
    // u. Move it together with the window.
    glow(c, hu + 0.015f / c.aspect(), 0.8f, 0.04f, rgb(255, 170, 80), 0.25f);
}

// Layers sky, clouds, far hill, near hill, tree, grass and flowers in that order, each hiding part
// of the earlier ones.
void meadow(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(70, 140, 230)}, {0.6f, rgb(185, 218, 245)}}, v);
    });
    clouds(c, seed, 0.5f, 0.06f, rgb(255, 255, 255), rgb(175, 190, 215));
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
        // Each hill is a height per column. The near one is tested second, so it wins wherever the
        // two overlap.
        const float far = 0.56f - 0.05f * std::sin(x * 3 + 1) - 0.03f * fbm(x * 2, 0, seed + 1);
        const float near = 0.68f - 0.07f * std::sin(x * 2.2f + 2.5f);
        const float tex = fbm(x * 10, v * 10, seed + 2, 4);
        if (v > far)
            p = mix(rgb(140, 180, 110), rgb(120, 165, 90), tex);
        if (v > near)
            p = mix(rgb(85, 150, 50), rgb(125, 180, 60), tex * smoothstep(near, near + 0.3f, v));
    });
    // A tree on the near hill.
    const float tu = 0.28f, tv = 0.68f - 0.07f * std::sin(0.28f * c.aspect() * 2.2f + 2.5f);
    // `tv` repeats the formula of the near hill at u = 0.28, so the two must change together or
    // the tree leaves the ground. The trunk starts 0.02 below that line.
    stroke(c, tu, tv + 0.02f, tu, tv - 0.12f, 0.016f, 0.01f, rgb(80, 55, 35));
    // The crown is a heap of overlapping discs. Each gets a faint highlight up and to the left,
    // which a later disc may cover again.
    for (int i = 0; i < 16; ++i) {
        const float a = rand(rng, 0, 2 * kPi), r = rand(rng, 0, 0.08f);
        const float cu = tu + std::cos(a) * r / c.aspect(), cv = tv - 0.2f + std::sin(a) * r * 0.8f;
        disk(c, cu, cv, rand(rng, 0.04f, 0.07f), rgb(50, 110, 45) * rand(rng, 0.8f, 1.2f));
        disk(c, cu - 0.01f, cv - 0.015f, 0.02f, rgb(120, 180, 70), 0.4f, 0.01f);
    }
    for (int i = 0; i < 500; ++i) {
        const float gu = rand(rng, 0, 1), gv = rand(rng, 0.8f, 1.02f);
        // Blades nearer the viewer are longer: 0.02 at gv = 0.8 and 0.06 at gv = 1. Roots may lie
        // just below the picture, so the bottom edge is not left bare.
        const float len = 0.02f + 0.04f * (gv - 0.8f) * 5;
        stroke(c, gu, gv, gu + rand(rng, -0.01f, 0.01f), gv - len, 0.002f, 0.0005f,
               rgb(50, 120, 40) * rand(rng, 0.7f, 1.3f));
    }
    const Color bloom[] = {rgb(255, 255, 255), rgb(255, 220, 60), rgb(230, 60, 70),
                           rgb(170, 110, 220)};
    for (int i = 0; i < 260; ++i) {
        const float fv = rand(rng, 0.66f, 1.0f);
        // Flower size grows with nearness too, from 0.002 at 0.66 to about 0.011 at the bottom
        // edge.
        disk(c, rand(rng, 0, 1), fv, 0.002f + 0.009f * (fv - 0.66f) * 3,
             bloom[std::uniform_int_distribution<int>(0, 3)(rng)]);
    }
}

// Draws nothing from the generator, so the picture depends on the seed and the canvas size alone.
void dunes(Canvas& c, std::mt19937& /*rng*/, uint32_t seed) {
    const Color haze = rgb(240, 215, 185);
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(95, 150, 215)}, {0.45f, haze}}, v);
        p = p + rgb(255, 250, 220) *
                    (0.6f * std::exp(-std::hypot((u - 0.2f) * c.aspect(), v - 0.15f) / 0.05f));
        const float x = u * c.aspect();
        for (int i = 0; i < 4; ++i) {
            const float f = 2.0f + 1.3f * i;
            // Noise bends the phase along x, so crests are unevenly spaced. The slope below must
            // use this same phase to match the ridge.
            const float phase = 1.3f * i + 2 * fbm(x * 0.8f, i * 3.0f, seed, 3);
            const float base = 0.45f + 0.13f * i, amp = 0.06f + 0.025f * i;
            const float ridge = base - amp * std::pow(0.5f + 0.5f * std::sin(x * f + phase), 1.5f);
            if (v < ridge)
                continue;
            const float slope = std::cos(x * f + phase);
            // The depth term brightens the sand below a crest: 0.13 further down is enough to turn
            // a slope value of -0.2 from dark to fully lit.
            const float lit = smoothstep(-0.2f, 0.2f, -slope + (v - ridge) * 3);
            Color sand = mix(rgb(185, 100, 65), rgb(245, 185, 115), lit);
            sand = sand * (1 - (i >= 2 ? 0.04f : 0.0f) *
                                   std::sin(x * 160 + v * 60 + 8 * fbm(x * 4, v * 4, seed + 1)));
            // Haze drops from 0.45 on the farthest dune to 0.03 on the nearest, which gives the
            // depth.
            p = mix(sand, haze, 0.45f - 0.14f * i);
        }
    });
}

void rainbow(Canvas& c, std::mt19937& /*rng*/, uint32_t seed) {
    // The bow's centre lies below the picture, so only an arc shows. Its outer edge peaks at v =
    // 1.05 - 0.72 = 0.33.
    const float cu = 0.55f, cv = 1.05f, radius = 0.72f, band = 0.075f;
    const Color hues[] = {rgb(140, 60, 200), rgb(70, 90, 230),  rgb(60, 190, 120),
                          rgb(240, 230, 60), rgb(250, 150, 40), rgb(235, 50, 40)};
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
        p = mix(gradient({{0.0f, rgb(70, 80, 100)}, {0.6f, rgb(150, 160, 175)}}, v),
                gradient({{0.0f, rgb(110, 160, 220)}, {0.6f, rgb(210, 225, 240)}}, v),
                smoothstep(0.1f, 0.9f, u));
        const float storm = smoothstep(0.45f, 0.75f, fbm(x * 2.5f, v * 5, seed)) *
                            (1 - smoothstep(0.1f, 0.45f, v)) * (1 - 0.7f * u);
        blend(p, rgb(60, 65, 80), storm * 0.8f);
        const float dist = std::hypot((u - cu) * c.aspect(), v - cv);
        if (dist < radius - band)
            p = p * 1.08f; // the sky inside the bow is brighter
        // Runs from 0 at the inner edge to 1 at the outer, so the first hue is innermost.
        const float t = (dist - (radius - band)) / band;
        if (t > 0 && t < 1) {
            // Six hues make five intervals. With t = 0.5, `pos` is 2.5 and the colour is halfway
            // between hues[2] and hues[3]. The cap at 4 keeps hues[i + 1] inside the array.
            const float pos = t * 5;
            const int i = std::min(static_cast<int>(pos), 4);
            const Color hue = mix(hues[i], hues[i + 1], pos - i);
            // The sine lets both edges of the bow melt into the sky, with the strongest colour,
            // 0.55, in the middle.
            const float alpha = 0.55f * std::sin(kPi * t) * (1 - smoothstep(0.5f, 0.7f, v) * 0.3f);
            p = mix(p, p + hue * 0.8f, alpha);
        }
        const float t2 = (dist - radius * 1.25f) / (band * 1.3f);
        if (t2 > 0 && t2 < 1) {
            // The fainter outer bow starts at 0.72 * 1.25 = 0.9 from the centre and takes the hues
            // in reverse order.
            const float pos = (1 - t2) * 5;
            const int i = std::min(static_cast<int>(pos), 4);
            p = p + mix(hues[i], hues[i + 1], pos - i) * (0.12f * std::sin(kPi * t2));
        }
        // The hills follow the bows so that these end behind the ground.
        const float far =
            0.64f - 0.05f * std::sin(x * 2.5f + 0.5f) - 0.03f * fbm(x * 2, 1, seed + 1);
        const float near = 0.78f - 0.06f * std::sin(x * 1.8f + 2.0f);
        const float tex = fbm(x * 6, v * 6, seed + 2, 4);
        if (v > far)
            p = mix(rgb(90, 135, 85), rgb(150, 185, 90), smoothstep(0.45f, 0.7f, tex));
        if (v > near)
            p = mix(rgb(60, 120, 45), rgb(170, 200, 70), smoothstep(0.5f, 0.75f, tex) * 0.8f);
    });
}

void mistyForest(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const Color fog = rgb(205, 212, 205);
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(228, 230, 218)}, {1.0f, rgb(180, 192, 182)}}, v);
        p = p + rgb(255, 235, 190) *
                    (0.3f * std::exp(-std::hypot((u - 0.8f) * c.aspect(), v - 0.05f) / 0.3f));
    });
    const float baseV[4] = {0.56f, 0.67f, 0.79f, 0.95f};
    const float minH[4] = {0.16f, 0.2f, 0.26f, 0.34f};
    const float maxH[4] = {0.26f, 0.32f, 0.4f, 0.55f};
    const int trees[4] = {18, 12, 8, 4};
    for (int layer = 0; layer < 4; ++layer) {
        // The dark share rises by layer through 0.2, 0.4, 0.6 and 0.8, so far trees almost
        // dissolve in the fog.
        const Color color = mix(fog, rgb(20, 42, 32), 0.2f + 0.2f * layer);
        for (int i = 0; i < trees[layer]; ++i)
            pine(c, rand(rng, -0.05f, 1.05f), baseV[layer] + rand(rng, 0, 0.04f),
                 rand(rng, minH[layer], maxH[layer]), color);
        // The ground has the colour of its own trees, so trunks merge into it, and it covers the
        // lower part of the layers behind.
        c.shade([&](float u, float v, Color& p) {
            const float groundV = baseV[layer] + 0.03f + 0.012f * std::sin(u * 9 + layer);
            if (v > groundV)
                p = color;
        });
        // Light shafts and extra fog go in after the second layer, so they lie over the two far
        // rows while the two near rows stay clear. The sixth power narrows the sine's crests into
        // thin beams.
        if (layer == 1) {
            c.shade([&](float u, float v, Color& p) {
                const float x = u * c.aspect();
                const float shaft = std::pow(
                    0.5f + 0.5f * std::sin((x * 0.8f + v * 0.6f) * 25 + 4 * fbm(x * 3, 0, seed)),
                    6.0f);
                p = p + rgb(255, 240, 200) * (0.08f * shaft * (1 - v));
                blend(p, fog, 0.25f * smoothstep(0.4f, 0.8f, v));
            });
        }
    }
}

} // namespace samples
