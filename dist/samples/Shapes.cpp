/*
 * Paints soft-edged shapes straight into the canvas. Most of them visit only a box around
 * themselves, measure how far each pixel is from their outline, turn that into coverage and blend
 * their colour by it. As every call changes the pixels in place, later shapes cover earlier ones,
 * and reflect copies only what has been painted before it. Randomness comes from the caller's
 * generator or seed.
 */
#include "Shapes.h"

#include "Noise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace samples {

void disk(Canvas& c, float cu, float cv, float r, Color color, float alpha, float soft) {
    // The margin leaves room for the blurred or smoothed edge, which reaches beyond `r` and would
    // otherwise be cut off.
    c.around(cu, cv, r + soft + 2 * c.pixel(), [&](float dx, float dy, Color& p) {
        const float d = std::hypot(dx, dy) - r;
        const float cover = soft > 0 ? 1 - smoothstep(-soft, soft, d) : c.edge(d);
        blend(p, color, cover * alpha);
    });
}

void glow(Canvas& c, float cu, float cv, float r, Color color, float strength) {
    // At three radii the light has fallen to exp(-9), about 0.0001, so stopping there leaves no
    // visible border.
    c.around(cu, cv, 3 * r, [&](float dx, float dy, Color& p) {
        p = p + color * (strength * std::exp(-sq(std::hypot(dx, dy) / r)));
    });
}

void stroke(Canvas& c, float au, float av, float bu, float bv, float ra, float rb, Color color,
            float alpha) {
    const float ax = au * c.aspect(), bx = bu * c.aspect();
    const float mu = (au + bu) / 2, mv = (av + bv) / 2;
    const float reach = std::hypot(bx - ax, bv - av) / 2 + std::max(ra, rb) + 2 * c.pixel();
    const float ex = bx - ax, ey = bv - av;
    // The lower limit avoids a division by zero when both ends coincide, in which case a disc of
    // radius `ra` is drawn.
    const float len2 = std::max(ex * ex + ey * ey, 1e-12f);
    c.around(mu, mv, reach, [&](float dx, float dy, Color& p) {
        const float px = dx + mu * c.aspect() - ax, py = dy + mv - av;
        // The position of the nearest point on the line, 0 at a and 1 at b. Clamping gives round
        // ends, and the same value sets the local thickness.
        const float t = clamp01((px * ex + py * ey) / len2);
        const float d = std::hypot(px - t * ex, py - t * ey) - (ra + (rb - ra) * t);
        blend(p, color, c.edge(d) * alpha);
    });
}

void petal(Canvas& c, float cu, float cv, float len, float width, float angle, Color base,
           Color tip, float alpha) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    c.around(cu + ca * len / 2 / c.aspect(), cv + sa * len / 2, len / 2 + width,
             [&](float dx, float dy, Color& p) {
                 // Rotates the offset into the petal's own axes. The box is centred on the middle
                 // of the petal, so half the length is added to count from its base.
                 const float s = (dx * ca + dy * sa) + len / 2;
                 const float t = -dx * sa + dy * ca;
                 if (s < 0 || s > len)
                     return;
                 const float f = s / len;
                 // The last factor moves the bulk outwards: a quarter along it is 0.7, three
                 // quarters along 0.9.
                 const float half = width * std::pow(std::sin(kPi * f), 0.6f) * (0.6f + 0.4f * f);
                 const float cover = c.edge(std::fabs(t) - half);
                 const float vein = 0.92f + 0.08f * std::cos(t / width * 18);
                 blend(p, mix(base, tip, smoothstep(0, 1, f)) * vein, cover * alpha);
             });
}

void leaf(Canvas& c, float cu, float cv, float len, float width, float angle, Color color,
          float alpha, bool veins) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    c.around(cu, cv, len / 2 + width, [&](float dx, float dy, Color& p) {
        const float s = (dx * ca + dy * sa) / (len / 2); // -1 .. 1 along the leaf
        const float t = -dx * sa + dy * ca;
        if (s < -1 || s > 1)
            return;
        // Falls to 0 at both ends, which makes the points, and is fuller towards the front: 0.84
        // of `width` at s = 0.5 against 0.66 at -0.5.
        const float half = width * (1 - s * s) * (1 + 0.25f * s);
        const float cover = c.edge(std::fabs(t) - half);
        Color shadeColor = mix(color, color * 1.25f, 0.5f + 0.5f * s);
        if (veins) {
            // The limit on `half` prevents a division by zero at the points.
            const float rib = 1 - smoothstep(0.0f, 0.12f, std::fabs(t) / std::max(half, 1e-4f));
            // The high power leaves thin lines, and using the absolute `t` slants them alike on
            // both sides of the rib.
            const float side =
                std::pow(0.5f + 0.5f * std::cos((s - std::fabs(t) / (len / 2) * 1.6f) * 22), 12.0f);
            shadeColor = shadeColor * (1 - 0.25f * rib - 0.12f * side);
        }
        blend(p, shadeColor, cover * alpha);
    });
}

