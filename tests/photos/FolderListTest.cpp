// listFolder: wildcard search of a folder, letter case ignored, entries of every kind.
#include "photos/FolderList.h"

#include "PhotoFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

using phototest::sorted;

namespace {

class FolderListTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }
    void touch(const std::string& name) { phototest::writeBytes(folder.file(name), "x"); }
    phototest::TempFolder folder;
};

TEST_F(FolderListTest, MatchesTheExtensionInAnyLetterCase) {
    for (const char* name : {"a.bmp", "B.BMP", "c.Bmp", "d.dat", "e.bmpx", "bmp", "f.bm"})
        touch(name);
    std::vector<std::string> list;
    EXPECT_TRUE(listFolder(folder.path, "*.bmp", list));
    EXPECT_EQ(sorted(list), (std::vector<std::string>{"B.BMP", "a.bmp", "c.Bmp"}));
}

TEST_F(FolderListTest, TakesSubFoldersAndHiddenEntriesLikeFiles) {
    std::filesystem::create_directory(folder.file("x.dat"));
    touch(".hidden.dat");
    touch("y.dat");
    std::vector<std::string> list;
    EXPECT_TRUE(listFolder(folder.path, "*.dat", list));
    EXPECT_EQ(sorted(list), (std::vector<std::string>{".hidden.dat", "x.dat", "y.dat"}));
}

TEST_F(FolderListTest, AppendsWithoutClearingTheList) {
    touch("a.dat");
    std::vector<std::string> list{"kept"};
    EXPECT_TRUE(listFolder(folder.path, "*.dat", list));
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a.dat"}));
}

TEST_F(FolderListTest, FalseWhenNothingMatchesOrTheFolderIsMissing) {
    touch("a.bmp");
    std::vector<std::string> list{"kept"};
    EXPECT_FALSE(listFolder(folder.path, "*.dat", list));
    EXPECT_FALSE(listFolder(folder.file("missing"), "*.dat", list));
    EXPECT_FALSE(listFolder(folder.file("a.bmp"), "*.dat", list)); // a file, not a folder
    EXPECT_EQ(list, (std::vector<std::string>{"kept"}));
}

} // namespace
