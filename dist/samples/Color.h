// Colours and the small maths every picture is painted with.
#pragma once

#include <algorithm>
#include <initializer_list>

namespace samples {

// Channels are meant to run from 0 to 1, but no operator here clamps them, so added light can push
// a colour above 1.
struct Color {
    float r = 0, g = 0, b = 0;
};

inline Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Color operator*(Color a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}

inline Color rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

inline float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
inline float sq(float x) {
    return x * x;
}

inline Color mix(Color a, Color b, float t) {
    return a * (1 - t) + b * t;
}

// Needs e0 and e1 to differ, because their difference is the divisor. Halfway between them the
// result is 0.5.
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Stop {
    float at;
    Color color;
};

// Colour at `t` along stops sorted by position.
inline Color gradient(std::initializer_list<Stop> stops, float t) {
    // The list must hold at least one stop, since the first is read before any check. Positions
    // past the last stop keep its colour.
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

inline constexpr float kPi = 3.14159265f;

} // namespace samples
