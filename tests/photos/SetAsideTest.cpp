// Photos that fail to load cost only themselves: they leave the show order for the run, the
// batch is filled from the photos after them, and only too few good photos end the build.
#include "BatchFixture.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace batchtest {
namespace {

struct AsideCase {
    const char* what;
    int photos;
    int32_t offset;
    std::vector<int> bad;
    BuildResult result;
    std::vector<int> batch; // the photo numbers in slots 0 to 5 when built
    int32_t offsetAfter;
    int32_t usableAfter;
};

void PrintTo(const AsideCase& c, std::ostream* out) {
    *out << c.what;
}

class SetAsideBuildTest : public BatchTest, public ::testing::WithParamInterface<AsideCase> {};

TEST_P(SetAsideBuildTest, FillsTheBatchFromTheNextGoodPhoto) {
    const AsideCase& c = GetParam();
    addPhotos(c.photos);
    catalogue.batchOffset = c.offset;
    catalogue.usablePhotoCount = 6 * (c.photos / 6);
    std::set<std::string> badNames;
    for (int n : c.bad) {
        writePhoto(photoName(n), "");
        badNames.insert(photoName(n));
    }

    ASSERT_EQ(build(), c.result);

    EXPECT_EQ(catalogue.setAside, badNames);
    for (const std::string& name : badNames) {
        EXPECT_EQ(std::ranges::count(catalogue.photoFiles, name), 0) << name;
        EXPECT_EQ(std::ranges::count(progress.lines, "「" + name + "」を読めません"), 1) << name;
    }
    EXPECT_EQ(catalogue.photoFiles.size(), std::size_t(c.photos) - c.bad.size());
    EXPECT_EQ(catalogue.usablePhotoCount, c.usableAfter);
    if (c.result != BuildResult::Built) {
        expectNoMeshes();
        return;
    }
    EXPECT_EQ(catalogue.batchOffset, c.offsetAfter);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(colourAt(textureTexels(i), side - 1, 0), photoColour(c.batch[i])) << "slot " << i;
        EXPECT_EQ(catalogue.photoFiles[catalogue.batchOffset + i], photoName(c.batch[i]));
        EXPECT_NE(pool.textureSlots[i].mesh, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SetAsideBuildTest,
    ::testing::Values(
        AsideCase{"firstBatch", 12, 0, {1}, BuildResult::Built, {0, 2, 3, 4, 5, 6}, 0, 6},
        AsideCase{"lastSlot", 7, 0, {5}, BuildResult::Built, {0, 1, 2, 3, 4, 6}, 0, 6},
        AsideCase{"twoInARow", 8, 0, {2, 3}, BuildResult::Built, {0, 1, 4, 5, 6, 7}, 0, 6},
        AsideCase{"laterBatch", 13, 6, {8}, BuildResult::Built, {6, 7, 9, 10, 11, 12}, 6, 12},
        AsideCase{
            "twoInALaterBatch", 14, 6, {7, 9}, BuildResult::Built, {6, 8, 10, 11, 12, 13}, 6, 12},
        // Eleven photos make one batch: the window goes back to the first one.
        AsideCase{
            "laterBatchNoLongerFull", 12, 6, {8}, BuildResult::Built, {0, 1, 2, 3, 4, 5}, 0, 6},
        AsideCase{"tooFewLeft", 7, 0, {0, 3}, BuildResult::TooFewPhotos, {}, 0, 0},
        AsideCase{"tooFewAfterTheWindowWentBack",
                  12,
                  6,
                  {0, 7, 8, 9, 10, 11, 4},
                  BuildResult::TooFewPhotos,
                  {},
                  0,
                  0}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(BatchTest, APhotoSetAsideIsNamedOnlyOnceInTheRun) {
    addPhotos(7);
    writePhoto(photoName(2), "not a photo");
    ASSERT_EQ(build(), BuildResult::Built);
    releaseTextures(pool);
    // The next show builds the same batch, without it.
    ASSERT_EQ(build(), BuildResult::Built);
    releaseTextures(pool);
    // A listing of the folder that still holds it: set aside again, without a second report.
    catalogue.photoFiles.insert(catalogue.photoFiles.begin() + 2, photoName(2));
    ASSERT_EQ(build(), BuildResult::Built);

    EXPECT_EQ(std::ranges::count(progress.lines, "「p02.dat」を読めません"), 1);
    EXPECT_EQ(catalogue.photoFiles.size(), 6u);
    EXPECT_EQ(colourAt(textureTexels(2), side - 1, 0), photoColour(3));
}

TEST_F(BatchTest, AStopAfterAFailedPhotoIsHonouredAtOnce) {
    addPhotos(7);
    writePhoto(photoName(1), "");
    int asked = 0;
    EXPECT_EQ(build([&] { return ++asked < 2; }), BuildResult::Stopped);
    EXPECT_EQ(asked, 2); // after photo 0, and after the failed photo 1
    EXPECT_EQ(progress.lines.back(), "「p01.dat」を読めません");
    EXPECT_EQ(catalogue.setAside, std::set<std::string>{photoName(1)});
    expectNoMeshes();
}

TEST(SetPhotoAsideTest, CountsTheUsablePhotosAgainAndKeepsTheWindowInside) {
    const struct {
        const char* what;
        int photos;
        int32_t offset;
        std::size_t entry;
        int32_t usable;
        int32_t offsetAfter;
        bool enough;
    } cases[] = {
        {"in the only batch", 7, 0, 3, 6, 0, true},
        {"in a later batch that stays full", 19, 12, 13, 18, 12, true},
        {"in a later batch that is no longer full", 18, 12, 13, 12, 0, true},
        {"before the window", 13, 6, 2, 12, 6, true},
        {"the last of too few", 6, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoCatalogue catalogue;
        for (int n = 0; n < c.photos; ++n)
            catalogue.photoFiles.push_back(photoName(n));
        catalogue.batchOffset = c.offset;
        const std::string name = catalogue.photoFiles[c.entry];

        EXPECT_EQ(setPhotoAside(catalogue, c.entry, 6), c.enough);

        EXPECT_EQ(catalogue.setAside, std::set<std::string>{name});
        EXPECT_EQ(std::ranges::count(catalogue.photoFiles, name), 0);
        EXPECT_EQ(catalogue.photoFiles.size(), std::size_t(c.photos) - 1);
        EXPECT_EQ(catalogue.usablePhotoCount, c.usable);
        EXPECT_EQ(catalogue.batchOffset, c.offsetAfter);
    }
}

} // namespace
} // namespace batchtest
