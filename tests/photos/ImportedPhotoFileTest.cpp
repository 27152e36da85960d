// Imported photos written in the photo file form.
#include "photos/ImportedPhotoFile.h"

#include "ImportFixtures.h"
#include "tests/support/TempFolder.h"
#include "photos/PhotoFileForm.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace {

// The file's bytes with the width field complemented back: a plain BMP again.
QImage plainBmp(std::string bytes) {
    for (std::size_t i = 0; i < kWidthFieldSize; ++i)
        bytes[kWidthFieldOffset + i] = static_cast<char>(~bytes[kWidthFieldOffset + i]);
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()), "BMP");
}

class ImportedPhotoFileTest : public testing::TestWithParam<QSize> {};

TEST_P(ImportedPhotoFileTest, IsA24BitBmpWithTheWidthComplemented) {
    const QSize size = GetParam();
    const QImage photo = importtest::gradient(size.width(), size.height());
    const std::string bytes = importedPhotoBytes(photo);
    const std::size_t stride = (static_cast<std::size_t>(size.width()) * 3 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), 54 + stride * static_cast<std::size_t>(size.height()));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[28], 24);
    const QImage plain = plainBmp(bytes);
    ASSERT_EQ(plain.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            ASSERT_EQ(plain.pixel(x, y), photo.pixel(x, y)) << x << "," << y;
    // Left as it is, the width field does not read as this width.
    EXPECT_NE(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                               static_cast<int>(bytes.size()), "BMP")
                  .size(),
              size);
}

// Widths whose rows need 0, 1, 2 and 3 bytes of padding.
INSTANTIATE_TEST_SUITE_P(Sizes, ImportedPhotoFileTest,
                         testing::Values(QSize(4, 3), QSize(5, 2), QSize(6, 7), QSize(7, 1),
                                         QSize(256, 256)));

TEST(ImportedPhotoFileWriteTest, TransparencyComesOutOverBlack) {
    QImage photo(2, 1, QImage::Format_ARGB32);
    photo.setPixel(0, 0, qRgba(200, 100, 50, 0));
    photo.setPixel(1, 0, qRgba(200, 100, 50, 128));
    const QImage plain = plainBmp(importedPhotoBytes(photo));
    ASSERT_EQ(plain.size(), QSize(2, 1));
    EXPECT_EQ(plain.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_NEAR(qRed(plain.pixel(1, 0)), 100, 1);
    EXPECT_NEAR(qGreen(plain.pixel(1, 0)), 50, 1);
    EXPECT_NEAR(qBlue(plain.pixel(1, 0)), 25, 1);
}

TEST(ImportedPhotoFileWriteTest, WritesANewFileAndReplacesAnOldOne) {
    testsupport::TempFolder folder;
    const std::string target = folder.file("0001.dat");
    const QImage first = importtest::quadrants(8, 8);
    ASSERT_TRUE(writeImportedPhoto(first, target));
    EXPECT_EQ(testsupport::readBytes(target), importedPhotoBytes(first));
    const QImage second = importtest::gradient(16, 16);
    ASSERT_TRUE(writeImportedPhoto(second, target));
    EXPECT_EQ(testsupport::readBytes(target), importedPhotoBytes(second));
    // Nothing but the photo is left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(ImportedPhotoFileWriteTest, FailureLeavesNoFile) {
    testsupport::TempFolder folder;
    EXPECT_FALSE(writeImportedPhoto(importtest::quadrants(8, 8), folder.file("gone/0001.dat")));
    EXPECT_FALSE(writeImportedPhoto(QImage(), folder.file("0002.dat")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("0002.dat")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

} // namespace