void pine(Canvas& c, float cu, float baseV, float height, Color color) {
    const float width = height * 0.42f;
    c.around(cu, baseV - height / 2, height / 2 + width, [&](float dx, float dy, Color& p) {
        const float y = dy + height / 2; // 0 at the top, height at the base
        if (y < 0 || y > height)
            return;
        float cover = 0;
        if (y > height * 0.88f)
            cover = c.edge(std::fabs(dx) - width * 0.06f);
        // Four triangles each start 0.22 of the height below the last but are 0.34 tall, so they
        // overlap. Taking the larger coverage joins them without seams.
        for (int tier = 0; tier < 4; ++tier) {
            const float t0 = height * (0.22f * tier);
            const float t1 = t0 + height * 0.34f;
            if (y < t0 || y > t1)
                continue;
            const float half = width * (0.35f + 0.65f * (tier + 1) / 4.0f) * (y - t0) / (t1 - t0);
            cover = std::max(cover, c.edge(std::fabs(dx) - half));
        }
        blend(p, color, cover);
    });
}

void reflect(Canvas& c, float lineV, Color water, float tint, float ripple, uint32_t seed) {
    const std::vector<Color> source = c.px;
    // `lineV` must not be negative, as the rows start from it.
    const int line = static_cast<int>(lineV * c.h);
    for (int y = line; y < c.h; ++y) {
        const float depth = static_cast<float>(y - line) / c.h;
        for (int x = 0; x < c.w; ++x) {
            const float u = (x + 0.5f) / c.w;
            // The divisor stretches the ripples with depth, so they are fine near the line and
            // broad at the bottom.
            const float wave = fbm(u * 5, depth * 260 / (0.15f + 3 * depth), seed, 3) - 0.5f;
            const int sx = std::clamp(
                x + static_cast<int>(wave * ripple * c.w * (0.4f + 3 * depth)), 0, c.w - 1);
            // With the line at 300, row 310 takes row 290 before the ripple. The upper limit keeps
            // the sample above the water line.
            const int sy = std::clamp(2 * line - y + static_cast<int>(wave * ripple * c.h), 0,
                                      std::max(line - 1, 0));
            const Color mirrored = source[static_cast<size_t>(sy) * c.w + sx];
            c.at(x, y) = mix(mirrored * 0.88f, water, clamp01(tint + 0.6f * depth));
        }
    }
}

void stars(Canvas& c, std::mt19937& rng, int count, float maxV, float brightness) {
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < count; ++i) {
        // Multiplying two draws crowds stars towards the top: the average height is a quarter of
        // `maxV`.
        const float su = unit(rng), sv = unit(rng) * unit(rng) * maxV;
        const float power = std::pow(unit(rng), 3.0f);
        const Color tint = mix(rgb(190, 210, 255), rgb(255, 230, 200), unit(rng));
        disk(c, su, sv, c.pixel() * (0.5f + 1.2f * power), tint,
             brightness * (0.4f + 0.6f * power));
        // Since `power` is a cube, only draws above about 0.947 pass, roughly one star in twenty.
        if (power > 0.85f)
            glow(c, su, sv, c.pixel() * 4, tint, 0.35f * brightness);
    }
}

void clouds(Canvas& c, uint32_t seed, float bottom, float amount, Color light, Color dark) {
    c.shade([&](float u, float v, Color& p) {
        const float n = fbm(u * 3 * c.aspect(), v * 7, seed);
        const float below = fbm(u * 3 * c.aspect(), (v + 0.03f) * 7, seed);
        // A larger `amount` lowers the threshold and gives more cloud. Clouds thin out from 0.6 of
        // `bottom` and end at `bottom`.
        const float cover = smoothstep(0.62f - amount, 0.78f - amount, n) *
                            (1 - smoothstep(bottom * 0.6f, bottom, v));
        // Where the noise is thinner just below, the pixel is near a cloud's underside and turns
        // dark.
        const float shadow = smoothstep(0.0f, 0.12f, n - below);
        blend(p, mix(light, dark, shadow), cover);
    });
}

float rand(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

} // namespace samples
