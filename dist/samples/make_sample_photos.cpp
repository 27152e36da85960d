// Paints the sample photos that come with the program: procedural pictures (a sunset over
// the sea, mountains, a starry night ...) written as plain 24-bit bottom-up BMP files.
//
//   make_sample_photos <folder> [count] [width] [height]
//
// A folder that already holds photos (any *.bmp or *.dat) is left alone: a rebuild must
// never clash with photos converted to ".dat" at start-up nor replace the user's own.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// Colours and small maths.

struct Color {
    float r = 0, g = 0, b = 0;
};

Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Color operator*(Color a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}

Color rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
float sq(float x) {
    return x * x;
}

Color mix(Color a, Color b, float t) {
    return a * (1 - t) + b * t;
}

float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Stop {
    float at;
    Color color;
};

// Colour at `t` along stops sorted by position.
Color gradient(std::initializer_list<Stop> stops, float t) {
    const Stop* prev = stops.begin();
    if (t <= prev->at)
        return prev->color;
    for (const Stop* s = stops.begin() + 1; s != stops.end(); ++s) {
        if (t <= s->at)
            return mix(prev->color, s->color, smoothstep(prev->at, s->at, t));
        prev = s;
    }
    return prev->color;
}

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------------------------------
// Value noise.

float hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 374761393u + static_cast<uint32_t>(x) * 668265263u +
                 static_cast<uint32_t>(y) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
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

