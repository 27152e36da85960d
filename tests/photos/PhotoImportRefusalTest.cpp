// What photo import refuses, and that it refuses oversized photos before decoding them.
#include "photos/PhotoImport.h"

#include "ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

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

TEST_F(RefusalTest, HeicIsMeasuredByTheSizeItCodesNotTheSizeItDeclares) {
    // 640 × 480 coded, 64 × 64 declared: the decoder would allocate for 307,200 pixels.
    const QByteArray honest = importtest::encodeHeic(importtest::gradient(640, 480));
    ASSERT_FALSE(honest.isEmpty());
    const QByteArray forged = importtest::heifClaiming(honest, 64, 64);
    const ImportLimits fewPixels{100'000, 1LL << 30};
    const ImportLimits fewBytes{1'000'000, 3'000'000};
    for (const ImportLimits& limits : {fewPixels, fewBytes}) {
        EXPECT_EQ(import(honest, limits).status, ImportStatus::TooLarge);
        const ImportResult result = import(forged, limits);
        EXPECT_EQ(result.status, ImportStatus::TooLarge) << importStatusName(result.status);
        EXPECT_TRUE(result.image.isNull());
    }
    EXPECT_EQ(import(forged, {400'000, 1LL << 30}).status, ImportStatus::Ok);
}

TEST_F(RefusalTest, HeifOfAnotherCodecIsNotDecoded) {
    // AV1's decoders would allocate by the size the AV1 stream codes, which is not checked.
    const QByteArray avif =
        importtest::encodeHeic(importtest::gradient(64, 64), 1, nullptr, heif_compression_AV1);
    if (avif.isEmpty())
        GTEST_SKIP() << "libheif has no AV1 encoder";
    EXPECT_EQ(import(avif).status, ImportStatus::NotAnImage);
}

struct CoefficientBudgetCase {
    const char* name;
    bool progressive;
    bool fullChroma;
    bool tooLarge; // at 2000 × 2000 within 20 MB
};

void PrintTo(const CoefficientBudgetCase& c, std::ostream* out) {
    *out << c.name;
}

class CoefficientBudgetTest : public RefusalTest,
                              public testing::WithParamInterface<CoefficientBudgetCase> {};

TEST_P(CoefficientBudgetTest, ProgressiveJpegCountsTheCoefficientsItKeeps) {
    // Decoded at 1/8 the output is 250 × 250, 0.5 MB; a progressive decode keeps all of
    // the picture's coefficients besides: 4:4:4 24 MB, 4:2:0 12 MB.
    const QImage small = importtest::gradient(64, 64);
    const QByteArray file = GetParam().progressive ? importtest::progressiveJpeg(small)
                                                   : importtest::encode(small, "jpeg");
    const QByteArray claimed = importtest::frameClaiming(file, 2000, 2000, GetParam().fullChroma);
    const ImportResult result = import(claimed, {100'000'000, 20'000'000});
    // The others are decoded (into grey: the data is for another picture).
    EXPECT_EQ(result.status == ImportStatus::TooLarge, GetParam().tooLarge)
        << importStatusName(result.status);
}

INSTANTIATE_TEST_SUITE_P(Files, CoefficientBudgetTest,
                         testing::Values(CoefficientBudgetCase{"progressive_444", true, true, true},
                                         CoefficientBudgetCase{"progressive_420", true, false,
                                                               false},
                                         CoefficientBudgetCase{"baseline_444", false, true, false}),
                         importtest::ByName());

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(RefusalTest, AJpegOfMoreScansThanTheLimitIsRefusedUnread) {
    const QByteArray bomb = importtest::repeatedLastScan(256, 200);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(import(bomb).status, ImportStatus::TooSlow);
    EXPECT_LT(secondsSince(started), 5.0);
    ImportLimits more;
    more.maxJpegScans = 1000;
    EXPECT_EQ(import(bomb, more).status, ImportStatus::Ok);
}

// 2000 × 2000 with 40,000 passes over its 62,500 luma blocks: minutes of decoding.
QByteArray slowJpeg() {
    return importtest::repeatedLastScan(2000, 40'000);
}

ImportLimits withoutScanLimit(std::int64_t cpuMs) {
    ImportLimits limits;
    limits.maxJpegScans = 1'000'000;
    limits.maxCpuMs = cpuMs;
    return limits;
}

TEST_F(RefusalTest, ADecodeIsGivenUpWhenItsCpuTimeRunsOut) {
    const QByteArray slow = slowJpeg();
    const auto started = std::chrono::steady_clock::now();
    const ImportResult result = import(slow, withoutScanLimit(300));
    EXPECT_EQ(result.status, ImportStatus::TooSlow) << importStatusName(result.status);
    EXPECT_TRUE(result.image.isNull());
    EXPECT_LT(secondsSince(started), 30.0);
}

TEST_F(RefusalTest, ADecodeEndsSoonAfterItIsCancelled) {
    const std::string path = folder.file("slow.jpg");
    importtest::writeFile(path, slowJpeg());
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    ImportResult result;
    std::thread decode([&] {
        result = importPhoto(path, 64, 64, withoutScanLimit(600'000), &cancel);
        done = true;
    });
    // Under way for a while (it would take minutes), then cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done);
    const auto cancelled = std::chrono::steady_clock::now();
    cancel = true;
    decode.join();
    EXPECT_LT(secondsSince(cancelled), 5.0);
    EXPECT_EQ(result.status, ImportStatus::Cancelled) << importStatusName(result.status);
    EXPECT_TRUE(result.image.isNull());
}

TEST_F(RefusalTest, ACancelledHeicIsNotDecoded) {
    const QByteArray heic = importtest::encodeHeic(importtest::gradient(64, 64));
    ASSERT_FALSE(heic.isEmpty());
    const std::string path = folder.file("photo.heic");
    importtest::writeFile(path, heic);
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(importPhoto(path, 32, 32, {}, &cancel).status, ImportStatus::Cancelled);
    const std::atomic<bool> goOn{false};
    EXPECT_EQ(importPhoto(path, 32, 32, {}, &goOn).status, ImportStatus::Ok);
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

struct PlaceCase {
    const char* name;
    std::function<std::string(const std::string& folder)> make; // the path in the photo's place
    ImportStatus expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaceTest : public RefusalTest, public testing::WithParamInterface<PlaceCase> {};

// What is read in a photo's place: only a regular file, never waiting, never more than the
// budget, whatever bytes its name holds.
TEST_P(PlaceTest, IsReadOnlyWhenItIsARegularFileWithinTheBudget) {
    const std::string path = GetParam().make(folder.path);
    ImportLimits limits;
    limits.maxBytes = 64 * 1024;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(importPhoto(path, 32, 32, limits).status, GetParam().expected);
    EXPECT_LT(secondsSince(started), 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceTest,
    testing::Values(PlaceCase{"name_not_utf8",
                              [](const std::string& folder) {
                                  const std::string path = folder + "/caf\xe9.jpg";
                                  importtest::writeFile(
                                      path,
                                      importtest::encode(importtest::gradient(64, 64), "jpeg"));
                                  return path;
                              },
                              ImportStatus::Ok},
                    PlaceCase{"fifo",
                              [](const std::string& folder) {
                                  const std::string path = folder + "/pipe.jpg";
                                  ::mkfifo(path.c_str(), 0600);
                                  return path;
                              },
                              ImportStatus::CannotOpen},
                    PlaceCase{"device", [](const std::string&) { return std::string("/dev/zero"); },
                              ImportStatus::CannotOpen},
                    PlaceCase{"kernel_file_beyond_the_budget",
                              [](const std::string&) { return std::string("/proc/self/smaps"); },
                              ImportStatus::TooLarge},
                    PlaceCase{"file_beyond_the_budget",
                              [](const std::string& folder) {
                                  const std::string path = folder + "/big.png";
                                  importtest::writeFile(path, QByteArray(65 * 1024, 'x'));
                                  return path;
                              },
                              ImportStatus::TooLarge}),
    importtest::ByName());

TEST_F(RefusalTest, TargetWithoutAreaIsRefused) {
    const std::string path = folder.file("photo.png");
    importtest::writeFile(path, importtest::encode(importtest::gradient(32, 32), "png"));
    for (const QSize target : {QSize(0, 64), QSize(64, 0), QSize(-1, 64)})
        EXPECT_EQ(importPhoto(path, target.width(), target.height()).status,
                  ImportStatus::BadTarget);
    EXPECT_EQ(importPhoto(path, 64, 64).status, ImportStatus::Ok);
}

} // namespace
