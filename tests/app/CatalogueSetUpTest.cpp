// The display window's catalogue set-up on the show's data: the texture slots it sizes, and
// the end of the start-up when it fails, with the too-few-photos record in the settings
// file.
#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/ProgramState.h"
#include "platform/FakePlatform.h"
#include "settings/CIniFile.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kSettings = "[DATA]\r\nNORVI=1\r\nERRORMSG=\r\n";

class CatalogueSetUpTest : public testing::Test {
protected:
    void SetUp() override {
        platform.fake.exePath = program / "norvi";
        testsupport::writeBytes(program / "Settei.ini", kSettings);
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        core.settings.photoFolderPath = program / "photo";
        core.settings.L = 6;
        std::filesystem::create_directory(core.settings.photoFolderPath);
    }
    void addPhotos(int count) {
        for (int i = 0; i < count; ++i)
            testsupport::writeBytes(
                core.settings.photoFolderPath + "/" + std::to_string(i) + ".dat", "photo");
    }

    testsupport::TempFolder program;
    platform::ScopedFakePlatform platform;
    CAllocTex core;
};

TEST_F(CatalogueSetUpTest, SizesEmptySlotsToTheBatch) {
    addPhotos(12);
    core.pool.textureSlots.resize(2);
    core.pool.textureSlots[0].slot = 4;
    core.pool.textureSlots[0].width = 256;
    core.pool.textureSlots[1].mesh = std::make_unique<Point3[]>(4);
    ASSERT_TRUE(setUpCatalogue(core));
    EXPECT_EQ(core.catalogue.usablePhotoCount, 12);
    ASSERT_EQ(core.pool.textureSlots.size(), 6u);
    for (const CTexture& slot : core.pool.textureSlots) {
        EXPECT_EQ(slot.slot, 0);
        EXPECT_EQ(slot.width, 0);
        EXPECT_EQ(slot.mesh, nullptr);
    }
    EXPECT_EQ(testsupport::readBytes(program / "Settei.ini"), kSettings);
}

TEST_F(CatalogueSetUpTest, TheStartUpEndsWithItsCauseAndRecordsOnlyTooFewPhotos) {
    testsupport::ShownMessages shown;
    const std::string folder = core.settings.photoFolderPath;
    struct Case {
        int photos;
        PhotoShortage cause;
        std::string message;
        std::string record;
    };
    const Case cases[] = {
        {0, PhotoShortage::NoPictures,
         "初期化を失敗しました。\n写真のフォルダ「" + folder +
             "」に写真が見つかりません。探す写真: .dat と JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF, "
             "BMP。",
         ""},
        {5, PhotoShortage::TooFew,
         "初期化を失敗しました。\n写真のフォルダ「" + folder +
             "」で表示できる写真は5枚です。1回の表示に6枚必要です。",
         "画像ファイルが足りない"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photos);
        addPhotos(c.photos);
        shown.texts.clear();
        ProgramState state;
        ShortageReport why;
        EXPECT_FALSE(setUpCatalogue(core, &why));
        EXPECT_EQ(why.cause, c.cause);
        EXPECT_EQ(testsupport::readBytes(program / "Settei.ini"), kSettings)
            << "the catalogue step itself writes nothing";
        endStartUp(state, why, core.settings.L, "import.log");
        EXPECT_EQ(shown.texts, std::vector<std::string>{c.message});
        EXPECT_EQ(settingsFile.readString("ERRORMSG"), c.record);
        EXPECT_EQ(settingsFile.readInt("NORVI"), 1);
        EXPECT_TRUE(state.quitRequested());
    }
}

} // namespace