// Fractal noise in 0..1.
float fbm(float x, float y, uint32_t seed, int octaves = 5) {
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

// Sharp-peaked fractal noise for mountain ridges, 0..1.
float ridged(float x, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < 6; ++o) {
        sum += amp * (1 - std::fabs(2 * noise(x, o * 7.0f, seed) - 1));
        norm += amp;
        x *= 2.1f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// ---------------------------------------------------------------------------------------
// The canvas. Positions are given as u (0..1 across) and v (0..1 down); lengths are in
// units of the picture height, so circles stay round in any aspect ratio.

class Canvas {
public:
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

    const int w, h;
    std::vector<Color> px;

    float aspect() const { return static_cast<float>(w) / static_cast<float>(h); }
    float pixel() const { return 1.0f / static_cast<float>(h); }
    Color& at(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
    // Coverage of a pixel by a shape whose edge is `d` away (negative inside).
    float edge(float d) const { return clamp01(0.5f - d / pixel()); }

    // Calls f(u, v, colour) for every pixel.
    template <class F> void shade(F f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f((x + 0.5f) / w, (y + 0.5f) / h, at(x, y));
    }

    // Calls f(dx, dy, colour) for the pixels within `reach` of (cu, cv); dx and dy are the
    // offsets from that point in height units.
    template <class F> void around(float cu, float cv, float reach, F f) {
        const int x0 = std::max(0, static_cast<int>(std::floor((cu - reach / aspect()) * w)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil((cu + reach / aspect()) * w)));
        const int y0 = std::max(0, static_cast<int>(std::floor((cv - reach) * h)));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil((cv + reach) * h)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                f(((x + 0.5f) / w - cu) * aspect(), (y + 0.5f) / h - cv, at(x, y));
    }
};

void blend(Color& dst, Color src, float alpha) {
    dst = mix(dst, src, clamp01(alpha));
}

void disk(Canvas& c, float cu, float cv, float r, Color color, float alpha = 1, float soft = 0) {
    c.around(cu, cv, r + soft + 2 * c.pixel(), [&](float dx, float dy, Color& p) {
        const float d = std::hypot(dx, dy) - r;
        const float cover = soft > 0 ? 1 - smoothstep(-soft, soft, d) : c.edge(d);
        blend(p, color, cover * alpha);
    });
}

// Adds light that falls off with the distance from (cu, cv).
void glow(Canvas& c, float cu, float cv, float r, Color color, float strength) {
    c.around(cu, cv, 3 * r, [&](float dx, float dy, Color& p) {
        p = p + color * (strength * std::exp(-sq(std::hypot(dx, dy) / r)));
    });
}

// A line from a to b whose thickness goes from ra to rb.
void stroke(Canvas& c, float au, float av, float bu, float bv, float ra, float rb, Color color,
            float alpha = 1) {
    const float ax = au * c.aspect(), bx = bu * c.aspect();
    const float mu = (au + bu) / 2, mv = (av + bv) / 2;
    const float reach = std::hypot(bx - ax, bv - av) / 2 + std::max(ra, rb) + 2 * c.pixel();
    const float ex = bx - ax, ey = bv - av;
    const float len2 = std::max(ex * ex + ey * ey, 1e-12f);
    c.around(mu, mv, reach, [&](float dx, float dy, Color& p) {
        const float px = dx + mu * c.aspect() - ax, py = dy + mv - av;
        const float t = clamp01((px * ex + py * ey) / len2);
        const float d = std::hypot(px - t * ex, py - t * ey) - (ra + (rb - ra) * t);
        blend(p, color, c.edge(d) * alpha);
    });
}

// A petal from (cu, cv) outwards along `angle`, shaded from base to tip.
void petal(Canvas& c, float cu, float cv, float len, float width, float angle, Color base,
           Color tip, float alpha = 1) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    c.around(cu + ca * len / 2 / c.aspect(), cv + sa * len / 2, len / 2 + width,
             [&](float dx, float dy, Color& p) {
                 const float s = (dx * ca + dy * sa) + len / 2;
                 const float t = -dx * sa + dy * ca;
                 if (s < 0 || s > len)
                     return;
                 const float f = s / len;
                 const float half = width * std::pow(std::sin(kPi * f), 0.6f) * (0.6f + 0.4f * f);
                 const float cover = c.edge(std::fabs(t) - half);
                 const float vein = 0.92f + 0.08f * std::cos(t / width * 18);
                 blend(p, mix(base, tip, smoothstep(0, 1, f)) * vein, cover * alpha);
             });
}

// A pointed leaf centred on (cu, cv) with a midrib and side veins.
void leaf(Canvas& c, float cu, float cv, float len, float width, float angle, Color color,
          float alpha = 1, bool veins = true) {
    const float ca = std::cos(angle), sa = std::sin(angle);
    c.around(cu, cv, len / 2 + width, [&](float dx, float dy, Color& p) {
        const float s = (dx * ca + dy * sa) / (len / 2); // -1 .. 1 along the leaf
        const float t = -dx * sa + dy * ca;
        if (s < -1 || s > 1)
            return;
        const float half = width * (1 - s * s) * (1 + 0.25f * s);
        const float cover = c.edge(std::fabs(t) - half);
        Color shadeColor = mix(color, color * 1.25f, 0.5f + 0.5f * s);
        if (veins) {
            const float rib = 1 - smoothstep(0.0f, 0.12f, std::fabs(t) / std::max(half, 1e-4f));
            const float side =
                std::pow(0.5f + 0.5f * std::cos((s - std::fabs(t) / (len / 2) * 1.6f) * 22), 12.0f);
            shadeColor = shadeColor * (1 - 0.25f * rib - 0.12f * side);
        }
        blend(p, shadeColor, cover * alpha);
    });
}

// A pine tree standing on (cu, baseV): a stack of triangles on a short trunk.
void pine(Canvas& c, float cu, float baseV, float height, Color color) {
    const float width = height * 0.42f;
    c.around(cu, baseV - height / 2, height / 2 + width, [&](float dx, float dy, Color& p) {
        const float y = dy + height / 2; // 0 at the top, height at the base
        if (y < 0 || y > height)
            return;
        float cover = 0;
        if (y > height * 0.88f)
            cover = c.edge(std::fabs(dx) - width * 0.06f);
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

// Mirrors everything above `lineV` into the water below it, with ripples.
void reflect(Canvas& c, float lineV, Color water, float tint, float ripple, uint32_t seed) {
    const std::vector<Color> source = c.px;
    const int line = static_cast<int>(lineV * c.h);
    for (int y = line; y < c.h; ++y) {
        const float depth = static_cast<float>(y - line) / c.h;
        for (int x = 0; x < c.w; ++x) {
            const float u = (x + 0.5f) / c.w;
            const float wave = fbm(u * 5, depth * 260 / (0.15f + 3 * depth), seed, 3) - 0.5f;
            const int sx = std::clamp(
                x + static_cast<int>(wave * ripple * c.w * (0.4f + 3 * depth)), 0, c.w - 1);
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
        const float su = unit(rng), sv = unit(rng) * unit(rng) * maxV;
        const float power = std::pow(unit(rng), 3.0f);
        const Color tint = mix(rgb(190, 210, 255), rgb(255, 230, 200), unit(rng));
        disk(c, su, sv, c.pixel() * (0.5f + 1.2f * power), tint,
             brightness * (0.4f + 0.6f * power));
        if (power > 0.85f)
            glow(c, su, sv, c.pixel() * 4, tint, 0.35f * brightness);
    }
}

// Soft cumulus clouds over the upper part of the sky.
void clouds(Canvas& c, uint32_t seed, float bottom, float amount, Color light, Color dark) {
    c.shade([&](float u, float v, Color& p) {
        const float n = fbm(u * 3 * c.aspect(), v * 7, seed);
        const float below = fbm(u * 3 * c.aspect(), (v + 0.03f) * 7, seed);
        const float cover = smoothstep(0.62f - amount, 0.78f - amount, n) *
                            (1 - smoothstep(bottom * 0.6f, bottom, v));
        const float shadow = smoothstep(0.0f, 0.12f, n - below);
        blend(p, mix(light, dark, shadow), cover);
    });
}

float rand(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// ---------------------------------------------------------------------------------------
// The pictures.

void sunsetSea(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float horizon = 0.6f, sunV = 0.53f, sunR = 0.085f;
    const Color sun = rgb(255, 236, 180);
    c.shade([&](float u, float v, Color& p) {
        const float sunDist = std::hypot((u - 0.5f) * c.aspect(), v - sunV);
        if (v < horizon) {
            p = gradient({{0.0f, rgb(44, 30, 92)},
                          {0.3f, rgb(140, 60, 120)},
                          {0.46f, rgb(235, 110, 90)},
                          {0.55f, rgb(255, 170, 90)},
                          {0.6f, rgb(255, 205, 130)}},
                         v);
            const float streak = fbm(u * 3 * c.aspect(), v * 24, seed);
            const float cloud = smoothstep(0.55f, 0.72f, streak) * smoothstep(0.08f, 0.3f, v) *
                                (1 - smoothstep(0.46f, 0.56f, v));
            blend(p, mix(rgb(255, 160, 140), rgb(110, 45, 95), smoothstep(0.3f, 0.6f, streak)),
                  cloud * 0.75f);
            p = p + rgb(255, 150, 70) * (0.55f * std::exp(-sunDist / 0.13f));
            blend(p, sun, c.edge(sunDist - sunR));
        } else {
            const float d = (v - horizon) / (1 - horizon);
            p = gradient(
                {{0.0f, rgb(240, 150, 110)}, {0.12f, rgb(160, 75, 100)}, {1.0f, rgb(30, 20, 60)}},
                d);
            const float column = std::exp(-sq((u - 0.5f) * c.aspect() / (0.05f + 0.22f * d)));
            const float ripple =
                noise(u * c.aspect() * 14 / (0.15f + d), v * 700 / (0.6f + 3 * d), seed + 7);
            p = mix(p, rgb(255, 180, 120), column * 0.3f * (1 - d));
            p = p + sun * (smoothstep(0.5f, 0.8f, ripple) * column * 0.9f);
        }
    });
    for (int i = 0; i < 3; ++i) {
        const float bu = rand(rng, 0.2f, 0.8f), bv = rand(rng, 0.15f, 0.35f);
        const float s = rand(rng, 0.012f, 0.022f);
        const Color ink = rgb(50, 25, 50);
        stroke(c, bu - s / c.aspect(), bv - s * 0.4f, bu, bv, 0.0015f, 0.0025f, ink);
        stroke(c, bu, bv, bu + s / c.aspect(), bv - s * 0.5f, 0.0025f, 0.0015f, ink);
    }
}

void mountains(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const Color haze = rgb(205, 220, 235);
    const float base[4] = {0.46f, 0.56f, 0.66f, 0.76f};
    const float amp[4] = {0.34f, 0.24f, 0.16f, 0.1f};
    const Color rock[4] = {rgb(110, 125, 165), rgb(80, 95, 125), rgb(55, 80, 85), rgb(35, 65, 50)};
    auto ridgeAt = [&](int i, float x) {
        const float r = ridged(x * (1.1f + 0.6f * i) + 3.7f * i, seed + static_cast<uint32_t>(i));
        return base[i] - amp[i] * std::pow(r, 1.6f);
    };
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(60, 115, 200)}, {0.45f, rgb(160, 200, 235)}, {0.8f, haze}}, v);
        p = p + rgb(255, 240, 200) *
                    (0.3f * std::exp(-std::hypot((u - 0.78f) * c.aspect(), v - 0.12f) / 0.12f));
        const float x = u * c.aspect();
        for (int i = 0; i < 4; ++i) {
            const float ridge = ridgeAt(i, x);
            if (v < ridge)
                continue;
            // Faces turned to the sun on the right are lit, the others in shade.
            const float slope = (ridgeAt(i, x + 0.03f) - ridgeAt(i, x - 0.03f)) / 0.06f;
            const float face =
                fbm(x * 5 + 0.03f, v * 5, seed + 70) - fbm(x * 5 - 0.03f, v * 5, seed + 70);
            const float lit =
                smoothstep(-0.5f, 0.5f, slope * std::exp(-(v - ridge) / 0.06f) + 8 * face);
            const float tex = fbm(x * 18, v * 18, seed + 50 + static_cast<uint32_t>(i));
            Color ground = rock[i] * ((0.7f + 0.45f * lit) * (0.85f + 0.3f * tex));
            if (i < 2) {
                const float streaks = fbm(x * 14, v * 3, seed + 60 + static_cast<uint32_t>(i));
                const float snowLine = base[i] - amp[i] * 0.5f + 0.08f * (streaks - 0.5f);
                const float snow = 1 - smoothstep(snowLine - 0.008f, snowLine + 0.008f, v);
                ground = mix(ground, mix(rgb(170, 185, 215), rgb(250, 250, 255), lit), snow);
            }
            if (i == 3)
                ground = mix(ground, rgb(70, 120, 50), smoothstep(ridge, 1.0f, v) * tex);
            const float mist = smoothstep(base[i] - 0.05f, base[i] + 0.15f, v) * (0.4f - 0.1f * i);
            p = mix(ground, haze, (0.3f - 0.1f * i) + mist);
        }
    });
    for (int i = 0; i < 26; ++i) {
        const float pu = rand(rng, 0, 1);
        pine(c, pu, ridgeAt(3, pu * c.aspect()) + rand(rng, 0.03f, 0.14f), rand(rng, 0.08f, 0.16f),
             rgb(20, 45, 35) * rand(rng, 0.8f, 1.1f));
    }
}

void starryNight(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(4, 7, 24)}, {0.7f, rgb(20, 30, 72)}, {0.9f, rgb(55, 55, 105)}}, v);
        const float x = u * c.aspect();
        const float across = (x - c.aspect() / 2) * 0.6f + (v - 0.45f) * 0.8f;
        const float band = std::exp(-sq(across / 0.16f));
        const float dust =
            smoothstep(0.55f, 0.7f, fbm(x * 9, v * 9, seed + 3)) * std::exp(-sq(across / 0.06f));
        const float glowLevel =
            band * (0.35f + 0.65f * fbm(x * 5, v * 5, seed)) * (1 - 0.7f * dust);
        p = p + rgb(150, 140, 200) * (0.45f * glowLevel);
    });
    stars(c, rng, c.w * c.h / 500, 0.85f, 1.0f);
    // A crescent moon.
    const float mu = 0.82f, mv = 0.18f, mr = 0.055f;
    glow(c, mu, mv, 0.12f, rgb(120, 130, 170), 0.35f);
    c.around(mu, mv, mr + 0.01f, [&](float dx, float dy, Color& p) {
        const float inMoon = c.edge(std::hypot(dx, dy) - mr);
        const float inShadow = c.edge(std::hypot(dx + 0.025f, dy - 0.012f) - mr);
        blend(p, rgb(255, 245, 215), inMoon * (1 - inShadow));
    });
    // Hills, trees and a cabin with a lit window.
    const Color dark = rgb(8, 10, 20);
    c.shade([&](float u, float v, Color& p) {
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
        const bool roof =
            dy <= -0.03f && dy > -0.07f && std::fabs(dx) < 0.06f * (dy + 0.07f) / 0.04f;
        if (wall || roof)
            p = dark;
        if (std::fabs(dx - 0.015f) < 0.012f && dy > -0.01f && dy < 0.015f)
            p = rgb(255, 200, 110);
    });
    glow(c, hu + 0.015f / c.aspect(), 0.8f, 0.04f, rgb(255, 170, 80), 0.25f);
}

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
        disk(c, fu + 0.01f, fv + 0.015f, r * 0.95f, rgb(10, 40, 20), 0.3f, r * 0.2f);
        for (int layer = 0; layer < 2; ++layer)
            for (int k = 0; k < petals; ++k) {
                const float a = turn + (k + 0.5f * layer) * 2 * kPi / petals;
                const float len = r * (layer == 0 ? 1.0f : 0.75f);
                petal(c, fu, fv, len, len * (2.2f / petals), a, pal.base,
                      layer == 0 ? pal.tip : mix(pal.base, pal.tip, 0.5f));
            }
        disk(c, fu, fv, r * 0.22f, rgb(150, 80, 20));
        for (int k = 0; k < 12; ++k) {
            const float a = k * 2 * kPi / 12;
            disk(c, fu + std::cos(a) * r * 0.15f / c.aspect(), fv + std::sin(a) * r * 0.15f,
                 r * 0.035f, rgb(255, 210, 60));
        }
    }
}

