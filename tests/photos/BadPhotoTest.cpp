// Photo files the builder cannot or can only just read. Each case is the third of seven
// photos: a photo that fails is named in the progress lines and set aside, the photo after it
// takes its slot, and no restored copy is left in the folder; the forms the decoder reads
// give the right picture.
#include "BatchFixture.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <set>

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
    std::string plain; // the photo as a plain BMP; scrambled for the ANG 1 runs
    bool fails;        // false for a picture the decoder reads
    bool asFolder = false;
};

void PrintTo(const BadPhoto& photo, std::ostream* out) {
    *out << photo.name;
}

std::vector<BadPhoto> badPhotos() {
    const std::string good = goodPhoto();
    return {
        {"empty", "", true},
        {"headerOnly", good.substr(0, 30), true},
        {"cutInThePixels", good.substr(0, good.size() - 100), true},
        {"dataOffsetBeyondTheEnd", withField(good, 10, 1 << 20), true},
        {"png", pngPhoto(), true},
        {"textFile", std::string(300, 'x'), true},
        {"hugeSize", withField(withField(good, 18, 100000), 22, 100000), true},
        {"wideBeyondTheLimit", withField(good, 18, 16385), true},
        {"negativeWidth", withField(good, 18, -16), true},
        {"folder", "", true, true},
        {"palette", bmptest::bmp8(16, 16, palette, redIndex), false},
        {"rle", bmptest::rle8(16, 16, palette, redIndex), false},
        {"topDown", bmptest::bmp24(16, 16, bmptest::solid(red), true), false},
    };
}

class BadPhotoTest : public BatchTest,
                     public ::testing::WithParamInterface<std::tuple<BadPhoto, int>> {};

TEST_P(BadPhotoTest, SetsThePhotoAsideOrShowsThePicture) {
    const BadPhoto& bad = std::get<0>(GetParam());
    settings.ANG = std::get<1>(GetParam());
    addPhotos(7);
    const std::string path = folder.file(photoName(2));
    std::filesystem::remove(path);
    if (bad.asFolder)
        std::filesystem::create_directory(path);
    else
        writePhoto(photoName(2), bad.plain);

    ASSERT_EQ(build(), BuildResult::Built);

    EXPECT_FALSE(temporaryLeft());
    EXPECT_NE(pool.textureSlots[5].mesh, nullptr);
    const bool named = std::ranges::count(progress.lines, "「p02.dat」を読めません") == 1;
    EXPECT_EQ(named, bad.fails);
    if (bad.fails) {
        EXPECT_EQ(catalogue.setAside, std::set<std::string>{photoName(2)});
        EXPECT_EQ(catalogue.photoFiles.size(), 6u);
        EXPECT_EQ(colourAt(textureTexels(2), side - 1, 0), photoColour(3));
        EXPECT_EQ(colourAt(textureTexels(5), side - 1, 0), photoColour(6));
    } else {
        EXPECT_TRUE(catalogue.setAside.empty());
        const std::vector<uint8_t> texels = textureTexels(2);
        EXPECT_EQ(colourAt(texels, 0, 0), red);
        EXPECT_EQ(colourAt(texels, side - 1, side - 1), red);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, BadPhotoTest,
                         ::testing::Combine(::testing::ValuesIn(badPhotos()),
                                            ::testing::Values(0, 1)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_ANG" +
                                    std::to_string(std::get<1>(test.param));
                         });

// With ANG 1 every photo is assumed scrambled; a plain one then has an inverted width. Set
// aside, it leaves five photos: too few for a batch.
TEST_F(BatchTest, PlainPhotoReadAsScrambledLeavesTooFewPhotos) {
    settings.ANG = 1;
    addPhotos(6);
    phototest::writeBytes(folder.file(photoName(2)), goodPhoto());
    EXPECT_EQ(build(), BuildResult::TooFewPhotos);
    EXPECT_FALSE(temporaryLeft());
    expectNoMeshes();
    EXPECT_EQ(catalogue.setAside, std::set<std::string>{photoName(2)});
    EXPECT_EQ(catalogue.usablePhotoCount, 0);
}

} // namespace
} // namespace batchtest
