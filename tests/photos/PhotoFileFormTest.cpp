// invertFileBytes and scrambleFiles: the scrambled photo form is the plain file with the
// four bytes of the image width complemented.
#include "photos/PhotoFileForm.h"

#include "PhotoFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using phototest::photoBytes;
using phototest::readBytes;
using phototest::scrambled;
using phototest::writeBytes;

namespace {

class PhotoFileFormTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }
    bool invertWidth(const std::string& path) {
        unsigned char buffer[kWidthFieldSize];
        return invertFileBytes(path, kWidthFieldOffset, kWidthFieldSize, buffer);
    }
    phototest::TempFolder folder;
};

TEST_F(PhotoFileFormTest, ComplementsOnlyTheWidthFieldAndTwiceRestoresTheFile) {
    const std::string path = folder.file("a.bmp");
    const std::string plain = photoBytes(1);
    writeBytes(path, plain);

    ASSERT_TRUE(invertWidth(path));
    EXPECT_EQ(readBytes(path), scrambled(plain));
    ASSERT_TRUE(invertWidth(path));
    EXPECT_EQ(readBytes(path), plain);
}

TEST_F(PhotoFileFormTest, FileLengthDecides) {
    struct Case {
        size_t size;
        bool changed;
    };
    for (const Case& c :
         {Case{0, false}, Case{18, false}, Case{21, false}, Case{22, true}, Case{54, true}}) {
        SCOPED_TRACE(c.size);
        char name[24];
        std::snprintf(name, sizeof name, "f%zu.bmp", c.size);
        const std::string path = folder.file(name);
        const std::string plain = photoBytes(2, c.size);
        writeBytes(path, plain);
        EXPECT_EQ(invertWidth(path), c.changed);
        EXPECT_EQ(readBytes(path), c.changed ? scrambled(plain) : plain);
        EXPECT_EQ(readBytes(path).size(), c.size); // never grows
    }
}

TEST_F(PhotoFileFormTest, RefusesWhatIsNotAWritableFile) {
    EXPECT_FALSE(invertWidth(folder.file("missing.bmp")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing.bmp"))); // not created

    std::filesystem::create_directory(folder.file("dir.bmp"));
    EXPECT_FALSE(invertWidth(folder.file("dir.bmp")));

    // A link planted in a shared folder is not followed to the file it names, and a pipe
    // is not waited on.
    const std::string target = folder.file("elsewhere");
    writeBytes(target, photoBytes(4));
    std::filesystem::create_symlink(target, folder.file("link.bmp"));
    EXPECT_FALSE(invertWidth(folder.file("link.bmp")));
    EXPECT_EQ(readBytes(target), photoBytes(4));
    ASSERT_EQ(::mkfifo(folder.file("pipe.bmp").c_str(), 0644), 0);
    EXPECT_FALSE(invertWidth(folder.file("pipe.bmp")));
}

TEST_F(PhotoFileFormTest, RefusesABufferSmallerThanTheCount) {
    const std::string path = folder.file("a.bmp");
    writeBytes(path, photoBytes(3));
    unsigned char buffer[kWidthFieldSize - 1];
    EXPECT_FALSE(invertFileBytes(path, kWidthFieldOffset, kWidthFieldSize, buffer));
    EXPECT_EQ(readBytes(path), photoBytes(3));
}

TEST_F(PhotoFileFormTest, ScrambleStopsAtTheFirstFailure) {
    writeBytes(folder.file("1.bmp"), photoBytes(1));
    writeBytes(folder.file("2.bmp"), "short");
    writeBytes(folder.file("3.bmp"), photoBytes(3));

    size_t inverted = 99;
    EXPECT_FALSE(scrambleFiles(folder.path, {"1.bmp", "2.bmp", "3.bmp"}, kWidthFieldOffset,
                               kWidthFieldSize, &inverted));
    EXPECT_EQ(inverted, 1u);
    EXPECT_EQ(readBytes(folder.file("1.bmp")), scrambled(photoBytes(1)));
    EXPECT_EQ(readBytes(folder.file("3.bmp")), photoBytes(3)); // never reached

    EXPECT_TRUE(scrambleFiles(folder.path, {"1.bmp", "3.bmp"}, kWidthFieldOffset, kWidthFieldSize,
                              &inverted));
    EXPECT_EQ(inverted, 2u);
    EXPECT_EQ(readBytes(folder.file("1.bmp")), photoBytes(1));
    EXPECT_EQ(readBytes(folder.file("3.bmp")), scrambled(photoBytes(3)));
}

} // namespace
