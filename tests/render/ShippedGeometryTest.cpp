// The shipped Settei.ini draws without seams and fills a 4:3 or 16:9 window: each strip's
// fade lies inside the overlap with the strip entering behind it, the left track reaches
// under the right track's side fade until that is opaque, and the track planes cover the
// whole view within the depth range.
#include "platform/FakePlatform.h"
#include "settings/LoadSettings.h"
#include "tests/support/ShippedSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

class ShippedGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        platform.fake.exePath = folder / "norvi";
        ASSERT_TRUE(testsupport::loadShippedSettings(folder, s));
    }
    // Eye coordinates of a model point: translated by DX, DY, DZ, then turned by KAKUDO
    // about the x axis, as the scene places it.
    Point3 eye(const Point3& p) const {
        const float x = p.x + s.DX, y = p.y + s.DY, z = p.z + s.DZ;
        const float a = s.KAKUDO * 3.14159265f / 180.0f;
        return {x, y * std::cos(a) - z * std::sin(a), y * std::sin(a) + z * std::cos(a)};
    }
    // Position in the window, -1 ... 1 across and up, under the 90-degree projection.
    float across(const Point3& p, float aspect) const { return eye(p).x / (-eye(p).z * aspect); }
    float up(const Point3& p) const { return eye(p).y / -eye(p).z; }

    testsupport::TempFolder folder;
    platform::ScopedFakePlatform platform;
    AppSettings s;
};

Point3 lerp(const Point3& a, const Point3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

TEST_F(ShippedGeometry, FadeEndsBeforeTheStripBehindBegins) {
    // The entering strip's hard leading edge lies (1 - overlap / length) along the strip in
    // front of it, whose top fade must not start before it (with a texel to spare for
    // linear filtering).
    const float length = 2 * s.v + s.w;
    const float overlapStartRow = (1 - s.v / length) * static_cast<float>(s.BMPHEIGHT) - 0.5f;
    EXPECT_GE(static_cast<float>(s.ALPHAY), overlapStartRow + 1);
    // ... and not much later either: the fade is the photo's soft edge.
    EXPECT_LE(static_cast<float>(s.ALPHAY), overlapStartRow + 8);
}

TEST_F(ShippedGeometry, LeftTrackReachesUnderTheRightTracksSideFade) {
    // Column ALPHAX of the right track's photos is the first opaque one.
    const float opaque = (static_cast<float>(s.ALPHAX) + 1.0f) / static_cast<float>(s.BMPWIDTH);
    const struct {
        const char* edge;
        Point3 leftEnd, rightFrom, rightTo;
    } edges[] = {{"far", s.p[1], s.q[0], s.q[1]}, {"near", s.p[3], s.q[2], s.q[3]}};
    for (const auto& e : edges) {
        SCOPED_TRACE(e.edge);
        const Point3 firstOpaque = lerp(e.rightFrom, e.rightTo, opaque);
        EXPECT_GE(e.leftEnd.x, firstOpaque.x);
        EXPECT_LT(e.rightFrom.x, e.leftEnd.x) << "the tracks overlap";
        // Both tracks in one plane, so they overlap on screen where they do in the model.
        EXPECT_FLOAT_EQ(e.leftEnd.y, e.rightFrom.y);
        EXPECT_FLOAT_EQ(e.leftEnd.z, e.rightFrom.z);
    }
}

TEST_F(ShippedGeometry, TracksFillTheWindowInsideTheDepthRange) {
    for (const float aspect : {4.0f / 3.0f, 16.0f / 9.0f}) {
        SCOPED_TRACE(aspect);
        for (const auto* corners : {&s.p, &s.q})
            for (const Point3& corner : *corners) {
                EXPECT_GT(-eye(corner).z, 1.0f) << "in front of the near plane";
                EXPECT_LT(-eye(corner).z, 5.0f) << "before the far plane";
            }
        // Strips enter above the window's top and leave below its bottom.
        for (const Point3& far : {s.p[0], s.p[1], s.q[0], s.q[1]})
            EXPECT_GE(up(far), 1.0f);
        for (const Point3& near : {s.p[2], s.p[3], s.q[2], s.q[3]})
            EXPECT_LE(up(near), -1.0f);
        // The outer sides are beyond the window's left and right edges, so no bars.
        EXPECT_LE(across(s.p[0], aspect), -1.0f);
        EXPECT_LE(across(s.p[2], aspect), -1.0f);
        EXPECT_GE(across(s.q[1], aspect), 1.0f);
        EXPECT_GE(across(s.q[3], aspect), 1.0f);
    }
}

TEST_F(ShippedGeometry, TracksRecedeInDepth) {
    // Strips come from the distance towards the viewer, not along a flat wall.
    EXPECT_GT(-eye(s.p[0]).z, 2 * -eye(s.p[2]).z);
    EXPECT_GT(-eye(s.q[1]).z, 2 * -eye(s.q[3]).z);
}

TEST_F(ShippedGeometry, PhotosAreDrawnAtMostSlightlySmallerThanTheirTextures) {
    // Smooth photos are sampled linearly without mipmaps, which stays sharp and calm only
    // where a texture is not drawn much smaller than it is. Texels per pixel at the far
    // edge, where strips are smallest on screen: along the track (a strip's length holds
    // the photo's height) and across it.
    const float stripLength = 2 * s.v + s.w;
    const float step = 0.01f;
    const struct { int width, height; } screens[] = {{1366, 768}, {1920, 1080}, {2560, 1440}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height);
        const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        for (const auto* t : {&s.p, &s.q}) {
            const float alongPixels =
                (up((*t)[0]) - up(lerp((*t)[0], (*t)[2], step))) * 0.5f * screen.height;
            const float alongTexels = step / stripLength * static_cast<float>(s.BMPHEIGHT);
            EXPECT_LE(alongTexels / alongPixels, 1.6f);
            const float acrossPixels =
                std::abs(across((*t)[1], aspect) - across((*t)[0], aspect)) * 0.5f * screen.width;
            EXPECT_LE(static_cast<float>(s.BMPWIDTH) / acrossPixels, 1.6f);
        }
    }
}

} // namespace
