// The display window's catalogue step on the process-wide object: the texture slots it
// sizes, and the too-few-photos record in the settings file.
#include "app/CAllocTex.h"
#include "platform/FakePlatform.h"
#include "settings/CIniFile.h"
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

TEST_F(CatalogueSetUpTest, OnlyTooFewPhotosAreRecordedInTheSettingsFile) {
    EXPECT_FALSE(setUpCatalogue(core)); // no photo at all
    EXPECT_EQ(testsupport::readBytes(program / "Settei.ini"), kSettings);

    addPhotos(5);
    EXPECT_FALSE(setUpCatalogue(core));
    EXPECT_EQ(settingsFile.readString("ERRORMSG"), "画像ファイルが足りない");
    EXPECT_EQ(settingsFile.readInt("NORVI"), 1);
}

} // namespace
