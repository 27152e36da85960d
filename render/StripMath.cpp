#include "render/StripMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

namespace {

Point3 lerp(const Point3& from, const Point3& to, float t) {
    return {(1.0f - t) * from.x + t * to.x, (1.0f - t) * from.y + t * to.y,
            (1.0f - t) * from.z + t * to.z};
}

// Slot k of the batch, or null when the batch has no such slot (not built yet, or an L
// that the scene cannot use).
CTexture* slotAt(const SceneBatch& batch, int32_t k) {
    if (k < 0 || static_cast<std::size_t>(k) >= batch.textures.size())
        return nullptr;
    return &batch.textures[static_cast<std::size_t>(k)];
}

int32_t wrapIndex(int32_t index, int32_t L) {
    return L > 0 ? index % L : 0;
}

// Called when the P track's leaving strip has gone and the positions have moved back by
// one pitch. Every strip of both tracks moves on by one place, and the rotation is counted
// for the batch.
void rotateStrips(StripScene& scene, const SceneBatch& batch) {
    const int32_t k = wrapIndex(scene.stripIndex + 4, batch.L);
    scene.P.prevStrip = scene.P.curStrip;
    scene.P.curStrip = scene.P.nextStrip;
    scene.P.nextStrip = slotAt(batch, k);
    scene.Q.prevStrip = scene.Q.curStrip;
    scene.Q.curStrip = scene.Q.nextStrip;
    scene.Q.nextStrip = slotAt(batch, k + 1);
    scene.stepCount += 2;
    if (scene.stripIndex == batch.L - 4) {
        ++scene.cycleCount;
        if (scene.cycleCount == batch.N) {
            scene.batchDone = true;
            scene.stepCount = 4;
        }
    }
}

} // namespace

void resetTrack(StripTrack& track, float period, float core, float overlap,
                const std::array<Point3, 4>& corners, int32_t trackIndex, uint32_t now) {
    track.prevStrip = track.curStrip = track.nextStrip = nullptr;
    track.overlap = overlap;
    track.core = core;
    track.invLength = 1.0f / (2.0f * overlap + core);
    track.corners = corners;
    track.periodMs = period;
    track.trackIndex = trackIndex;
    track.startTime = now;
    track.phase = 1;
}

void startScene(StripScene& scene, std::span<CTexture> textures, const AppSettings& settings,
                uint32_t now) {
    scene.stepCount = 4;
    scene.cycleCount = 0;
    scene.batchDone = false;
    const float period = static_cast<float>(settings.LOOPMS);
    resetTrack(scene.P, period, settings.w, settings.v, settings.p, 0, now);
    resetTrack(scene.Q, period, settings.w, settings.v, settings.q, 1, now);
    scene.P.prevStrip = &textures[0];
    scene.P.curStrip = &textures[2];
    scene.P.nextStrip = &textures[4];
    scene.Q.prevStrip = &textures[1];
    scene.Q.curStrip = &textures[3];
    scene.Q.nextStrip = &textures[5];
    scene.stripIndex = 0;
}

float periodFraction(uint32_t startTime, uint32_t frameTime, float periodMs) {
    if (!(periodMs > 0.0f))
        return 0.0f;
    const uint32_t elapsed = frameTime - startTime;
    const double periods = static_cast<double>(elapsed) / static_cast<double>(periodMs);
    return static_cast<float>(periods - std::floor(periods));
}

float fadeLevel(int32_t x0, int32_t x1, int32_t x) {
    const float level = static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
    return std::clamp(level, 0.0f, 1.0f);
}

std::optional<float> fadeGrey(int32_t stepCount, int32_t fadeOutStep, float frac, float periodMs,
                              float& fadeInPeak) {
    if (stepCount == 4) {
        // Use the peak, not the fraction: if the fraction wraps round before the first
        // rotation, the picture must not go back to black.
        fadeInPeak = std::max(fadeInPeak, frac);
        const float t = fadeInPeak * periodMs;
        if (t < 4000.0f)
            return fadeLevel(0, 3900, static_cast<int32_t>(t));
        return std::nullopt;
    }
    fadeInPeak = 0.0f;
    if (stepCount == fadeOutStep) {
        const float left = (1.0f - frac) * periodMs;
        if (left < 1000.0f)
            return fadeLevel(25, 1000, static_cast<int32_t>(left));
        return std::nullopt;
    }
    return 1.0f;
}

