// The catalogue brought up to date between shows: photos join and leave, the rest keep
// their places, photos set aside stay out.
#include "photos/CatalogueRefresh.h"

#include "PhotoFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using phototest::sorted;
using phototest::writeBytes;

namespace {

// Runs refreshCatalogue against real files in a temporary folder. A test writes the files, fills
// photoFiles, usablePhotoCount and batchOffset by hand as a running show would have left them,
// then changes the folder or setAside and refreshes. The returned result and those same three
// fields are what is checked. SetUp fixes the batch size L at 6 and turns shuffling off, so the
// expected counts below are multiples of 6.
class CatalogueRefreshTest : public testing::Test {
protected:
    void SetUp() override {
        settings.photoFolderPath = folder.path;
        settings.L = 6;
        settings.RANDOMDISP = 0;
    }
    void add(std::initializer_list<const char*> names) {
        for (const char* name : names)
            writeBytes(folder / name, "photo");
    }
    void remove(const char* name) { std::filesystem::remove(folder / name); }

    phototest::TempFolder folder;
    AppSettings settings;
    PhotoCatalogue catalogue;
    std::set<std::string> setAside;
};

TEST_F(CatalogueRefreshTest, KeepsTheShowOrderDropsRemovedAndAppendsNewPhotos) {
    add({"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat", "g.dat"});
    catalogue.photoFiles = {"g.dat", "c.dat", "a.dat", "f.dat", "b.dat", "e.dat", "d.dat"};
    catalogue.usablePhotoCount = 6;
    catalogue.batchOffset = 0;
    remove("c.dat");
    // Seven photos less one plus two make eight; note.txt is no photo. Eight hold one whole batch
    // of 6, so the usable count stays 6.
    add({"h.jpg.norvi.dat", "i.dat", "note.txt"});

    EXPECT_EQ(refreshCatalogue(catalogue, settings, setAside), CatalogueResult::Ready);
    const std::vector<std::string> kept(catalogue.photoFiles.begin(),
                                        catalogue.photoFiles.begin() + 6);
    EXPECT_EQ(kept,
              (std::vector<std::string>{"g.dat", "a.dat", "f.dat", "b.dat", "e.dat", "d.dat"}));
    // New photos come after the kept ones, but in no promised order, so this tail is sorted before
    // it is compared.
    EXPECT_EQ(sorted({catalogue.photoFiles.begin() + 6, catalogue.photoFiles.end()}),
              (std::vector<std::string>{"h.jpg.norvi.dat", "i.dat"}));
    EXPECT_EQ(catalogue.usablePhotoCount, 6);
}

TEST_F(CatalogueRefreshTest, SetAsidePhotosStayOutAndTheBatchWindowStaysInside) {
    add({"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat", "g.dat", "h.dat", "i.dat", "j.dat",
         "k.dat", "l.dat"});
    catalogue.photoFiles = {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat",
                            "g.dat", "h.dat", "i.dat", "j.dat", "k.dat", "l.dat"};
    catalogue.usablePhotoCount = 12;
    catalogue.batchOffset = 6;
    // b.dat is still in the folder and only this set keeps it out. Eleven photos remain, 11 / 6
    // gives one whole batch, and offset 6 would lie past its end.
    setAside = {"b.dat"};

    EXPECT_EQ(refreshCatalogue(catalogue, settings, setAside), CatalogueResult::Ready);
    EXPECT_EQ(catalogue.photoFiles.size(), 11u);
    EXPECT_EQ(std::count(catalogue.photoFiles.begin(), catalogue.photoFiles.end(), "b.dat"), 0);
    EXPECT_EQ(catalogue.usablePhotoCount, 6);
    EXPECT_EQ(catalogue.batchOffset, 0); // the second batch is no longer whole
}

TEST_F(CatalogueRefreshTest, SaysWhenTooFewOrNoneAreLeft) {
    add({"a.dat", "b.dat", "c.dat"});
    EXPECT_EQ(refreshCatalogue(catalogue, settings, setAside), CatalogueResult::TooFewPhotos);
    // The list is filled even when it is too short for a batch; only the usable count says that
    // nothing can be shown.
    EXPECT_EQ(catalogue.photoFiles.size(), 3u);
    EXPECT_EQ(catalogue.usablePhotoCount, 0);

    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        remove(name);
    EXPECT_EQ(refreshCatalogue(catalogue, settings, setAside), CatalogueResult::NoPhotos);
    EXPECT_TRUE(catalogue.photoFiles.empty());

    // A folder that does not exist gives the same result as an empty one.
    settings.photoFolderPath = folder / "gone";
    EXPECT_EQ(refreshCatalogue(catalogue, settings, setAside), CatalogueResult::NoPhotos);
}

} // namespace
