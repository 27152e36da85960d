// The close-ups of plants: flowers, fallen leaves and a blossoming branch.
#include "Scenes.h"

#include "Noise.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace samples {

// Paints a green backdrop with blurred light spots, then ten flowers one after another, so a later
// flower may overlap an earlier one.
void flowers(Canvas& c, std::mt19937& rng, uint32_t /*seed*/) {
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(150, 190, 110)}, {1.0f, rgb(40, 95, 55)}}, v);
    });
    for (int i = 0; i < 28; ++i)
        disk(c, rand(rng, 0, 1), rand(rng, 0, 1), rand(rng, 0.03f, 0.09f), rgb(235, 245, 190),
             rand(rng, 0.1f, 0.25f), 0.02f);
    struct Palette {
        Color base, tip;
    };
    const Palette palettes[] = {
        {rgb(220, 80, 135), rgb(255, 205, 225)}, {rgb(215, 215, 230), rgb(255, 255, 255)},
        {rgb(235, 160, 20), rgb(255, 235, 120)}, {rgb(140, 100, 205), rgb(225, 205, 250)},
        {rgb(235, 95, 75), rgb(255, 195, 155)},
    };
    for (int i = 0; i < 10; ++i) {
        const float fu = rand(rng, 0.05f, 0.95f), fv = rand(rng, 0.08f, 0.92f);
        const float r = rand(rng, 0.07f, 0.15f);
        const int petals = std::uniform_int_distribution<int>(5, 8)(rng);
        const Palette& pal = palettes[std::uniform_int_distribution<int>(0, 4)(rng)];
        const float turn = rand(rng, 0, 2 * kPi);
        // The soft shadow goes down before the petals, shifted right and down, so only its rim
        // shows around the flower.
        disk(c, fu + 0.01f, fv + 0.015f, r * 0.95f, rgb(10, 40, 20), 0.3f, r * 0.2f);
        for (int layer = 0; layer < 2; ++layer)
            for (int k = 0; k < petals; ++k) {
                // The second ring is turned by half a petal step to fill the gaps of the first.
                // With 5 petals the step is 72 degrees and the shift 36.
                const float a = turn + (k + 0.5f * layer) * 2 * kPi / petals;
                const float len = r * (layer == 0 ? 1.0f : 0.75f);
                // Width shrinks as the petal count grows, so that any count closes the ring: 0.44
                // of the length with 5 petals, 0.275 with 8.
                petal(c, fu, fv, len, len * (2.2f / petals), a, pal.base,
                      layer == 0 ? pal.tip : mix(pal.base, pal.tip, 0.5f));
            }
        // Covers the point where the petals meet, so it has to follow them.
        disk(c, fu, fv, r * 0.22f, rgb(150, 80, 20));
        for (int k = 0; k < 12; ++k) {
            const float a = k * 2 * kPi / 12;
            // The dots ring the centre at 0.15 r, inside its radius of 0.22 r. Only the u step is
            // divided by the aspect, which keeps the ring round.
            disk(c, fu + std::cos(a) * r * 0.15f / c.aspect(), fv + std::sin(a) * r * 0.15f,
                 r * 0.035f, rgb(255, 210, 60));
        }
    }
}

void autumnLeaves(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float u, float v, Color& p) {
        const float tex = fbm(u * c.aspect() * 12, v * 12, seed);
        p = mix(rgb(95, 62, 38), rgb(130, 90, 55), tex);
    });
    const Color palette[] = {rgb(200, 40, 30), rgb(230, 100, 20), rgb(240, 170, 40),
                             rgb(170, 60, 30), rgb(150, 110, 40), rgb(225, 140, 55),
                             rgb(190, 30, 45)};
    // Leaves pile up in drawing order. Their centres may lie slightly outside the canvas, so the
    // borders get cropped leaves instead of a bare margin.
    for (int i = 0; i < 90; ++i) {
        const float lu = rand(rng, -0.05f, 1.05f), lv = rand(rng, -0.05f, 1.05f);
        const float len = rand(rng, 0.09f, 0.18f), wid = len * rand(rng, 0.28f, 0.42f);
        const float angle = rand(rng, 0, 2 * kPi);
        // The upper bound 6 is the last index of the palette and must follow its length.
        const Color color =
            palette[std::uniform_int_distribution<int>(0, 6)(rng)] * rand(rng, 0.85f, 1.1f);
        // The same outline in near black, shifted and without veins, serves as the shadow and must
        // come before the leaf itself.
        leaf(c, lu + 0.008f, lv + 0.012f, len, wid, angle, rgb(20, 10, 5), 0.35f, false);
        leaf(c, lu, lv, len, wid, angle, color);
        // Steps back half a length against `angle` to the leaf's rear end, where the stalk begins
        // and runs on for another 15% of the length.
        const float su = lu - std::cos(angle) * len * 0.5f / c.aspect();
        const float sv = lv - std::sin(angle) * len * 0.5f;
        stroke(c, su, sv, su - std::cos(angle) * len * 0.15f / c.aspect(),
               sv - std::sin(angle) * len * 0.15f, 0.003f, 0.002f, color * 0.6f);
    }
}

