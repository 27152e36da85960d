// Building a batch of photos into textures and handing them to the strip tracks.
#include "BatchFixture.h"

#include "photos/PhotoFades.h"

#include <QMetaObject>

#include <memory>

namespace batchtest {
namespace {

class BuildWithAngTest : public BatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(BuildWithAngTest, SlotsShowTheirPhotosAndGoToTheTracksInPairs) {
    pool.ANG = GetParam();
    addPhotos(12);
    pool.batchOffset = 6;
    const std::vector<std::string> before = phototest::sortedNames(folder.path);
    if (pool.ANG == 1)
        phototest::writeBytes(folder.file("_.bmp"), "left over from an earlier run");
    pool.stepCount = 99;
    pool.cycleCount = 5;
    pool.batchDone = true;
    pool.stripIndex = 2;

    ASSERT_EQ(buildBatch(pool), BatchBuilt);

    EXPECT_TRUE(pool.loopRunning);
    EXPECT_TRUE(pool.texturesAllocated);
    EXPECT_EQ(pool.stepCount, 4);
    EXPECT_EQ(pool.cycleCount, 0);
    EXPECT_FALSE(pool.batchDone);
    EXPECT_EQ(pool.stripIndex, 0);
    std::vector<CTexture>& batch = pool.textureSlots;
    EXPECT_EQ(pool.P.prevStrip, &batch[0]);
    EXPECT_EQ(pool.P.curStrip, &batch[2]);
    EXPECT_EQ(pool.P.nextStrip, &batch[4]);
    EXPECT_EQ(pool.Q.prevStrip, &batch[1]);
    EXPECT_EQ(pool.Q.curStrip, &batch[3]);
    EXPECT_EQ(pool.Q.nextStrip, &batch[5]);
    EXPECT_EQ(pool.P.trackIndex, 0);
    EXPECT_EQ(pool.Q.trackIndex, 1);
    EXPECT_EQ(pool.P.startTime, 4242u);
    EXPECT_EQ(pool.Q.startTime, 4242u);
    EXPECT_EQ(pool.P.periodMs, 4000.0f);
    EXPECT_EQ(pool.P.corners[3].x, pool.p[3].x);
    EXPECT_EQ(pool.Q.corners[1].y, pool.q[1].y);

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(batch[i].slot, i);
        EXPECT_EQ(batch[i].width, side);
        EXPECT_EQ(batch[i].height, side);
        EXPECT_NE(batch[i].mesh, nullptr);
        EXPECT_EQ(batch[i].cols, 3);
        EXPECT_EQ(batch[i].rows, 2);
        // Bottom right is opaque photo in every slot, whatever its fade.
        const std::vector<uint8_t> texels = textureTexels(i);
        EXPECT_EQ(colourAt(texels, side - 1, 0), photoColour(6 + i));
        EXPECT_EQ(texels[(side - 1) * 4 + 3], 255);
    }
    // The photos stay in their form, and the restored copy is gone.
    EXPECT_FALSE(temporaryLeft());
    EXPECT_EQ(phototest::sortedNames(folder.path), before);
    EXPECT_EQ(phototest::readBytes(folder.file(photoName(7))),
              pool.ANG == 1
                  ? phototest::scrambled(bmptest::bmp24(side, side, bmptest::solid(photoColour(7))))
                  : bmptest::bmp24(side, side, bmptest::solid(photoColour(7))));
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, BuildWithAngTest, ::testing::Values(0, 1));

// Even slots fade at the top; odd slots also at the left, over ALPHAX columns.
TEST_F(BatchTest, OddSlotsTakeTheSideFadeUnlessAlphaxIsZero) {
    addPhotos(6);
    for (int32_t alphax : {4, 0}) {
        SCOPED_TRACE("ALPHAX " + std::to_string(alphax));
        pool.ALPHAX = alphax;
        ASSERT_EQ(buildBatch(pool), BatchBuilt);
        for (int i = 0; i < 6; ++i) {
            std::vector<uint8_t> expected(std::size_t(side) * side * 4, 255);
            writeFades(expected, side, side, i % 2 == 1 ? alphax : 0, pool.ALPHAY);
            const std::vector<uint8_t> texels = textureTexels(i);
            for (std::size_t a = 3; a < texels.size(); a += 4)
                ASSERT_EQ(texels[a], expected[a]) << "slot " << i << " texel " << a / 4;
        }
        const uint8_t cornerOfSlot1 = textureTexels(1)[3]; // column 0, row 0
        EXPECT_EQ(cornerOfSlot1, alphax > 0 ? 0 : 255);
        releaseTextures(pool);
    }
}

TEST_F(BatchTest, ProgressLinesCountThePhotosAndTheRelease) {
    addPhotos(6);
    infoLog.attach(nullptr, 9, 1, 8);
    infoPanelReady = true;
    ASSERT_EQ(buildBatch(pool), BatchBuilt);
    std::vector<uint32_t> names(textureNames, textureNames + 6);

    releaseTextures(pool);

    const QStringList expected = {QString(),
                                  QStringLiteral("テクスチャ作成開始"),
                                  QStringLiteral("1枚目…"),
                                  QStringLiteral("2枚目…"),
                                  QStringLiteral("3枚目…"),
                                  QStringLiteral("4枚目…"),
                                  QStringLiteral("5枚目…"),
                                  QStringLiteral("6枚目…"),
                                  QStringLiteral("描画終了処理中")};
    EXPECT_EQ(infoLog.lines(), expected);
    EXPECT_FALSE(pool.texturesAllocated);
    EXPECT_FALSE(pool.loopRunning);
    EXPECT_EQ(pixelBuffer, nullptr);
    for (uint32_t name : names)
        EXPECT_FALSE(glIsTexture(name)) << name;
    // The slots and their meshes outlive the release.
    EXPECT_NE(pool.textureSlots[0].mesh, nullptr);
}

// Posts a chain of queued calls, one link per event pump, and stops the show (as the stop
// command does: flag, then release) in link `pumps`. Qt runs the calls posted while it
// delivers posted events only in its next pump.
class StopAfterPumps {
public:
    StopAfterPumps(CAllocTex& pool, int pumps) : pool_(pool), left_(pumps) { post(); }

private:
    void post() {
        QMetaObject::invokeMethod(
            &app(),
            [this] {
                if (--left_ > 0)
                    return post();
                pool_.stopRequested = true;
                releaseTextures(pool_);
            },
            Qt::QueuedConnection);
    }
    CAllocTex& pool_;
    int left_;
};

class StopDuringBuildTest : public BatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopDuringBuildTest, EndsBeforeTheNextPhotoAndLeavesTheTracks) {
    const int photosMade = GetParam();
    addPhotos(6);
    markTracks();
    infoLog.attach(nullptr, 9, 1, 8);
    infoPanelReady = true;
    StopAfterPumps stop(pool, photosMade);

