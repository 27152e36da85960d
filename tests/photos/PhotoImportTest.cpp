// Photo import end to end: formats, orientation and the centred fill crop.
#include "photos/PhotoImport.h"

#include "GifBytes.h"
#include "ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using importtest::kCornerColours;

// Colours closer than this per channel count as the same; lossy formats blur edges.
constexpr int kTolerance = 40;

void expectColour(QRgb actual, QRgb expected, const std::string& where) {
    EXPECT_NEAR(qRed(actual), qRed(expected), kTolerance) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), kTolerance) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), kTolerance) << where;
}

// Samples near each corner (inside the quadrant, off its edges) carry its colour.
void expectQuadrants(const QImage& image) {
    const int w = image.width(), h = image.height();
    const QPoint corners[4] = {{w / 8, h / 8},
                               {w - 1 - w / 8, h / 8},
                               {w / 8, h - 1 - h / 8},
                               {w - 1 - w / 8, h - 1 - h / 8}};
    for (int i = 0; i < 4; ++i)
        expectColour(image.pixel(corners[i]), kCornerColours[i], "corner " + std::to_string(i));
}

class PhotoImportTest : public testing::Test {
protected:
    ImportResult import(const QByteArray& bytes, QSize target, const ImportLimits& limits = {}) {
        const std::string path = folder.file("photo" + std::to_string(++count));
        importtest::writeFile(path, bytes);
        return importPhoto(path, target.width(), target.height(), limits);
    }
    testsupport::TempFolder folder;
    int count = 0;
};

// Where upright pixel (x, y) of a w × h photo sits in the stored pixels for each EXIF
// orientation: the stored image is what the camera wrote before the tag turns it.
using StoredAt = std::function<QPoint(int x, int y, int w, int h)>;
const StoredAt kStoredAt[9] = {
    nullptr,
    [](int x, int y, int, int) { return QPoint(x, y); },
    [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); },
    [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); },
    [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); },
    [](int x, int y, int, int) { return QPoint(y, x); },
    [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); },
    [](int x, int y, int w, int h) { return QPoint(h - 1 - y, w - 1 - x); },
    [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); },
};