void aurora(Canvas& c, std::mt19937& rng, uint32_t seed) {
    const float horizon = 0.8f;
    const Color green = rgb(60, 255, 140);
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(3, 6, 20)}, {0.75f, rgb(12, 32, 52)}}, v);
        p = p + green * (0.12f * smoothstep(0.35f, horizon, v));
    });
    stars(c, rng, c.w * c.h / 1400, 0.75f, 0.8f);
    c.shade([&](float u, float v, Color& p) {
        if (v > horizon)
            return;
        const float x = u * c.aspect();
        for (int j = 0; j < 2; ++j) {
            const float phase = 1.7f * j + static_cast<float>(seed % 7);
            const float edgeV = 0.36f + 0.12f * j + 0.08f * std::sin(x * 3.2f + phase) +
                                0.035f * std::sin(x * 9.0f + 2 * phase) +
                                0.05f * (fbm(x * 2, j * 5.0f, seed) - 0.5f);
            const float rays = 0.35f + 0.65f * fbm(x * 45, v * 1.5f, seed + 11 + j);
            const float k =
                v < edgeV ? std::exp(-(edgeV - v) / 0.16f) : std::exp(-(v - edgeV) / 0.03f);
            const Color col = mix(green, rgb(170, 70, 210), smoothstep(0.0f, 0.3f, edgeV - v));
            const float fade = 0.5f + 0.5f * fbm(x * 1.5f, 3.0f + j, seed + 5);
            p = p + col * (k * rays * fade * (j == 0 ? 0.9f : 0.55f));
        }
    });
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
        const float ridge = horizon - 0.04f - 0.2f * std::pow(ridged(x * 1.4f, seed + 21), 1.5f);
        const float cover = c.edge(ridge - v);
        if (v > horizon || cover <= 0)
            return;
        const float streaks = fbm(x * 12, v * 3, seed + 22);
        const float snowLine = horizon - 0.14f + 0.06f * (streaks - 0.5f);
        const float snow = 1 - smoothstep(snowLine - 0.006f, snowLine + 0.006f, v);
        blend(p, mix(rgb(10, 16, 32), rgb(95, 150, 145), snow * 0.75f), cover);
    });
    reflect(c, horizon, rgb(5, 15, 30), 0.25f, 0.004f, seed + 31);
}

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
        const float line =
            noise(u * c.aspect() * 10 / (0.1f + d * 4), v * 900 / (0.5f + 6 * d), seed + 8);
        p = p + rgb(255, 255, 255) * (0.12f * smoothstep(0.7f, 0.9f, line));
    });
}