    EXPECT_EQ(buildBatch(pool), BatchBuilt);

    EXPECT_FALSE(pool.loopRunning);
    EXPECT_FALSE(pool.texturesAllocated);
    expectTracksUntouched();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pool.textureSlots[i].width, i < photosMade ? side : 0) << "slot " << i;
        EXPECT_EQ(pool.textureSlots[i].mesh, nullptr) << "slot " << i;
    }
    EXPECT_EQ(infoLog.lines()[1 + photosMade],
              QString::number(photosMade) + QStringLiteral("枚目…"));
    EXPECT_EQ(infoLog.lines()[2 + photosMade], QStringLiteral("描画終了処理中"));
}

// After the third photo, and after the last one, while the batch would be completed.
INSTANTIATE_TEST_SUITE_P(AfterPhoto, StopDuringBuildTest, ::testing::Values(3, 6));

TEST_F(BatchTest, BatchesThePoolCannotHoldAreNotPrepared) {
    const struct {
        const char* what;
        void (*change)(CAllocTex&);
    } cases[] = {
        {"texture width 0", [](CAllocTex& p) { p.BMPWIDTH = 0; }},
        {"texture height beyond 16384", [](CAllocTex& p) { p.BMPHEIGHT = 16385; }},
        {"L below 6", [](CAllocTex& p) { p.L = 4; }},
        {"odd L", [](CAllocTex& p) { p.L = 7; }},
        {"L beyond 64", [](CAllocTex& p) { p.L = 66; }},
        {"fewer slots than L", [](CAllocTex& p) { p.textureSlots.resize(5); }},
        {"batch beyond the catalogue", [](CAllocTex& p) { p.batchOffset = 1; }},
        {"mesh too large", [](CAllocTex& p) { p.yoko = p.tate = 1 << 20; }},
    };
    addPhotos(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAllocTex& p = pool;
        const int32_t l = p.L;
        p.textureSlots.resize(6);
        markTracks();
        c.change(p);
        EXPECT_EQ(buildBatch(p), BatchNotPrepared);
        EXPECT_TRUE(p.loopRunning);
        expectTracksUntouched();
        releaseTextures(p);
        p.L = l;
        p.BMPWIDTH = p.BMPHEIGHT = side;
        p.batchOffset = 0;
        p.yoko = 3;
        p.tate = 2;
    }
}

TEST(AllocateMeshTest, FailureKeepsTheSlotsMesh) {
    CTexture slot;
    ASSERT_TRUE(allocateMesh(slot, 3, 2));
    const Point3* mesh = slot.mesh.get();
    slot.mesh[11] = {1, 2, 3}; // the last of (3 + 1) x (2 + 1) points
    EXPECT_FALSE(allocateMesh(slot, 1 << 20, 1 << 20));
    EXPECT_FALSE(allocateMesh(slot, -1, 2));
    EXPECT_EQ(slot.mesh.get(), mesh);
    EXPECT_EQ(slot.cols, 3);
    EXPECT_EQ(slot.rows, 2);
    ASSERT_TRUE(allocateMesh(slot, 0, 0));
    EXPECT_EQ(slot.cols, 0);
}

TEST_F(BatchTest, PoolReleasesItsTexturesWhenDestroyed) {
    {
        CAllocTex other;
        other.L = 6;
        ASSERT_TRUE(prepareTextureNames(6, side, side));
        other.texturesAllocated = true;
    }
    EXPECT_EQ(pixelBuffer, nullptr);
}

} // namespace
} // namespace batchtest
