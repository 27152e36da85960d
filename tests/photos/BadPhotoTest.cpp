// Photo files the builder cannot or can only just read. Each case is the third photo of a
// batch: a photo that fails ends the build with PhotoFailed at that photo, with the
// tracks untouched and no restored copy left in the folder; the forms the decoder reads
// give the right picture.
#include "BatchFixture.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>

namespace batchtest {
namespace {

using bmptest::put32;

const Rgb red{220, 20, 30};

std::string goodPhoto() {
    return bmptest::bmp24(side, side, bmptest::solid(red));
}

std::string withField(std::string bytes, std::size_t at, int32_t value) {
    put32(bytes, at, static_cast<uint32_t>(value));
    return bytes;
}

std::string pngPhoto() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(red.r, red.g, red.b));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

const std::vector<Rgb> palette = {{0, 0, 0}, red};
uint8_t redIndex(int, int) {
    return 1;
}

struct BadPhoto {
    const char* name;
    std::string plain;  // the photo as a plain BMP; scrambled for the ANG 1 runs
    BuildResult result; // PhotoFailed, or Built for a picture the decoder reads
    bool asFolder = false;
};

void PrintTo(const BadPhoto& photo, std::ostream* out) {
    *out << photo.name;
}

std::vector<BadPhoto> badPhotos() {
    const std::string good = goodPhoto();
    return {
        {"empty", "", BuildResult::PhotoFailed},
        {"headerOnly", good.substr(0, 30), BuildResult::PhotoFailed},
        {"cutInThePixels", good.substr(0, good.size() - 100), BuildResult::PhotoFailed},
        {"dataOffsetBeyondTheEnd", withField(good, 10, 1 << 20), BuildResult::PhotoFailed},
        {"png", pngPhoto(), BuildResult::PhotoFailed},
        {"textFile", std::string(300, 'x'), BuildResult::PhotoFailed},
        {"hugeSize", withField(withField(good, 18, 100000), 22, 100000), BuildResult::PhotoFailed},
        {"wideBeyondTheLimit", withField(good, 18, 16385), BuildResult::PhotoFailed},
        {"negativeWidth", withField(good, 18, -16), BuildResult::PhotoFailed},
        {"folder", "", BuildResult::PhotoFailed, true},
        {"palette", bmptest::bmp8(16, 16, palette, redIndex), BuildResult::Built},
        {"rle", bmptest::rle8(16, 16, palette, redIndex), BuildResult::Built},
        {"topDown", bmptest::bmp24(16, 16, bmptest::solid(red), true), BuildResult::Built},
    };
}

class BadPhotoTest : public BatchTest,
                     public ::testing::WithParamInterface<std::tuple<BadPhoto, int>> {};

TEST_P(BadPhotoTest, FailsThePhotoOrShowsThePicture) {
    const BadPhoto& bad = std::get<0>(GetParam());
    settings.ANG = std::get<1>(GetParam());
    addPhotos(6);
    const std::string path = folder.file(photoName(2));
    std::filesystem::remove(path);
    if (bad.asFolder)
        std::filesystem::create_directory(path);
    else
        writePhoto(photoName(2), bad.plain);

    const BuildResult result = build();

    EXPECT_EQ(result, bad.result);
    EXPECT_FALSE(temporaryLeft());
    if (result == BuildResult::Built) {
        const std::vector<uint8_t> texels = textureTexels(2);
        EXPECT_EQ(colourAt(texels, 0, 0), red);
        EXPECT_EQ(colourAt(texels, side - 1, side - 1), red);
        EXPECT_NE(pool.textureSlots[2].mesh, nullptr);
    } else {
        expectNoMeshes();
        EXPECT_EQ(colourAt(textureTexels(1), side - 1, 0), photoColour(1));
        EXPECT_EQ(pool.textureSlots[3].width, 0); // the build stopped at the bad photo
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, BadPhotoTest,
                         ::testing::Combine(::testing::ValuesIn(badPhotos()),
                                            ::testing::Values(0, 1)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_ANG" +
                                    std::to_string(std::get<1>(test.param));
                         });

// With ANG 1 every photo is assumed scrambled; a plain one then has an inverted width.
TEST_F(BatchTest, PlainPhotoReadAsScrambledFails) {
    settings.ANG = 1;
    addPhotos(6);
    phototest::writeBytes(folder.file(photoName(2)), goodPhoto());
    EXPECT_EQ(build(), BuildResult::PhotoFailed);
    EXPECT_FALSE(temporaryLeft());
    expectNoMeshes();
}

} // namespace
} // namespace batchtest