void autumnLeaves(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float u, float v, Color& p) {
        const float tex = fbm(u * c.aspect() * 12, v * 12, seed);
        p = mix(rgb(95, 62, 38), rgb(130, 90, 55), tex);
    });
    const Color palette[] = {rgb(200, 40, 30), rgb(230, 100, 20), rgb(240, 170, 40),
                             rgb(170, 60, 30), rgb(150, 110, 40), rgb(225, 140, 55),
                             rgb(190, 30, 45)};
    for (int i = 0; i < 90; ++i) {
        const float lu = rand(rng, -0.05f, 1.05f), lv = rand(rng, -0.05f, 1.05f);
        const float len = rand(rng, 0.09f, 0.18f), wid = len * rand(rng, 0.28f, 0.42f);
        const float angle = rand(rng, 0, 2 * kPi);
        const Color color =
            palette[std::uniform_int_distribution<int>(0, 6)(rng)] * rand(rng, 0.85f, 1.1f);
        leaf(c, lu + 0.008f, lv + 0.012f, len, wid, angle, rgb(20, 10, 5), 0.35f, false);
        leaf(c, lu, lv, len, wid, angle, color);
        const float su = lu - std::cos(angle) * len * 0.5f / c.aspect();
        const float sv = lv - std::sin(angle) * len * 0.5f;
        stroke(c, su, sv, su - std::cos(angle) * len * 0.15f / c.aspect(),
               sv - std::sin(angle) * len * 0.15f, 0.003f, 0.002f, color * 0.6f);
    }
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
        const float shore = 0.72f + 0.025f * std::sin(x * 7 + 1) + 0.02f * fbm(x * 3, 0, seed + 1);
        if (v < shore) {
            const float d = (v - horizon) / (shore - horizon);
            const float z = 1 / (d + 0.04f);
            const float wx = (u - 0.5f) * c.aspect() * z, wz = z;
            const float swell = std::sin(wz * 3 + fbm(wx * 0.6f, wz * 0.4f, seed + 2) * 5);
            const float chop = fbm(wx * 2, wz * 3, seed + 3, 4);
            p = gradient(
                {{0.0f, rgb(25, 80, 135)}, {0.6f, rgb(30, 130, 160)}, {1.0f, rgb(60, 185, 180)}},
                d);
            p = p * (0.85f + 0.2f * swell * (1 - d * 0.5f)) +
                rgb(255, 255, 255) * (0.5f * smoothstep(0.68f, 0.8f, chop));
            const float crest = smoothstep(0.9f, 0.98f, swell) * smoothstep(0.4f, 0.9f, d);
            blend(p, rgb(245, 250, 250), crest * (0.5f + 0.5f * chop));
            const float foam =
                smoothstep(0.88f, 1.0f, d) * smoothstep(0.45f, 0.6f, fbm(x * 30, v * 60, seed + 4));
            blend(p, rgb(250, 252, 252), foam + smoothstep(0.96f, 1.0f, d) * 0.6f);
        } else {
            const float d = (v - shore) / (1 - shore);
            p = mix(rgb(175, 150, 115), rgb(238, 215, 170), smoothstep(0.0f, 0.5f, d));
            p = p * (0.93f + 0.1f * fbm(x * 80, v * 80, seed + 5, 3));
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
            for (int y = std::max(y0, 0); y < y1; ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, c.w); ++x) {
                    Color color = body;
                    if (windows) {
                        const float wx = (x - x0) / (cell * c.h), wy = (y - y0) / (cell * c.h);
                        const int cx = static_cast<int>(wx), cy = static_cast<int>(wy);
                        const bool inside = wx - cx > 0.35f && wy - cy > 0.3f && cx > 0 &&
                                            x < x1 - static_cast<int>(cell * c.h * 0.5f);
                        if (inside) {
                            const float lit = hash(cx + x0, cy, seed);
                            color = lit > 0.6f ? rgb(255, 210, 120) * (0.7f + 0.6f * (lit - 0.6f))
                                               : rgb(40, 40, 70);
                        }
                    }
                    c.at(x, y) = color;
                }
            if (windows && rand(rng, 0, 1) < 0.3f) {
                const float mid = left + width / 2;
                stroke(c, mid, top, mid, top - 0.06f, 0.002f, 0.001f, body);
                glow(c, mid, top - 0.06f, 0.006f, rgb(255, 60, 50), 0.8f);
            }
            left += width + rand(rng, 0.0f, 0.01f);
        }
    };
    skyline(0.42f, 0.62f, 0.04f, 0.08f, rgb(95, 70, 115), false);
    skyline(0.3f, 0.6f, 0.06f, 0.12f, rgb(25, 25, 48), true);
    reflect(c, ground, rgb(15, 15, 40), 0.15f, 0.006f, seed + 1);
}