// The stored pixels that EXIF `orientation` turns into `upright`.
QImage storedFor(const QImage& upright, int orientation) {
    const int w = upright.width(), h = upright.height();
    const QSize size = orientation >= 5 ? QSize(h, w) : QSize(w, h);
    QImage stored(size, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stored.setPixel(kStoredAt[orientation](x, y, w, h), upright.pixel(x, y));
    return stored;
}

class OrientationTest : public PhotoImportTest, public testing::WithParamInterface<int> {};

TEST_P(OrientationTest, JpegComesOutUpright) {
    // Large enough that the decoder reduces it (by 1/8) before turning it.
    const QImage upright = importtest::quadrants(640, 480);
    const QByteArray jpeg = importtest::withExifOrientation(
        importtest::encode(storedFor(upright, GetParam()), "jpeg"), GetParam());
    const ImportResult result = import(jpeg, {64, 48});
    ASSERT_EQ(result.status, ImportStatus::Ok);
    EXPECT_EQ(result.sourceSize, QSize(640, 480));
    expectQuadrants(result.image);
}

TEST_P(OrientationTest, HeicComesOutUpright) {
    const QImage upright = importtest::quadrants(160, 128);
    const QByteArray heic = importtest::encodeHeic(storedFor(upright, GetParam()), GetParam());
    ASSERT_FALSE(heic.isEmpty()) << "libheif has no HEVC encoder";
    const ImportResult result = import(heic, {40, 32});
    ASSERT_EQ(result.status, ImportStatus::Ok);
    EXPECT_EQ(result.sourceSize, QSize(160, 128));
    expectQuadrants(result.image);
}

INSTANTIATE_TEST_SUITE_P(ExifOrientations, OrientationTest, testing::Range(1, 9));

TEST_F(PhotoImportTest, HeicKeepsItsTransparency) {
    // Left half opaque red, right half fully transparent: its alpha comes as a picture of
    // its own, decoded beside the colours.
    QImage image(128, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            image.setPixel(x, y, x < 64 ? qRgba(220, 30, 30, 255) : qRgba(30, 220, 30, 0));
    const QByteArray heic = importtest::encodeHeic(image);
    ASSERT_FALSE(heic.isEmpty()) << "libheif has no HEVC encoder";
    const ImportResult result = import(heic, {32, 16});
    ASSERT_EQ(result.status, ImportStatus::Ok) << importStatusName(result.status);
    ASSERT_EQ(result.image.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb opaque = result.image.pixel(4, 8);
    expectColour(opaque, qRgb(220, 30, 30), "opaque half");
    EXPECT_NEAR(qAlpha(opaque), 255, 8);
    // Premultiplied: nothing of the transparent half's green remains.
    const QRgb clear = result.image.pixel(27, 8);
    EXPECT_LE(qAlpha(clear), 8);
    EXPECT_LE(qGreen(clear), qAlpha(clear));
}

struct FormatCase {
    const char* name;
    std::function<QByteArray(const QImage&)> encode;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

QByteArray qtEncoded(const QImage& image, const char* format) {
    return importtest::encode(image, format);
}

const FormatCase kFormats[] = {
    {"png", [](const QImage& i) { return qtEncoded(i, "png"); }},
    {"jpeg", [](const QImage& i) { return qtEncoded(i, "jpeg"); }},
    {"webp", [](const QImage& i) { return qtEncoded(i, "webp"); }},
    {"tiff", [](const QImage& i) { return qtEncoded(i, "tiff"); }},
    {"gif", [](const QImage& i) { return importtest::gif({i}); }},
    {"heic", [](const QImage& i) { return importtest::encodeHeic(i); }},
};

class FormatTest : public PhotoImportTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, DecodesToTheTargetSize) {
    const QByteArray bytes = GetParam().encode(importtest::quadrants(192, 144));
    ASSERT_FALSE(bytes.isEmpty()) << "no encoder for " << GetParam().name;
    const ImportResult result = import(bytes, {48, 48});
    ASSERT_EQ(result.status, ImportStatus::Ok) << importStatusName(result.status);
    EXPECT_EQ(result.image.size(), QSize(48, 48));
    EXPECT_EQ(result.sourceSize, QSize(192, 144));
    expectQuadrants(result.image);
}

TEST_P(FormatTest, TruncatedFileIsRefused) {
    const QByteArray bytes = GetParam().encode(importtest::gradient(192, 144));
    ASSERT_FALSE(bytes.isEmpty());
    for (const double kept : {0.6, 0.9}) {
        const ImportResult result = import(bytes.left(qsizetype(bytes.size() * kept)), {48, 48});
        EXPECT_NE(result.status, ImportStatus::Ok) << "kept " << kept;
        EXPECT_TRUE(result.image.isNull());
    }
}

TEST_P(FormatTest, GarbageAfterTheSignatureIsRefused) {
    QByteArray bytes = GetParam().encode(importtest::gradient(64, 64));
    ASSERT_GE(bytes.size(), 64);
    for (qsizetype i = 32; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    const ImportResult result = import(bytes, {32, 32});
    EXPECT_NE(result.status, ImportStatus::Ok) << importStatusName(result.status);
}

TEST_F(PhotoImportTest, AnimatedGifShowsItsFirstFrame) {
    QImage second(96, 72, QImage::Format_RGB32);
    second.fill(qRgb(255, 255, 0));
    const ImportResult result =
        import(importtest::gif({importtest::quadrants(96, 72), second}), {24, 24});
    ASSERT_EQ(result.status, ImportStatus::Ok);
    expectQuadrants(result.image);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(kFormats), importtest::ByName());

struct CropCase {
    const char* name;
    QSize source, target;
    double left, top, right, bottom; // the kept part, as fractions of the source
};

class ImportCropTest : public PhotoImportTest, public testing::WithParamInterface<CropCase> {};

TEST_P(ImportCropTest, KeepsTheCentre) {
    const CropCase& c = GetParam();
    const ImportResult result =
        import(importtest::encode(importtest::gradient(c.source.width(), c.source.height()), "png"),
               c.target);
    ASSERT_EQ(result.status, ImportStatus::Ok);
    const QImage& out = result.image;
    ASSERT_EQ(out.size(), c.target);
    // Red runs 0..255 across the source and green down it: the edges of the result show
    // which part was kept, its middle that the centre stayed the centre.
    const int w = out.width(), h = out.height();
    EXPECT_NEAR(qRed(out.pixel(0, h / 2)), 255 * c.left, 6);
    EXPECT_NEAR(qRed(out.pixel(w - 1, h / 2)), 255 * c.right, 6);
    EXPECT_NEAR(qGreen(out.pixel(w / 2, 0)), 255 * c.top, 6);
    EXPECT_NEAR(qGreen(out.pixel(w / 2, h - 1)), 255 * c.bottom, 6);
    const QRgb middle = out.pixel(w / 2, h / 2);
    const QRgb beforeMiddle = out.pixel(w / 2 - 1, h / 2 - 1);
    EXPECT_NEAR((qRed(middle) + qRed(beforeMiddle)) / 2.0, 127.5, 3);
    EXPECT_NEAR((qGreen(middle) + qGreen(beforeMiddle)) / 2.0, 127.5, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ImportCropTest,
    testing::Values(CropCase{"portrait", {300, 600}, {64, 64}, 0, 0.25, 1, 0.75},
                    CropCase{"landscape", {600, 300}, {64, 64}, 0.25, 0, 0.75, 1},
                    CropCase{"panorama", {1600, 200}, {64, 64}, 0.4375, 0, 0.5625, 1},
                    CropCase{
                        "portrait_into_landscape", {300, 600}, {96, 64}, 0, 1.0 / 3, 1, 2.0 / 3}),
    importtest::ByName());

} // namespace
