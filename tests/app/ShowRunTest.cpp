// A show's run on a headless context: the first batch handed to the tracks, frames drawn,
// the change to the next batch, a stop while a batch is built, photos that fail (reported
// once per run while the show goes on), a next batch that fails, and the release of the
// process-wide object at the end.
#include "app/CAllocTex.h"
#include "app/ProgramState.h"
#include "app/ShowRun.h"
#include "platform/FakePlatform.h"
#include "platform/MessageBox.h"
#include "tests/support/RecordedLines.h"
#include "render/CGL.h"
#include "render/FrameRate.h"
#include "render/InfoLog.h"
#include "render/Pacing.h"
#include "tests/photos/BmpBytes.h"
#include "tests/support/TempFolder.h"

#include "HeadlessGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Drives a ShowRun step by step against a fake clock and a folder of small one-colour bitmaps. The
// fixture fills the settings, writes the photos, reads them into the catalogue and collects
// notices and progress lines; the show tests then call startBatch() and step(). Setting
// core.scene.batchDone by hand makes the following step() build the next batch. The pump callback
// is the way in during a build: a test hooks onPump to ask for a stop between photos.
constexpr int side = 16;
// Two full batches of six: photos 0 to 5 are built first, 6 to 11 next. The tests that break
// photos count on this split.
constexpr int photoCount = 12;

// 10 + n keeps two digits for the numbers used here, so text order is number order: photo 0 is
// 10.dat, photo 2 is 12.dat, photo 12 is 22.dat.
std::string photoName(int n) {
    return std::to_string(10 + n) + ".dat"; // listed in any order; sorted below
}

class ShowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        platform.fake.now = 7000;
        program.startUpDone(7000);
        ASSERT_TRUE(program.beginShow(7000));
        AppSettings& s = core.settings;
        s.L = 6;
        s.N = 1;
        s.BMPWIDTH = s.BMPHEIGHT = side;
        s.yoko = s.tate = 2;
        s.LOOPMS = 1000;
        s.w = 0.5f;
        s.v = 0.1f;
        s.DZ = -2;
        s.photoFolderPath = folder.path;
        for (int n = 0; n < photoCount; ++n)
            testsupport::writeBytes(folder / photoName(n),
                                    bmptest::bmp24(side, side, bmptest::solid({40, 80, 120})));
        ASSERT_TRUE(setUpCatalogue(core));
        std::sort(core.catalogue.photoFiles.begin(), core.catalogue.photoFiles.end());
        messages::setPresenter({[this](const std::string& text) { notices.push_back(text); }, {}});
    }
    void TearDown() override {
        messages::setPresenter({});
        releaseTexturePool(core.pool);
    }

    // Makes catalogue photo n unreadable.
    void breakPhoto(int n) { std::filesystem::remove(folder / photoName(n)); }
    // Adds photo n to the folder and the end of the catalogue.
    void addPhoto(int n) {
        testsupport::writeBytes(folder / photoName(n),
                                bmptest::bmp24(side, side, bmptest::solid({40, 80, 120})));
        core.catalogue.photoFiles.push_back(photoName(n));
        core.catalogue.usablePhotoCount =
            6 * static_cast<int32_t>(core.catalogue.photoFiles.size() / 6);
    }
    // The show ends and the next one begins, as the show control does it.
    void nextShow() {
        program.requestStop(ShowEnd::Stopped);
        releaseTextures(core.pool);
        program.endShow(platform.fake.now, ShowEnd::Stopped);
        ASSERT_TRUE(program.beginShow(platform.fake.now));
    }
    // Moves the first batch on to the tracks and lets the scene finish it.
    void drawFirstBatch() {
        ASSERT_EQ(run.startBatch(), BuildResult::Built);
        core.scene.batchDone = true;
    }

    HeadlessGL gl{32, 32};
    platform::ScopedFakePlatform platform;
    testsupport::TempFolder folder;
    testsupport::RecordedLines progress;
    CAllocTex core;
    ProgramState program;
    CGL showContext; // the headless context is current; the show's own is never made
    PacingState pacing;
    FrameRate rate;
    std::vector<std::string> notices;
    int pumps = 0;
    std::function<void()> onPump;
    ShowRun run{core, program, showContext, pacing, rate, [this] {
                    ++pumps;
                    if (onPump)
                        onPump();
                }};
};

