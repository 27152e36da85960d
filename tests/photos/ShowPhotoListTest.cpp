// What the catalogue takes from the program's photo folder: its ".dat" photos and, for each
// picture whose photo is whole in the cache, that photo, in the folder's order.
#include "photos/Catalogue.h"
#include "photos/DerivedCache.h"
#include "photos/ImportedPhotoFile.h"
#include "photos/LibraryPlan.h"
#include "photos/ShowPhotoList.h"

#include "PhotoFolders.h"
#include "platform/Files.h"

#include <QImage>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using phototest::sorted;
using phototest::writeBytes;

constexpr int kSide = 16;

class ShowPhotoListTest : public testing::Test {
protected:
    void SetUp() override {
        settings.photoFolderPath = folder.path;
        settings.BMPWIDTH = kSide;
        settings.BMPHEIGHT = kSide;
        settings.ANG = 1;
        settings.L = 2;
        catalogue.cacheFolder = cache.path;
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::red);
        marked = importedPhotoBytes(image, true);
    }
    std::string entryFor(const std::string& name) const {
        const std::string original = folder / name;
        return cacheEntryPath(cache.path, original, *fileStamp(original), form);
    }
    void pictureWithEntry(const std::string& name) {
        writeBytes(folder / name, "picture " + name);
        ASSERT_TRUE(storeCacheEntry(entryFor(name), marked));
    }

    phototest::TempFolder folder;
    phototest::TempFolder cache;
    AppSettings settings;
    PhotoCatalogue catalogue;
    const DerivedForm form{kSide, kSide, true};
    std::string marked;
};

TEST_F(ShowPhotoListTest, DatPhotosAndReadyPicturesInTheFoldersOrder) {
    writeBytes(folder / "a.dat", "photo");
    pictureWithEntry("b.jpg");
    writeBytes(folder / "c.png", "not imported yet");
    // An earlier version's photo beside its picture is no photo of its own.
    pictureWithEntry("d.jpg");
    writeBytes(folder / "d.jpg.norvi.dat", marked);
    // The user's ".dat" under the derived name stands for its picture.
    pictureWithEntry("e.jpg");
    writeBytes(folder / "e.jpg.norvi.dat", "user's photo");
    // A damaged entry is not shown.
    pictureWithEntry("f.jpg");
    writeBytes(entryFor("f.jpg"), marked.substr(0, marked.size() - 3));
    writeBytes(folder / "note.txt", "text");

    std::vector<std::string> expected;
    const auto names = platform::listDirectory(folder.path);
    ASSERT_TRUE(names);
    for (const std::string& name : *names)
        if (name == "a.dat" || name == "e.jpg.norvi.dat")
            expected.push_back(name);
        else if (name == "b.jpg" || name == "d.jpg")
            expected.push_back(entryFor(name));

    std::vector<std::string> listed;
    ASSERT_TRUE(listShowPhotos(folder.path, cache.path, form, listed));
    EXPECT_EQ(listed, expected);

    settings.RANDOMDISP = 0;
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(catalogue.photoFiles, expected);
    settings.RANDOMDISP = 1;
    catalogue.photoFiles.clear();
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(sorted(catalogue.photoFiles), sorted(expected));

    // Another texture form finds no photo ready; without a cache only the ".dat" photos.
    listed.clear();
    ASSERT_TRUE(listShowPhotos(folder.path, cache.path, {kSide, kSide, false}, listed));
    EXPECT_EQ(sorted(listed), (std::vector<std::string>{"a.dat", "e.jpg.norvi.dat"}));
    listed.clear();
    ASSERT_TRUE(listShowPhotos(folder.path, "", form, listed));
    EXPECT_EQ(sorted(listed), (std::vector<std::string>{"a.dat", "e.jpg.norvi.dat"}));
}

TEST_F(ShowPhotoListTest, NothingToShowAndNoFolderAreTold) {
    writeBytes(folder / "c.png", "not imported yet");
    std::vector<std::string> listed;
    EXPECT_FALSE(listShowPhotos(folder.path, cache.path, form, listed));
    EXPECT_FALSE(listShowPhotos(folder / "gone", cache.path, form, listed));
    EXPECT_TRUE(listed.empty());
}

// A library is searched at every depth for pictures only, and shown in path order.
TEST_F(ShowPhotoListTest, ALibraryShowsItsReadyPicturesInPathOrder) {
    for (const char* sub : {"2023/07 Kyoto", ".hidden", "@eaDir"})
        std::filesystem::create_directories(std::filesystem::path(folder.path) / sub);
    for (const char* name : {"b.jpg", "2023/a.jpg", "2023/07 Kyoto/c.png", ".hidden/d.jpg",
                             "@eaDir/e.jpg", "2023/07 Kyoto/f.jpg"})
        pictureWithEntry(name);
    writeBytes(folder / "2023/g.png", "not imported yet");
    writeBytes(folder / "x.dat", marked.substr(0, 54) + std::string(marked.size() - 54, '\0'));
    writeBytes(folder / "2023/07 Kyoto/f.jpg.norvi.dat", marked); // an earlier version's
    settings.photoLibrary = true;

    const std::vector<std::string> expected{entryFor("2023/07 Kyoto/c.png"),
                                            entryFor("2023/07 Kyoto/f.jpg"), entryFor("2023/a.jpg"),
                                            entryFor("b.jpg")};
    // The search runs in the background; the catalogue takes what it found ready.
    planLibraryImports(scanLibrary({folder.path}), {kSide, kSide, true, false, cache.path},
                       INT64_MAX, 0, {"", SIZE_MAX, &catalogue.libraryPhotos});
    ASSERT_FALSE(catalogue.libraryPhotos.empty());
    settings.RANDOMDISP = 0;
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(catalogue.photoFiles, expected);
    catalogue.photoFiles.clear();
    settings.RANDOMDISP = 1;
    ASSERT_EQ(setUpCatalogue(catalogue, settings), CatalogueResult::Ready);
    EXPECT_EQ(sorted(catalogue.photoFiles), sorted(expected));

    // What the import has to do there: the picture not imported yet, and the earlier
    // version's photo to remove; nothing else.
    const ImportTarget target{kSide, kSide, true, false, cache.path};
    std::vector<std::string> ready;
    const ImportPlan plan = planLibraryImports(scanLibrary({folder.path}), target, INT64_MAX, 0,
                                               {"", SIZE_MAX, &ready});
    EXPECT_EQ(plan.toImport, std::vector<std::string>{folder / "2023/g.png"});
    EXPECT_EQ(plan.leftovers, std::vector<std::string>{folder / "2023/07 Kyoto/f.jpg.norvi.dat"});
    EXPECT_EQ(ready, expected);
    // The entries wanted are those of the searched pictures: the hidden folders' go.
    std::vector<std::string> expectedNames;
    for (const std::string& entry : expected)
        expectedNames.push_back(platform::fileNamePart(entry));
    EXPECT_EQ(sorted(plan.wantedEntries), sorted(expectedNames));
    EXPECT_TRUE(plan.folderRead);
}

} // namespace
