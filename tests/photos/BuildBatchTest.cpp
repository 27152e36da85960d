// Building a batch of photos into textures and meshes, and releasing them.
#include "BatchFixture.h"

#include "photos/PhotoFades.h"

#include <QMetaObject>

#include <memory>

namespace batchtest {
namespace {

class BuildWithAngTest : public BatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(BuildWithAngTest, SlotsShowTheirPhotosInOrder) {
    settings.ANG = GetParam();
    addPhotos(12);
    catalogue.batchOffset = 6;
    // A file of the name an earlier version used for its restored copy is the user's now.
    phototest::writeBytes(folder.file("_.bmp"), "the user's own file");
    const std::vector<std::string> before = phototest::sortedNames(folder.path);

    ASSERT_EQ(build(), BuildResult::Built);

    EXPECT_TRUE(pool.texturesAllocated);
    std::vector<CTexture>& batch = pool.textureSlots;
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
    // The photos stay in their form, and nothing was written or removed beside them.
    EXPECT_EQ(phototest::sortedNames(folder.path), before);
    EXPECT_EQ(phototest::readBytes(folder.file("_.bmp")), "the user's own file");
    EXPECT_EQ(phototest::readBytes(folder.file(photoName(7))),
              settings.ANG == 1
                  ? phototest::scrambled(bmptest::bmp24(side, side, bmptest::solid(photoColour(7))))
                  : bmptest::bmp24(side, side, bmptest::solid(photoColour(7))));
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, BuildWithAngTest, ::testing::Values(0, 1));

// Even slots fade at the top; odd slots also at the left, over ALPHAX columns.
TEST_F(BatchTest, OddSlotsTakeTheSideFadeUnlessAlphaxIsZero) {
    addPhotos(6);
    for (int32_t alphax : {4, 0}) {
        SCOPED_TRACE("ALPHAX " + std::to_string(alphax));
        settings.ALPHAX = alphax;
        ASSERT_EQ(build(), BuildResult::Built);
        for (int i = 0; i < 6; ++i) {
            std::vector<uint8_t> expected(std::size_t(side) * side * 4, 255);
            writeFades(expected, side, side, i % 2 == 1 ? alphax : 0, settings.ALPHAY);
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
    ASSERT_EQ(build(), BuildResult::Built);
    std::vector<uint32_t> names(pool.textureNames, pool.textureNames + 6);

    releaseTextures(pool);

    const std::vector<std::string> expected = {
        "テクスチャ作成開始", "1枚目…", "2枚目…", "3枚目…", "4枚目…", "5枚目…", "6枚目…",
        "描画終了処理中"};
    EXPECT_EQ(progress.lines, expected);
    EXPECT_FALSE(pool.texturesAllocated);
    EXPECT_EQ(pool.pixelBuffer, nullptr);
    for (uint32_t name : names)
        EXPECT_FALSE(glIsTexture(name)) << name;
    // The slots and their meshes outlive the release.
    EXPECT_NE(pool.textureSlots[0].mesh, nullptr);
}

// Posts a chain of queued calls, one link per event pump, and stops the show (as the stop
// command does: request, then release) in link `pumps`. Qt runs the calls posted while it
// delivers posted events only in its next pump.
class StopAfterPumps {
public:
    StopAfterPumps(TexturePool& pool, int pumps) : pool_(pool), left_(pumps) { post(); }
    // What the show gives the build: pump the events, then say whether to go on.
    bool keepGoing() {
        QCoreApplication::processEvents();
        return !stopped_;
    }

private:
    void post() {
        QMetaObject::invokeMethod(
            &app(),
            [this] {
                if (--left_ > 0)
                    return post();
                stopped_ = true;
                releaseTextures(pool_);
            },
            Qt::QueuedConnection);
    }
    TexturePool& pool_;
    int left_;
    bool stopped_ = false;
};

class StopDuringBuildTest : public BatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopDuringBuildTest, EndsBeforeTheNextPhotoAndLeavesTheMeshes) {
    const int photosMade = GetParam();
    addPhotos(6);
    StopAfterPumps stop(pool, photosMade);

    EXPECT_EQ(build([&] { return stop.keepGoing(); }), BuildResult::Stopped);

    EXPECT_FALSE(pool.texturesAllocated);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pool.textureSlots[i].width, i < photosMade ? side : 0) << "slot " << i;
        EXPECT_EQ(pool.textureSlots[i].mesh, nullptr) << "slot " << i;
    }
    ASSERT_EQ(progress.lines.size(), std::size_t(2 + photosMade));
    EXPECT_EQ(progress.lines[photosMade], std::to_string(photosMade) + "枚目…");
    EXPECT_EQ(progress.lines[1 + photosMade], "描画終了処理中");
}

// After the third photo, and after the last one, while the batch would be completed.
INSTANTIATE_TEST_SUITE_P(AfterPhoto, StopDuringBuildTest, ::testing::Values(3, 6));

TEST_F(BatchTest, BatchesThePoolCannotHoldAreNotPrepared) {
    const struct {
        const char* what;
        void (*change)(BatchTest&);
    } cases[] = {
        {"texture width 0", [](BatchTest& t) { t.settings.BMPWIDTH = 0; }},
        {"texture height beyond 16384", [](BatchTest& t) { t.settings.BMPHEIGHT = 16385; }},
        {"L below 6", [](BatchTest& t) { t.settings.L = 4; }},
        {"odd L", [](BatchTest& t) { t.settings.L = 7; }},
        {"L beyond 64", [](BatchTest& t) { t.settings.L = 66; }},
        {"fewer slots than L", [](BatchTest& t) { t.pool.textureSlots.resize(5); }},
        {"batch beyond the catalogue", [](BatchTest& t) { t.catalogue.batchOffset = 1; }},
        {"mesh too large", [](BatchTest& t) { t.settings.yoko = t.settings.tate = 1 << 20; }},
    };
    addPhotos(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pool.textureSlots.clear();
        pool.textureSlots.resize(6);
        c.change(*this);
        EXPECT_EQ(build(), BuildResult::NotPrepared);
        expectNoMeshes();
        releaseTextures(pool);
        settings.L = 6;
        settings.BMPWIDTH = settings.BMPHEIGHT = side;
        catalogue.batchOffset = 0;
        settings.yoko = 3;
        settings.tate = 2;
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

TEST_F(BatchTest, ReleaseDeletesTheNamesItGeneratedOnce) {
    TexturePool other;
    ASSERT_TRUE(prepareTextureNames(other, 6, side, side));
    other.texturesAllocated = true;
    const uint32_t first = other.textureNames[0];
    ASSERT_NE(first, 0u);
    releaseTexturePool(other);
    EXPECT_EQ(other.pixelBuffer, nullptr);
    EXPECT_EQ(other.nameCount, 0);
    EXPECT_EQ(other.textureNames[0], 0u);
    releaseTexturePool(other); // a second release finds nothing to do
    EXPECT_FALSE(other.texturesAllocated);
}

} // namespace
} // namespace batchtest