void meadow(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(70, 140, 230)}, {0.6f, rgb(185, 218, 245)}}, v);
    });
    clouds(c, seed, 0.5f, 0.06f, rgb(255, 255, 255), rgb(175, 190, 215));
    c.shade([&](float u, float v, Color& p) {
        const float x = u * c.aspect();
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
    stroke(c, tu, tv + 0.02f, tu, tv - 0.12f, 0.016f, 0.01f, rgb(80, 55, 35));
    for (int i = 0; i < 16; ++i) {
        const float a = rand(rng, 0, 2 * kPi), r = rand(rng, 0, 0.08f);
        const float cu = tu + std::cos(a) * r / c.aspect(), cv = tv - 0.2f + std::sin(a) * r * 0.8f;
        disk(c, cu, cv, rand(rng, 0.04f, 0.07f), rgb(50, 110, 45) * rand(rng, 0.8f, 1.2f));
        disk(c, cu - 0.01f, cv - 0.015f, 0.02f, rgb(120, 180, 70), 0.4f, 0.01f);
    }
    for (int i = 0; i < 500; ++i) {
        const float gu = rand(rng, 0, 1), gv = rand(rng, 0.8f, 1.02f);
        const float len = 0.02f + 0.04f * (gv - 0.8f) * 5;
        stroke(c, gu, gv, gu + rand(rng, -0.01f, 0.01f), gv - len, 0.002f, 0.0005f,
               rgb(50, 120, 40) * rand(rng, 0.7f, 1.3f));
    }
    const Color bloom[] = {rgb(255, 255, 255), rgb(255, 220, 60), rgb(230, 60, 70),
                           rgb(170, 110, 220)};
    for (int i = 0; i < 260; ++i) {
        const float fv = rand(rng, 0.66f, 1.0f);
        disk(c, rand(rng, 0, 1), fv, 0.002f + 0.009f * (fv - 0.66f) * 3,
             bloom[std::uniform_int_distribution<int>(0, 3)(rng)]);
    }
}

void dunes(Canvas& c, std::mt19937& /*rng*/, uint32_t seed) {
    const Color haze = rgb(240, 215, 185);
    c.shade([&](float u, float v, Color& p) {
        p = gradient({{0.0f, rgb(95, 150, 215)}, {0.45f, haze}}, v);
        p = p + rgb(255, 250, 220) *
                    (0.6f * std::exp(-std::hypot((u - 0.2f) * c.aspect(), v - 0.15f) / 0.05f));
        const float x = u * c.aspect();
        for (int i = 0; i < 4; ++i) {
            const float f = 2.0f + 1.3f * i;
            const float phase = 1.3f * i + 2 * fbm(x * 0.8f, i * 3.0f, seed, 3);
            const float base = 0.45f + 0.13f * i, amp = 0.06f + 0.025f * i;
            const float ridge = base - amp * std::pow(0.5f + 0.5f * std::sin(x * f + phase), 1.5f);
            if (v < ridge)
                continue;
            const float slope = std::cos(x * f + phase);
            const float lit = smoothstep(-0.2f, 0.2f, -slope + (v - ridge) * 3);
            Color sand = mix(rgb(185, 100, 65), rgb(245, 185, 115), lit);
            sand = sand * (1 - (i >= 2 ? 0.04f : 0.0f) *
                                   std::sin(x * 160 + v * 60 + 8 * fbm(x * 4, v * 4, seed + 1)));
            p = mix(sand, haze, 0.45f - 0.14f * i);
        }
    });
}

void blossomBranch(Canvas& c, std::mt19937& rng, float u, float v, float angle, float len,
                   float thick, int depth, std::vector<std::pair<float, float>>& tips) {
    const float eu = u + std::cos(angle) * len / c.aspect(), ev = v + std::sin(angle) * len;
    stroke(c, u, v, eu, ev, thick, thick * 0.7f, rgb(65, 38, 32));
    if (depth >= 2)
        tips.emplace_back(eu, ev);
    if (depth >= 3)
        tips.emplace_back((u + eu) / 2, (v + ev) / 2);
    if (depth == 4)
        return;
    // The main line carries on nearly straight; a side branch leaves to either side.
    const float side = rand(rng, 0, 1) < 0.5f ? -0.65f : 0.65f;
    blossomBranch(c, rng, eu, ev, angle + rand(rng, -0.25f, 0.25f), len * rand(rng, 0.75f, 0.9f),
                  thick * 0.75f, depth + 1, tips);
    blossomBranch(c, rng, eu, ev, angle + side + rand(rng, -0.2f, 0.2f),
                  len * rand(rng, 0.5f, 0.7f), thick * 0.6f, depth + 1, tips);
}

void cherryBlossom(Canvas& c, std::mt19937& rng, uint32_t seed) {
    c.shade([&](float, float v, Color& p) {
        p = gradient({{0.0f, rgb(120, 175, 235)}, {1.0f, rgb(220, 235, 250)}}, v);
    });
    clouds(c, seed, 1.0f, -0.05f, rgb(255, 255, 255), rgb(215, 225, 240));
    std::vector<std::pair<float, float>> tips;
    blossomBranch(c, rng, -0.02f, 0.55f, -0.12f, 0.3f, 0.024f, 0, tips);
    blossomBranch(c, rng, 1.02f, 0.12f, kPi - 0.35f, 0.24f, 0.018f, 0, tips);
    const Color base = rgb(240, 150, 185), tip = rgb(255, 232, 242);
    for (const auto& [bu, bv] : tips) {
        const int count = std::uniform_int_distribution<int>(2, 4)(rng);
        for (int i = 0; i < count; ++i) {
            const float fu = bu + rand(rng, -0.04f, 0.04f) / c.aspect();
            const float fv = bv + rand(rng, -0.04f, 0.04f);
            const float r = rand(rng, 0.022f, 0.035f);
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
    for (int i = 0; i < 30; ++i)
        leaf(c, rand(rng, 0, 1), rand(rng, 0.3f, 1.0f), 0.022f, 0.008f, rand(rng, 0, 2 * kPi),
             rgb(250, 190, 210), 0.85f, false);
}

void rainbow(Canvas& c, std::mt19937& /*rng*/, uint32_t seed) {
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
        const float t = (dist - (radius - band)) / band;
        if (t > 0 && t < 1) {
            const float pos = t * 5;
            const int i = std::min(static_cast<int>(pos), 4);
            const Color hue = mix(hues[i], hues[i + 1], pos - i);
            const float alpha = 0.55f * std::sin(kPi * t) * (1 - smoothstep(0.5f, 0.7f, v) * 0.3f);
            p = mix(p, p + hue * 0.8f, alpha);
        }
        const float t2 = (dist - radius * 1.25f) / (band * 1.3f);
        if (t2 > 0 && t2 < 1) {
            const float pos = (1 - t2) * 5;
            const int i = std::min(static_cast<int>(pos), 4);
            p = p + mix(hues[i], hues[i + 1], pos - i) * (0.12f * std::sin(kPi * t2));
        }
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
        const Color color = mix(fog, rgb(20, 42, 32), 0.2f + 0.2f * layer);
        for (int i = 0; i < trees[layer]; ++i)
            pine(c, rand(rng, -0.05f, 1.05f), baseV[layer] + rand(rng, 0, 0.04f),
                 rand(rng, minH[layer], maxH[layer]), color);
        c.shade([&](float u, float v, Color& p) {
            const float groundV = baseV[layer] + 0.03f + 0.012f * std::sin(u * 9 + layer);
            if (v > groundV)
                p = color;
        });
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

struct Scene {
    const char* name;
    void (*paint)(Canvas&, std::mt19937&, uint32_t);
};

const Scene kScenes[] = {
    {"sunset", sunsetSea},
    {"mountains", mountains},
    {"starry_night", starryNight},
    {"flowers", flowers},
    {"aurora", aurora},
    {"lake", lake},
    {"autumn_leaves", autumnLeaves},
    {"ocean", oceanBeach},
    {"city_dusk", cityDusk},
    {"meadow", meadow},
    {"dunes", dunes},
    {"cherry_blossom", cherryBlossom},
    {"rainbow", rainbow},
    {"misty_forest", mistyForest},
};
constexpr int kSceneCount = static_cast<int>(std::size(kScenes));

// ---------------------------------------------------------------------------------------
// Output.

void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint8_t toByte(float x) {
    return static_cast<uint8_t>(std::lround(clamp01(x) * 255));
}

// Averages `factor` x `factor` blocks of the painted canvas into a 24-bit bottom-up BMP.
std::string encodeBmp(Canvas& c, int factor) {
    const int width = c.w / factor, height = c.h / factor;
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height)); // positive: rows bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    const float norm = 1.0f / static_cast<float>(factor * factor);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Color sum;
            for (int sy = 0; sy < factor; ++sy)
                for (int sx = 0; sx < factor; ++sx)
                    sum = sum + c.at(x * factor + sx, y * factor + sy);
            sum = sum * norm;
            out.push_back(static_cast<char>(toByte(sum.b)));
            out.push_back(static_cast<char>(toByte(sum.g)));
            out.push_back(static_cast<char>(toByte(sum.r)));
        }
        out.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
    }
    return out;
}

