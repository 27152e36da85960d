// The photo catalogue: listing, optional shuffle, its results and the batch window.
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
        settings.photoFolderPath = program.file("photo");
        settings.L = 6;
        std::filesystem::create_directory(settings.photoFolderPath);
    }
    // Photos named 00.dat, 01.dat, ... and a few files that are not photos.
    void addPhotos(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat";
            writeBytes(settings.photoFolderPath + "/" + name, "photo");
        }
        writeBytes(settings.photoFolderPath + "/readme.txt", "text");
        writeBytes(settings.photoFolderPath + "/_.bmp", "temp");
    }
    std::vector<std::string> directoryOrder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(settings.photoFolderPath)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".dat"))
                names.push_back(name);
        }
        return names;
    }
    std::string settingsBytes() const { return readBytes(program.file("Settei.ini")); }

    phototest::TempFolder program;
    platform::ScopedFakePlatform platform;
    AppSettings settings;
    PhotoCatalogue catalogue;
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
        std::filesystem::remove_all(settings.photoFolderPath);
        std::filesystem::create_directory(settings.photoFolderPath);
        addPhotos(c.found);
        catalogue.photoFiles.clear();
        settings.L = c.L;
        catalogue.batchOffset = 5; // left over from nothing: set-up starts at the first batch

        ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
        EXPECT_EQ(catalogue.photoFiles.size(), static_cast<size_t>(c.found));
        EXPECT_EQ(catalogue.usablePhotoCount, c.usable);
        std::vector<int32_t> offsets{catalogue.batchOffset};
        for (size_t i = 1; i < c.offsets.size(); ++i) {
            advanceBatch(catalogue, settings.L);
            offsets.push_back(catalogue.batchOffset);
        }
        EXPECT_EQ(offsets, c.offsets);
    }
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, TooFewPhotosAreTheirOwnResult) {
    addPhotos(5);
    EXPECT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::TooFewPhotos);
    // Recording it is the caller's business.
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, NoPhotoFolderOrNoPhotoFailsWithoutARecord) {
    EXPECT_EQ(setUpCatalogue(catalogue, settings),
              CatalogueResult::NoPhotos); // folder without photos
    writeBytes(settings.photoFolderPath + "/a.bmp", "not a photo of the catalogue");
    EXPECT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::NoPhotos);
    settings.photoFolderPath = program.file("missing");
    EXPECT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::NoPhotos);
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, BatchSizesTheShowCannotUseFailWithoutARecord) {
    addPhotos(70);
    for (int32_t L : {0, -1, -9999, 65}) {
        SCOPED_TRACE(L);
        settings.L = L;
        EXPECT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::NoPhotos);
    }
    EXPECT_EQ(settingsBytes(), kSettings);
}

TEST_F(CatalogueTest, ASubFolderCountsAsAPhoto) {
    addPhotos(5);
    std::filesystem::create_directory(settings.photoFolderPath + "/x.dat");
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(catalogue.usablePhotoCount, 6);
    EXPECT_NE(std::find(catalogue.photoFiles.begin(), catalogue.photoFiles.end(), "x.dat"),
              catalogue.photoFiles.end());
}

TEST_F(CatalogueTest, OnlyRandomDisp1Shuffles) {
    addPhotos(40);
    const std::vector<std::string> listed = directoryOrder();
    for (int32_t randomDisp : {0, 2, -9999}) {
        SCOPED_TRACE(randomDisp);
        settings.RANDOMDISP = randomDisp;
        catalogue.photoFiles.clear();
        ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
        EXPECT_EQ(catalogue.photoFiles, listed);
    }
    settings.RANDOMDISP = 1;
    catalogue.photoFiles.clear();
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(sorted(catalogue.photoFiles), sorted(listed));
    // 40 photos keep the listed order by chance once in 40! shuffles.
    EXPECT_NE(catalogue.photoFiles, listed);
}

TEST_F(CatalogueTest, AdvanceWithoutACatalogueStaysAtTheStart) {
    catalogue.batchOffset = 3;
    advanceBatch(catalogue, settings.L);
    EXPECT_EQ(catalogue.batchOffset, 0);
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
