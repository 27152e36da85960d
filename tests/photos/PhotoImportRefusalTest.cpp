// What photo import refuses, and that it refuses oversized photos before decoding them.
#include "photos/PhotoImport.h"

#include "ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/resource.h>

namespace {

class RefusalTest : public testing::Test {
protected:
    ImportResult import(const QByteArray& bytes, const ImportLimits& limits = {}) {
        const std::string path = folder.file("photo" + std::to_string(++count));
        importtest::writeFile(path, bytes);
        return importPhoto(path, 64, 64, limits);
    }
    testsupport::TempFolder folder;
    int count = 0;
};

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct BombCase {
    const char* name;
    std::function<QByteArray()> make;
    QSize claimed;
};

void PrintTo(const BombCase& c, std::ostream* out) {
    *out << c.name;
}

const BombCase kBombs[] = {
    {"png",
     [] {
         return importtest::pngClaiming(importtest::encode(importtest::gradient(16, 16), "png"),
                                        30000, 30000);
     },
     {30000, 30000}},
    {"jpeg",
     [] {
         return importtest::jpegClaiming(importtest::encode(importtest::gradient(16, 16), "jpeg"),
                                         65000, 65000);
     },
     {65000, 65000}},
    {"heic",
     [] {
         return importtest::heifClaiming(importtest::encodeHeic(importtest::gradient(64, 64)),
                                         30000, 30000);
     },
     {30000, 30000}},
};

class BombTest : public RefusalTest, public testing::WithParamInterface<BombCase> {};

TEST_P(BombTest, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    const QByteArray bomb = GetParam().make();
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 4096);
    const long before = peakResidentKiB();
    const ImportResult result = import(bomb);
    EXPECT_EQ(result.status, ImportStatus::TooLarge) << importStatusName(result.status);
    EXPECT_EQ(result.sourceSize, GetParam().claimed);
    EXPECT_TRUE(result.image.isNull());
    // Decoding even a part of the claimed image would take gigabytes.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Formats, BombTest, testing::ValuesIn(kBombs), importtest::ByName());

TEST_F(RefusalTest, PixelAndByteLimitsAreEachEnforced) {
    const QByteArray png = importtest::encode(importtest::gradient(400, 300), "png");
    const QByteArray heic = importtest::encodeHeic(importtest::gradient(400, 300));
    ASSERT_FALSE(heic.isEmpty());
    for (const QByteArray& bytes : {png, heic}) {
        EXPECT_EQ(import(bytes, {120'000, 1LL << 30}).status, ImportStatus::Ok);
        EXPECT_EQ(import(bytes, {119'999, 1LL << 30}).status, ImportStatus::TooLarge);
        EXPECT_EQ(import(bytes, {1'000'000, 200'000}).status, ImportStatus::TooLarge);
        EXPECT_EQ(import(bytes, {1'000'000, 0}).status, ImportStatus::TooLarge);
    }
}

TEST_F(RefusalTest, LargeJpegCountsOnlyTheReducedDecodeAgainstTheByteBudget) {
    // 1600 × 1200 decodes at 200 × 150 for a 64 × 64 target: far below the budget that the
    // same photo as a PNG, decoded whole, exceeds.
    const QImage photo = importtest::gradient(1600, 1200);
    const ImportLimits limits{100'000'000, 4'000'000};
    EXPECT_EQ(import(importtest::encode(photo, "jpeg"), limits).status, ImportStatus::Ok);
    EXPECT_EQ(import(importtest::encode(photo, "png"), limits).status, ImportStatus::TooLarge);
}

struct JunkCase {
    const char* name;
    QByteArray bytes;
    ImportStatus expected;
};

QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    return bytes;
}

class JunkTest : public RefusalTest, public testing::WithParamInterface<JunkCase> {};

TEST_P(JunkTest, IsRefusedWithItsReason) {
    const ImportResult result = import(GetParam().bytes);
    EXPECT_EQ(result.status, GetParam().expected) << importStatusName(result.status);
    EXPECT_TRUE(result.image.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Files, JunkTest,
    testing::Values(
        JunkCase{"empty", {}, ImportStatus::NotAnImage},
        JunkCase{"noise", noise(5000), ImportStatus::NotAnImage},
        JunkCase{"text", "just some words, not a photo\n", ImportStatus::NotAnImage},
        JunkCase{"png_signature_only", QByteArray("\x89PNG\r\n\x1a\n", 8), ImportStatus::Corrupt},
        JunkCase{"jpeg_markers_only", QByteArray("\xFF\xD8\xFF\xD9", 4), ImportStatus::Corrupt},
        JunkCase{"heif_box_only",
                 QByteArray("\0\0\0\x18"
                            "ftypheic\0\0\0\0mif1heic",
                            24),
                 ImportStatus::Corrupt}),
    importtest::ByName());

TEST_F(RefusalTest, MissingFileOrFolderCannotBeOpened) {
    EXPECT_EQ(importPhoto(folder.file("none.jpg"), 64, 64).status, ImportStatus::CannotOpen);
    std::filesystem::create_directory(folder.file("album"));
    EXPECT_EQ(importPhoto(folder.file("album"), 64, 64).status, ImportStatus::CannotOpen);
}

TEST_F(RefusalTest, TargetWithoutAreaIsRefused) {
    const std::string path = folder.file("photo.png");
    importtest::writeFile(path, importtest::encode(importtest::gradient(32, 32), "png"));
    for (const QSize target : {QSize(0, 64), QSize(64, 0), QSize(-1, 64)})
        EXPECT_EQ(importPhoto(path, target.width(), target.height()).status,
                  ImportStatus::BadTarget);
    EXPECT_EQ(importPhoto(path, 64, 64).status, ImportStatus::Ok);
}

} // namespace