namespace {

// One branch and, until `depth` 4, its two offshoots; collects where blossoms go.
void blossomBranch(Canvas& c, std::mt19937& rng, float u, float v, float angle, float len,
                   float thick, int depth, std::vector<std::pair<float, float>>& tips) {
    // The end point becomes the start of both offshoots. Only the horizontal step is divided by
    // the aspect, so a branch keeps its length in any direction.
    const float eu = u + std::cos(angle) * len / c.aspect(), ev = v + std::sin(angle) * len;
    stroke(c, u, v, eu, ev, thick, thick * 0.7f, rgb(65, 38, 32));
    // Blossoms start at the third level of branching, and the two thinnest levels also get one at
    // mid-branch. A full tree of 1 + 2 + 4 + 8 + 16 = 31 branches gives 28 ends and 24 middles, 52
    // places.
    if (depth >= 2)
        tips.emplace_back(eu, ev);
    if (depth >= 3)
        tips.emplace_back((u + eu) / 2, (v + ev) / 2);
    if (depth == 4)
        return;
    // The main line carries on nearly straight; a side branch leaves to either side.
    const float side = rand(rng, 0, 1) < 0.5f ? -0.65f : 0.65f;
    // This whole subtree is drawn before the side branch, and both take from the same generator,
    // so changing the depth or order here changes everything painted later.
    blossomBranch(c, rng, eu, ev, angle + rand(rng, -0.25f, 0.25f), len * rand(rng, 0.75f, 0.9f),
                  thick * 0.75f, depth + 1, tips);
    blossomBranch(c, rng, eu, ev, angle + side + rand(rng, -0.2f, 0.2f),
                  len * rand(rng, 0.5f, 0.7f), thick * 0.6f, depth + 1, tips);
}

} // namespace

void cherryBlossom(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(120, 175, 235)}, {1.0f, rgb(220, 235, 250)}}, v);
    });
    clouds(c, seed, 1.0f, -0.05f, rgb(255, 255, 255), rgb(215, 225, 240));
    std::vector<std::pair<float, float>> tips;
    // Both branches start just outside the canvas, one at each side, so no cut end shows. The left
    // one rises slightly and the right one hangs down to the left.
    blossomBranch(c, rng, -0.02f, 0.55f, -0.12f, 0.3f, 0.024f, 0, tips);
    blossomBranch(c, rng, 1.02f, 0.12f, kPi - 0.35f, 0.24f, 0.018f, 0, tips);
    const Color base = rgb(240, 150, 185), tip = rgb(255, 232, 242);
    // Runs after both branches are complete, so that blossoms lie on top of all the wood.
    for (const auto& [bu, bv] : tips) {
        const int count = std::uniform_int_distribution<int>(2, 4)(rng);
        for (int i = 0; i < count; ++i) {
            const float fu = bu + rand(rng, -0.04f, 0.04f) / c.aspect();
            const float fv = bv + rand(rng, -0.04f, 0.04f);
            const float r = rand(rng, 0.022f, 0.035f);
            // About 15 in 100 stay closed buds, a single small disc without petals.
            if (rand(rng, 0, 1) < 0.15f) {
                disk(c, fu, fv, r * 0.35f, rgb(215, 70, 120));
                continue;
            }
            const float turn = rand(rng, 0, 2 * kPi);
            for (int k = 0; k < 5; ++k)
                petal(c, fu, fv, r, r * 0.55f, turn + k * 2 * kPi / 5, base, tip);
            disk(c, fu, fv, r * 0.18f, rgb(200, 60, 100));
            for (int k = 0; k < 6; ++k) {
                const float a = turn + k * kPi / 3;
                disk(c, fu + std::cos(a) * r * 0.35f / c.aspect(), fv + std::sin(a) * r * 0.35f,
                     r * 0.06f, rgb(250, 210, 110));
            }
        }
    }
    // Loose petals reuse the leaf shape, tiny and without veins.
    for (int i = 0; i < 30; ++i)
        leaf(c, rand(rng, 0, 1), rand(rng, 0.3f, 1.0f), 0.022f, 0.008f, rand(rng, 0, 2 * kPi),
             rgb(250, 190, 210), 0.85f, false);
}

} // namespace samples
