// The photo catalogue: listing, optional shuffle, the too-few-photos record, the texture
// slots and the batch window.
#include "photos/Catalogue.h"

#include "PhotoFolders.h"
#include "platform/FakePlatform.h"
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using phototest::readBytes;
using phototest::sorted;
using phototest::writeBytes;

namespace {

const std::string kSettings = "[DATA]\r\nNORVI=1\r\nERRORMSG=\r\n";

class CatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(program.path.empty());
        platform.fake.exePath = program.file("norvi");
        writeBytes(program.file("Settei.ini"), kSettings);
        ASSERT_TRUE(settingsFile.open("Settei.ini"));
        tex.photoFolderPath = program.file("photo");
        tex.L = 6;
        std::filesystem::create_directory(tex.photoFolderPath);
    }
    // Photos named 00.dat, 01.dat, ... and a few files that are not photos.
    void addPhotos(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".dat";
            writeBytes(tex.photoFolderPath + "/" + name, "photo");
        }
        writeBytes(tex.photoFolderPath + "/readme.txt", "text");
        writeBytes(tex.photoFolderPath + "/_.bmp", "temp");
    }
    std::vector<std::string> directoryOrder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tex.photoFolderPath)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".dat"))
                names.push_back(name);
        }
        return names;
    }
    std::string settingsBytes() const { return readBytes(program.file("Settei.ini")); }

    phototest::TempFolder program;
    platform::ScopedFakePlatform platform;
    CAllocTex tex;
};

TEST_F(CatalogueTest, UsesWholeBatchesAndWrapsTheWindow) {
    struct Case {
        int found;
        int32_t L;
        int32_t usable;
        std::vector<int32_t> offsets; // after set-up, then after each advance
    };
    const Case cases[] = {
        {13, 6, 12, {0, 6, 0, 6}}, // the 13th photo is never shown
        {6, 6, 6, {0, 0, 0}},         {12, 6, 12, {0, 6, 0}},   {7, 6, 6, {0, 0}},
        {31, 10, 30, {0, 10, 20, 0}}, {64, 30, 60, {0, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("found " + std::to_string(c.found) + " L " + std::to_string(c.L));
        std::filesystem::remove_all(tex.photoFolderPath);
        std::filesystem::create_directory(tex.photoFolderPath);
        addPhotos(c.found);
        tex.photoFiles.clear();
        tex.L = c.L;
        tex.batchOffset = 5; // left over from nothing: set-up starts at the first batch

        ASSERT_TRUE(setUpCatalogue(tex));
        EXPECT_EQ(tex.photoFiles.size(), static_cast<size_t>(c.found));
        EXPECT_EQ(tex.usablePhotoCount, c.usable);
        EXPECT_EQ(tex.textureSlots.size(), static_cast<size_t>(c.L));
        std::vector<int32_t> offsets{tex.batchOffset};
        for (size_t i = 1; i < c.offsets.size(); ++i) {
            advanceBatch(tex);
            offsets.push_back(tex.batchOffset);
        }
        EXPECT_EQ(offsets, c.offsets);
    }
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, TooFewPhotosAreRecordedInTheSettingsFile) {
    addPhotos(5);
    EXPECT_FALSE(setUpCatalogue(tex));
    EXPECT_EQ(settingsFile.readString("ERRORMSG"), "画像ファイルが足りない");
    EXPECT_EQ(settingsFile.readInt("NORVI"), 1);
}

TEST_F(CatalogueTest, NoPhotoFolderOrNoPhotoFailsWithoutARecord) {
    EXPECT_FALSE(setUpCatalogue(tex)); // folder without photos
    writeBytes(tex.photoFolderPath + "/a.bmp", "not a photo of the catalogue");
    EXPECT_FALSE(setUpCatalogue(tex));
    tex.photoFolderPath = program.file("missing");
    EXPECT_FALSE(setUpCatalogue(tex));
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, BatchSizesTheShowCannotUseFailWithoutARecord) {
    addPhotos(70);
    for (int32_t L : {0, -1, -9999, 65}) {
        SCOPED_TRACE(L);
        tex.L = L;
        EXPECT_FALSE(setUpCatalogue(tex));
    }
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, ASubFolderCountsAsAPhoto) {
    addPhotos(5);
    std::filesystem::create_directory(tex.photoFolderPath + "/x.dat");
    ASSERT_TRUE(setUpCatalogue(tex));
    EXPECT_EQ(tex.usablePhotoCount, 6);
    EXPECT_NE(std::find(tex.photoFiles.begin(), tex.photoFiles.end(), "x.dat"),
              tex.photoFiles.end());
}

TEST_F(CatalogueTest, OnlyRandomDisp1Shuffles) {
    addPhotos(40);
    const std::vector<std::string> listed = directoryOrder();
    for (int32_t randomDisp : {0, 2, -9999}) {
        SCOPED_TRACE(randomDisp);
        tex.RANDOMDISP = randomDisp;
        tex.photoFiles.clear();
        ASSERT_TRUE(setUpCatalogue(tex));
        EXPECT_EQ(tex.photoFiles, listed);
    }
    tex.RANDOMDISP = 1;
    tex.photoFiles.clear();
    ASSERT_TRUE(setUpCatalogue(tex));
    EXPECT_EQ(sorted(tex.photoFiles), sorted(listed));
    // 40 photos keep the listed order by chance once in 40! shuffles.
    EXPECT_NE(tex.photoFiles, listed);
}

TEST_F(CatalogueTest, SlotsStartEmpty) {
    addPhotos(6);
    tex.textureSlots.resize(2);
    tex.textureSlots[0].slot = 4;
    tex.textureSlots[0].width = 256;
    tex.textureSlots[1].mesh = std::make_unique<Point3[]>(4);
    ASSERT_TRUE(setUpCatalogue(tex));
    ASSERT_EQ(tex.textureSlots.size(), 6u);
    for (const CTexture& slot : tex.textureSlots) {
        EXPECT_EQ(slot.slot, 0);
        EXPECT_EQ(slot.width, 0);
        EXPECT_EQ(slot.mesh, nullptr);
    }
}

TEST_F(CatalogueTest, AdvanceWithoutACatalogueStaysAtTheStart) {
    tex.batchOffset = 3;
    advanceBatch(tex);
    EXPECT_EQ(tex.batchOffset, 0);
}

TEST_F(CatalogueTest, TheProcessWideFormsWorkOnTheOneObject) {
    addPhotos(12);
    allocTex.photoFolderPath = tex.photoFolderPath;
    allocTex.L = 6;
    ASSERT_TRUE(setUpCatalogue());
    advanceBatch();
    EXPECT_EQ(allocTex.usablePhotoCount, 12);
    EXPECT_EQ(allocTex.batchOffset, 6);
}

TEST(ShuffleFilesTest, KeepsEveryEntryIncludingDuplicates) {
    std::vector<std::string> list{"a", "b", "b", "c", "d", "e", "e", "e"};
    const std::vector<std::string> before = list;
    shuffleFiles(list);
    EXPECT_EQ(sorted(list), sorted(before));

    std::vector<std::string> empty;
    shuffleFiles(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