void placeStrips(StripTrack& track, float frac) {
    const float c = track.core;
    const float o = track.overlap;
    const float p = c + o;
    track.nextStart = p * frac - (2.0f * o + c);
    track.curStart = track.nextStart + o + c;
    track.prevStart = track.curStart + o + c;
    track.nextEnd = 2.0f * o + track.nextStart + c;
    track.curEnd = track.nextEnd + o + c;
    track.prevEnd = track.curEnd + o + c;
}

TrackFrame advanceTrack(StripScene& scene, StripTrack& track, const SceneBatch& batch) {
    TrackFrame frame;
    const bool pTrack = track.trackIndex == 0;
    const float frac = periodFraction(track.startTime, track.frameTime, track.periodMs);
    if (pTrack)
        frame.grey = fadeGrey(scene.stepCount, batch.N * batch.L - 2, frac, track.periodMs,
                              scene.fadeInPeak);
    placeStrips(track, frac);
    // Late in a period the leaving strip passes s = 1. In the first frame of the next
    // period the positions have moved back by one pitch. The two tests must run in this
    // order.
    if (track.phase == 1 && track.prevStart >= 1.0f) {
        track.phase = 2;
        if (pTrack)
            scene.stripIndex = wrapIndex(scene.stripIndex + 2, batch.L);
    }
    if (track.phase == 2 && track.prevStart < 1.0f) {
        track.phase = 1;
        if (pTrack)
            rotateStrips(scene, batch);
    }
    if (pTrack)
        frame.writeFpsLine = fpsLineDue(scene.fpsLineCounter);
    return frame;
}

bool fpsLineDue(int32_t& counter) {
    if (counter >= 20) {
        counter = 0;
        return true;
    }
    ++counter;
    return false;
}

void formatFpsLine(char* buffer, std::size_t size, float measured) {
    // Qt sets the session's locale, so printf would write "29,9" where the decimal mark is
    // a comma. to_chars ignores the locale.
    char number[64]; // room for the largest float in full
    const auto [end, error] = std::to_chars(
        number, number + sizeof number, static_cast<double>(measured), std::chars_format::fixed, 1);
    const int length = error == std::errc{} ? static_cast<int>(end - number) : 0;
    std::snprintf(buffer, size, "fps = %.*s", length, number);
}

StripPlacement placeStrip(const StripTrack& track, float start, float end, float depthOffset) {
    const float e = start >= 0.0f ? start : 0.0f;
    const float h = end <= 1.0f ? end : 1.0f;
    std::array<Point3, 4> k = track.corners;
    if (depthOffset > 0.00001f) {
        for (Point3& corner : k)
            corner.z += depthOffset;
    }
    const float length = 2.0f * track.overlap + track.core;
    StripPlacement at;
    if (length >= h) {
        at.kind = StripCase::Entering;
        at.edges = {lerp(k[0], k[2], h), lerp(k[1], k[3], h), k[0], k[1]};
        at.vStart = 0.0f;
        at.vEnd = h * track.invLength;
    } else if (e > 1.0f - track.overlap || e > 1.0f - length) {
        at.kind = StripCase::Leaving;
        at.edges = {k[2], k[3], lerp(k[0], k[2], e), lerp(k[1], k[3], e)};
        at.vStart = 1.0f - (1.0f - e) * track.invLength;
        at.vEnd = 1.0f;
    } else {
        at.kind = StripCase::Inside;
        at.edges = {lerp(k[0], k[2], h), lerp(k[1], k[3], h), lerp(k[0], k[2], e),
                    lerp(k[1], k[3], e)};
        at.vStart = 0.0f;
        at.vEnd = 1.0f;
    }
    return at;
}

bool stripDrawable(const CTexture* slot) {
    return slot && slot->mesh && slot->cols >= 1 && slot->rows >= 1 && slot->slot >= 0 &&
           slot->slot < maxTextures;
}