TEST_F(ShowRunTest, TheFirstBatchGoesToTheTracksAndEveryStepDrawsAFrame) {
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(pumps, 6); // after every photo, so that a stop can come in
    std::vector<CTexture>& batch = core.pool.textureSlots;
    EXPECT_EQ(core.scene.P.curStrip, &batch[2]);
    EXPECT_EQ(core.scene.Q.nextStrip, &batch[5]);
    EXPECT_EQ(core.scene.P.startTime, 7000u);

    platform.fake.now = 7250;
    EXPECT_TRUE(run.step());
    EXPECT_EQ(core.scene.P.frameTime, 7250u);
    EXPECT_EQ(core.scene.Q.frameTime, 7250u);
    EXPECT_EQ(pacing.frameTick, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    program.requestStop(ShowEnd::Stopped);
    EXPECT_FALSE(run.step());
    EXPECT_EQ(pacing.frameTick, 1) << "a stopped show draws no frame";
    EXPECT_FALSE(run.failure());
}

TEST_F(ShowRunTest, EveryTwentyFirstFrameWritesTheMeasuredRateOnThePanel) {
    resetInfoPanel();
    infoLog.attach(nullptr, 9, 1, 8);
    markInfoPanelReady();
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    pacing.lastMeasure = platform.fake.now;
    // A frame every 33 ms: ten of them measure 10000 / 330 frames per second.
    auto frame = [this] {
        platform.fake.now += 33;
        return run.step();
    };
    for (int n = 1; n <= 20; ++n)
        ASSERT_TRUE(frame());
    EXPECT_EQ(infoLog.lines()[0], QString()) << "due on the 21st frame, not before";
    ASSERT_TRUE(frame());
    EXPECT_EQ(infoLog.lines()[0], QStringLiteral("fps = 30.3"));
    // infoLog outlives the test, so the panel is reset for the tests that follow.
    resetInfoPanel();
}

TEST_F(ShowRunTest, ADoneBatchMakesWayForTheNextOneInThePreparingState) {
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    program.firstBatchOnTracks();
    progress.lines.clear();
    core.scene.batchDone = true;
    platform.fake.now = 9000;

    EXPECT_TRUE(run.step());

    EXPECT_EQ(core.catalogue.batchOffset, 6);
    EXPECT_FALSE(core.scene.batchDone);
    EXPECT_EQ(core.scene.P.startTime, 9000u);
    EXPECT_EQ(core.scene.stepCount, 4);
    // The rest of the show runs as Preparing, its running time counted from the start.
    EXPECT_EQ(program.state(), DisplayStateValue::Preparing);
    EXPECT_EQ(program.showStartTime(), 7000u);
    const std::vector<std::string> expected = {"描画終了処理中", "描画停止", "テクスチャ作成開始",
                                               "1枚目…",         "2枚目…",   "3枚目…",
                                               "4枚目…",         "5枚目…",   "6枚目…",
                                               "描画開始"};
    EXPECT_EQ(progress.lines, expected);
}

TEST_F(ShowRunTest, AStopWhileTheNextBatchIsBuiltEndsTheShowWithoutAFailure) {
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    core.scene.batchDone = true;
    pumps = 0;
    // Only the request, as a stop from inside the event pump makes it.
    onPump = [this] {
        if (pumps == 3)
            program.requestStop(ShowEnd::Stopped);
    };
    EXPECT_FALSE(run.step());
    EXPECT_EQ(pumps, 3) << "no photo is built after the stop";
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.failure());
    EXPECT_EQ(program.stopReason(), ShowEnd::Stopped);
    EXPECT_FALSE(run.step()) << "no frame after the stop";
}

const std::string textureFailed = "テクスチャの作成を失敗しました。";