// Writes under a temporary name first, so an interrupted run leaves no broken photo.
bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool holdsPhotos(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (ext == ".bmp" || ext == ".dat")
            return true;
    }
    return false;
}

bool parseNumber(const char* text, int lo, int hi, int& value) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < lo || n > hi)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int count = kSceneCount, width = 256, height = 256;
    if (argc < 2 || argc > 5 || (argc > 2 && !parseNumber(argv[2], 1, 1000, count)) ||
        (argc > 3 && !parseNumber(argv[3], 16, 4096, width)) ||
        (argc > 4 && !parseNumber(argv[4], 16, 4096, height))) {
        std::fprintf(stderr, "usage: make_sample_photos <folder> [count 1-1000] [width 16-4096] "
                             "[height 16-4096]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "make_sample_photos: cannot create the folder %s\n", argv[1]);
        return 1;
    }
    if (holdsPhotos(folder)) {
        std::printf("make_sample_photos: %s already holds photos; nothing written\n", argv[1]);
        return 0;
    }

    constexpr int kSupersample = 2;
    for (int i = 0; i < count; ++i) {
        const Scene& scene = kScenes[i % kSceneCount];
        const uint32_t seed = 1000u + static_cast<uint32_t>(i) * 7919u;
        std::mt19937 rng(seed);
        Canvas canvas(width * kSupersample, height * kSupersample);
        scene.paint(canvas, rng, seed);
        char name[64];
        std::snprintf(name, sizeof name, "sample%02d_%s.bmp", i + 1, scene.name);
        if (!writeFile(folder / name, encodeBmp(canvas, kSupersample))) {
            std::fprintf(stderr, "make_sample_photos: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