bool prepareStrip(const StripTrack& track, CTexture* slot, float start, float end,
                  float depthOffset) {
    if (!stripDrawable(slot))
        return false;
    const StripPlacement at = placeStrip(track, start, end, depthOffset);
    buildMesh(*slot, at.edges[0], at.edges[1], at.edges[2], at.edges[3]);
    setTexRange(*slot, 0.0f, at.vStart, 1.0f, at.vEnd);
    return true;
}

void buildMesh(CTexture& slot, const Point3& p, const Point3& q, const Point3& r, const Point3& s) {
    const int32_t n = slot.cols;
    const int32_t m = slot.rows;
    const float fn = static_cast<float>(n);
    const float fm = static_cast<float>(m);
    for (int32_t i = 0; i <= n; ++i) {
        const float wq = static_cast<float>(i);
        const float wp = static_cast<float>(n - i);
        const Point3 a{(wp * p.x + wq * q.x) / fn, (wp * p.y + wq * q.y) / fn,
                       (wp * p.z + wq * q.z) / fn};
        const Point3 b{(wp * r.x + wq * s.x) / fn, (wp * r.y + wq * s.y) / fn,
                       (wp * r.z + wq * s.z) / fn};
        for (int32_t j = 0; j <= m; ++j) {
            const float wb = static_cast<float>(j);
            const float wa = static_cast<float>(m - j);
            slot.mesh[j * (n + 1) + i] = {(wa * a.x + wb * b.x) / fm, (wa * a.y + wb * b.y) / fm,
                                          (wa * a.z + wb * b.z) / fm};
        }
    }
}

void setTexRange(CTexture& slot, float uStart, float vStart, float uEnd, float vEnd) {
    slot.uStart = uStart;
    slot.vStart = vStart;
    slot.uEnd = uEnd;
    slot.vEnd = vEnd;
    slot.du = (uEnd - uStart) / static_cast<float>(slot.cols);
    slot.dv = (vEnd - vStart) / static_cast<float>(slot.rows);
}

MeshQuad meshQuad(const CTexture& slot, int32_t i, int32_t j) {
    const double u = static_cast<float>(i) * slot.du + slot.uStart;
    const double v = static_cast<float>(j) * slot.dv + slot.vStart;
    const double u1 = u + slot.du;
    const double v1 = v + slot.dv;
    const int32_t stride = slot.cols + 1;
    const int32_t here = j * stride + i;
    MeshQuad quad;
    quad.tex = {{{u, v}, {u1, v}, {u1, v1}, {u, v1}}};
    quad.point = {here, here + 1, here + 1 + stride, here + stride};
    return quad;
}

namespace {

// The first and last texel a coordinate range [low, high] may read along a side of n texels.
std::pair<double, double> sampledTexels(double low, double high, int32_t n) {
    const double size = static_cast<double>(n);
    return {std::floor(low * size - 0.5) - 1.0, std::floor(high * size - 0.5) + 2.0};
}

} // namespace

bool quadOpaque(const CTexture& slot, const MeshQuad& quad) {
    if (slot.width < 1 || slot.height < 1 ||
        slot.opaque.size() != static_cast<std::size_t>(slot.height))
        return false;
    double uLow = quad.tex[0][0], uHigh = uLow, vLow = quad.tex[0][1], vHigh = vLow;
    for (const auto& corner : quad.tex) {
        if (!std::isfinite(corner[0]) || !std::isfinite(corner[1]))
            return false;
        uLow = std::min(uLow, corner[0]);
        uHigh = std::max(uHigh, corner[0]);
        vLow = std::min(vLow, corner[1]);
        vHigh = std::max(vHigh, corner[1]);
    }
    const auto [firstColumn, lastColumn] = sampledTexels(uLow, uHigh, slot.width);
    const auto [firstRow, lastRow] = sampledTexels(vLow, vHigh, slot.height);
    if (firstColumn < 0.0 || firstRow < 0.0 || lastColumn >= slot.width || lastRow >= slot.height)
        return false;
    for (auto r = static_cast<std::size_t>(firstRow); r <= static_cast<std::size_t>(lastRow); ++r)
        if (slot.opaque[r].first > firstColumn || slot.opaque[r].last < lastColumn)
            return false;
    return true;
}