TEST_F(ShowRunTest, ABadPhotoInTheFirstBatchIsToldOnceAndTheShowDraws) {
    addPhoto(12);
    breakPhoto(2);
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(notices, std::vector<std::string>{textureFailed});
    EXPECT_EQ(std::ranges::count(progress.lines, "「12.dat」を読めません"), 1);
    EXPECT_EQ(core.catalogue.setAside, std::set<std::string>{photoName(2)});
    EXPECT_EQ(core.catalogue.photoFiles[2], photoName(3));
    EXPECT_TRUE(run.step());

    // The next show builds the same batch: nothing more to report.
    nextShow();
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ShowRunTest, BadPhotosInTheNextBatchAreToldOnceAndTheShowGoesOn) {
    addPhoto(12);
    drawFirstBatch();
    breakPhoto(7);
    breakPhoto(9);
    EXPECT_TRUE(run.step());
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(run.failure());
    EXPECT_EQ(notices, std::vector<std::string>{textureFailed}) << "one notice for the build";
    EXPECT_EQ(core.catalogue.setAside, (std::set<std::string>{photoName(7), photoName(9)}));
    // Two of 13 photos drop out, and 11 / 6 rounds down to one batch; the offset returns to 0
    // instead of going on to 6.
    EXPECT_EQ(core.catalogue.batchOffset, 0) << "eleven photos make one batch";
    EXPECT_EQ(progress.lines.back(), "描画開始");
    EXPECT_TRUE(run.step());
}

// A library's photo whose picture went away (its cache entry was dropped) is left out
// silently; one that exists but cannot be read is reported, as in any folder.
TEST_F(ShowRunTest, ALibraryPhotoThatIsGoneIsLeftOutWithoutANotice) {
    core.settings.photoLibrary = true;
    for (std::string& name : core.catalogue.photoFiles)
        name = folder / name;
    breakPhoto(2);
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(core.catalogue.setAside, std::set<std::string>{folder / photoName(2)});

    nextShow();
    testsupport::writeBytes(folder / photoName(4), "damaged");
    ASSERT_EQ(run.startBatch(), BuildResult::Built);
    EXPECT_EQ(notices, std::vector<std::string>{textureFailed});
}

TEST_F(ShowRunTest, TooFewGoodPhotosEndTheShow) {
    drawFirstBatch();
    // Losing 6 to 11 leaves photos 0 to 5, just enough for a batch; with photo 0 gone too, five
    // remain. The first batch is already built, so it does not miss the file.
    for (int n : {0, 6, 7, 8, 9, 10, 11})
        breakPhoto(n);
    EXPECT_FALSE(run.step());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.failure(), BuildResult::TooFewPhotos);
    EXPECT_EQ(notices, std::vector<std::string>{textureFailed});
    EXPECT_EQ(core.catalogue.setAside.size(), 7u);
}

TEST_F(ShowRunTest, AStopAfterABadPhotoIsHonouredAndThePhotoStaysAside) {
    drawFirstBatch();
    breakPhoto(7);
    pumps = 0;
    onPump = [this] {
        if (pumps == 2)
            program.requestStop(ShowEnd::Stopped);
    };
    EXPECT_FALSE(run.step());
    EXPECT_EQ(pumps, 2) << "no photo after the stop";
    EXPECT_FALSE(run.failure());
    EXPECT_EQ(core.catalogue.setAside, std::set<std::string>{photoName(7)});
    EXPECT_EQ(notices, std::vector<std::string>{textureFailed});
}

TEST_F(ShowRunTest, ANextBatchThatCannotBePreparedEndsTheShowAndSaysWhy) {
    drawFirstBatch();
    core.settings.yoko = core.settings.tate = 1 << 20; // meshes beyond any allocation
    EXPECT_FALSE(run.step());
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.failure(), BuildResult::NotPrepared);
    // No photo is at fault here, so none is set aside and the photo notice is not shown; the
    // reason is left in failure().
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(core.catalogue.setAside.empty());
}

TEST_F(ShowRunTest, TheProcessWideObjectReleasesTexturesLeftAtItsEnd) {
    uint32_t name = 0;
    {
        CAllocTex other;
        ASSERT_TRUE(prepareTextureNames(other.pool, 6, side, side));
        name = other.pool.textureNames[0];
        std::vector<uint8_t> texels(side * side * 4, 255);
        // glIsTexture knows a generated name only once it has been bound, so the upload has to
        // come before the check below.
        uploadTexture(name, side, side, texels.data());
        other.pool.texturesAllocated = true;
        ASSERT_TRUE(glIsTexture(name));
    }
    // The inner scope has ended and destroyed the object while the fixture's context still exists,
    // so the name can be asked about.
    EXPECT_FALSE(glIsTexture(name));
}

} // namespace
