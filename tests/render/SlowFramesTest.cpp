// The shipped show on a slow machine: with frames 100 ms to 1 s apart the strips still move
// on exactly once per period, never back, and the batch still ends after its periods.
#include "platform/FakePlatform.h"
#include "render/StripMath.h"
#include "settings/LoadSettings.h"
#include "tests/support/ShippedSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The slots a track shows as leaving, middle and entering strip.
std::array<int, 3> order(const StripTrack& track) {
    auto index = [](const CTexture* strip) { return strip ? strip->slot : -1; };
    return {index(track.prevStrip), index(track.curStrip), index(track.nextStrip)};
}

// How long before a period's end the leaving strip is past s = 1: the only stretch in
// which a frame can see it gone, and so the only one in which the strips can move on.
uint32_t rotationWindowMs(const AppSettings& s) {
    StripTrack track;
    resetTrack(track, static_cast<float>(s.LOOPMS), s.w, s.v, s.p, 1, 0);
    const uint32_t period = static_cast<uint32_t>(s.LOOPMS);
    for (uint32_t t = 0; t < period; ++t) {
        placeStrips(track, periodFraction(0, t, track.periodMs));
        if (track.prevStart >= 1.0f)
            return period - t;
    }
    return 0;
}

class SlowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        platform.fake.exePath = folder / "norvi";
        ASSERT_TRUE(testsupport::loadShippedSettings(folder, settings));
        slots.resize(static_cast<std::size_t>(settings.L));
        for (int32_t i = 0; i < settings.L; ++i)
            slots[static_cast<std::size_t>(i)].slot = i;
    }
    // One frame as the show's frame loop draws it: the clock read once, P then Q.
    void frame() {
        scene.P.frameTime = scene.Q.frameTime = platform::current().milliseconds();
        const SceneBatch batch{slots, settings.L, settings.N};
        advanceTrack(scene, scene.P, batch);
        advanceTrack(scene, scene.Q, batch);
    }
    // A batch from its start to its end, a frame every `interval` ms from `delay` ms on.
    void showBatch(uint32_t interval, uint32_t delay) {
        const uint32_t period = static_cast<uint32_t>(settings.LOOPMS);
        // The rotation ending period r comes in the first frame of period r + 1.
        const uint32_t periodsPerBatch = static_cast<uint32_t>(settings.N * settings.L / 2 - 2);
        const uint32_t start = 0xFFFFF000u; // the clock wraps during the batch
        platform.fake.now = start;
        startScene(scene, slots, settings, start);
        uint32_t rotations = 0;
        std::array<std::array<int, 3>, 2> shown = {order(scene.P), order(scene.Q)};
        for (platform.fake.now = start + delay; !scene.batchDone; platform.fake.now += interval) {
            frame();
            const uint32_t elapsed = platform.fake.now - start;
            const std::array<std::array<int, 3>, 2> current = {order(scene.P), order(scene.Q)};
            const bool moved = current[0] != shown[0];
            ASSERT_EQ(current[1] != shown[1], moved) << "the tracks move together";
            if (moved) {
                ++rotations;
                for (std::size_t track = 0; track < 2; ++track) {
                    ASSERT_EQ(current[track][0], shown[track][1]) << "track " << track;
                    ASSERT_EQ(current[track][1], shown[track][2]) << "track " << track;
                }
            }
            shown = current;
            // The positions fall back by one pitch at each period's end: unless the strips
            // move on in the same frame, the picture jumps back.
            ASSERT_EQ(rotations, elapsed / period) << "at " << elapsed << " ms";
            ASSERT_LE(rotations, periodsPerBatch) << "the batch does not end";
        }
        EXPECT_EQ(rotations, periodsPerBatch);
    }

    testsupport::TempFolder folder;
    platform::ScopedFakePlatform platform;
    AppSettings settings;
    std::vector<CTexture> slots;
    StripScene scene;
};

TEST_F(SlowFrames, StripsMoveOnOncePerPeriodAndTheBatchStillEnds) {
    for (const uint32_t interval : {100u, 250u, 500u, 1000u}) {
        // Where the frames fall in the period depends on when the first one comes.
        for (const uint32_t delay : {0u, interval / 4, interval / 2, interval * 3 / 4}) {
            SCOPED_TRACE(testing::Message()
                         << "a frame every " << interval << " ms, the first " << delay
                         << " ms after the start; the leaving strip is past s = 1 in the last "
                         << rotationWindowMs(settings) << " ms of each " << settings.LOOPMS
                         << " ms period");
            showBatch(interval, delay);
        }
    }
}

} // namespace
