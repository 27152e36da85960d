// The start-up conversion of new photos in the folder "bmp", and the renaming it uses.
#include "photos/ConvertNewPhotos.h"

#include "BmpBytes.h"
#include "PhotoFolders.h"
#include "platform/FakePlatform.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using phototest::readBytes;
using phototest::scrambled;
using phototest::sortedNames;
using phototest::writeBytes;

namespace {

const std::string kRenameFailed = "拡張子の変更を失敗";
constexpr int kTexture = 64;

// A BMP of the texture size, its colour told by `number`.
std::string photoBytes(int number) {
    const auto level = static_cast<uint8_t>(number * 37);
    return bmptest::bmp24(kTexture, kTexture, bmptest::solid({level, 7, uint8_t(255 - level)}));
}

class ConvertNewPhotosTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(program.path.empty());
        platform.fake.exePath = program.file("norvi");
        messages::setPresenter({[this](const std::string& text) { shown.push_back(text); }, {}});
    }
    void TearDown() override { messages::setPresenter({}); }

    std::string bmpFolder() const { return program.file("bmp"); }
    std::string inBmp(const std::string& name) const { return bmpFolder() + "/" + name; }
    void makeBmpFolder() { std::filesystem::create_directory(bmpFolder()); }

    phototest::TempFolder program;
    platform::ScopedFakePlatform platform;
    std::vector<std::string> shown;
};

TEST_F(ConvertNewPhotosTest, TurnsEveryNewPhotoIntoAScrambledDat) {
    makeBmpFolder();
    const std::map<std::string, int> photos{{"a.bmp", 1}, {"B.BMP", 2}, {"c.Bmp", 3}};
    for (const auto& [name, number] : photos)
        writeBytes(inBmp(name), photoBytes(number));
    writeBytes(inBmp("old.dat"), photoBytes(4));
    writeBytes(inBmp("note.txt"), "text");

    convertNewPhotos(kTexture, kTexture);

    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sortedNames(bmpFolder()),
              (std::vector<std::string>{"B.dat", "a.dat", "c.dat", "note.txt", "old.dat"}));
    EXPECT_EQ(readBytes(inBmp("a.dat")), scrambled(photoBytes(1)));
    EXPECT_EQ(readBytes(inBmp("B.dat")), scrambled(photoBytes(2)));
    EXPECT_EQ(readBytes(inBmp("c.dat")), scrambled(photoBytes(3)));
    EXPECT_EQ(readBytes(inBmp("old.dat")), photoBytes(4)); // converted earlier: left alone
    EXPECT_EQ(readBytes(inBmp("note.txt")), "text");
}

TEST_F(ConvertNewPhotosTest, ClashKeepsTheNewPhotoPlainUnderItsNameAndSaysSo) {
    makeBmpFolder();
    writeBytes(inBmp("a.bmp"), photoBytes(1));
    writeBytes(inBmp("a.dat"), photoBytes(2));

    convertNewPhotos(kTexture, kTexture);

    EXPECT_EQ(shown, std::vector<std::string>{kRenameFailed});
    EXPECT_EQ(readBytes(inBmp("a.bmp")), photoBytes(1));
    EXPECT_EQ(readBytes(inBmp("a.dat")), photoBytes(2));

    // Once the clash is gone, the next start converts the photo properly.
    std::filesystem::remove(inBmp("a.dat"));
    shown.clear();
    convertNewPhotos(kTexture, kTexture);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sortedNames(bmpFolder()), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(readBytes(inBmp("a.dat")), scrambled(photoBytes(1)));
}

TEST_F(ConvertNewPhotosTest, NoPhotoIsLostWhateverTheOrderOfFailures) {
    // The directory decides the order, so only what holds for every order is checked:
    // each new photo ends up either plain under ".bmp" or scrambled under ".dat".
    makeBmpFolder();
    for (int i = 0; i < 8; ++i)
        writeBytes(inBmp(std::string("p") + std::to_string(i) + ".bmp"), photoBytes(i));
    writeBytes(inBmp("clash.bmp"), photoBytes(20));
    writeBytes(inBmp("clash.dat"), photoBytes(21));
    writeBytes(inBmp("tiny.bmp"), "0123456789"); // too short to scramble

    convertNewPhotos(kTexture, kTexture);

    EXPECT_LE(shown.size(), 1u);
    for (int i = 0; i < 8; ++i) {
        const std::string stem = inBmp(std::string("p") + std::to_string(i));
        const bool asBmp = std::filesystem::exists(stem + ".bmp");
        const bool asDat = std::filesystem::exists(stem + ".dat");
        ASSERT_NE(asBmp, asDat) << stem;
        EXPECT_EQ(readBytes(stem + (asDat ? ".dat" : ".bmp")),
                  asDat ? scrambled(photoBytes(i)) : photoBytes(i));
    }
    EXPECT_EQ(readBytes(inBmp("clash.bmp")), photoBytes(20));
    EXPECT_EQ(readBytes(inBmp("clash.dat")), photoBytes(21));
    EXPECT_EQ(readBytes(inBmp("tiny.bmp")), "0123456789");
    EXPECT_FALSE(std::filesystem::exists(inBmp("tiny.dat")));
}

// A start killed after the scrambled photo was complete but before the plain one was gone:
// the next start finishes the job instead of reporting a clash.
TEST_F(ConvertNewPhotosTest, AConversionCutShortIsFinishedAtTheNextStart) {
    makeBmpFolder();
    writeBytes(inBmp("a.bmp"), photoBytes(1));
    writeBytes(inBmp("a.dat"), scrambled(photoBytes(1)));
    writeBytes(inBmp("b.bmp"), photoBytes(2));

    convertNewPhotos(kTexture, kTexture);

    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sortedNames(bmpFolder()), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(readBytes(inBmp("a.dat")), scrambled(photoBytes(1)));
    EXPECT_EQ(readBytes(inBmp("b.dat")), scrambled(photoBytes(2)));
}

// The photo a link points to lies outside the folder and is not the program's to change.
TEST_F(ConvertNewPhotosTest, ALinkedPhotoIsConvertedWithoutTouchingItsTarget) {
    makeBmpFolder();
    const std::string elsewhere = program.file("elsewhere.bmp");
    writeBytes(elsewhere, photoBytes(3));
    std::filesystem::create_symlink(elsewhere, inBmp("linked.bmp"));
    std::filesystem::permissions(elsewhere, std::filesystem::perms(0640));

    convertNewPhotos(kTexture, kTexture);

    EXPECT_EQ(sortedNames(bmpFolder()), std::vector<std::string>{"linked.dat"});
    EXPECT_FALSE(std::filesystem::is_symlink(inBmp("linked.dat")));
    EXPECT_EQ(readBytes(inBmp("linked.dat")), scrambled(photoBytes(3)));
    EXPECT_EQ(std::filesystem::status(inBmp("linked.dat")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0640));
    EXPECT_EQ(readBytes(elsewhere), photoBytes(3));
}

TEST_F(ConvertNewPhotosTest, AFileThatCannotBeScrambledKeepsItsNameSilently) {
    makeBmpFolder();
    writeBytes(inBmp("tiny.bmp"), "0123456789");
    convertNewPhotos(kTexture, kTexture);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sortedNames(bmpFolder()), std::vector<std::string>{"tiny.bmp"});
    EXPECT_EQ(readBytes(inBmp("tiny.bmp")), "0123456789");
}

TEST_F(ConvertNewPhotosTest, NothingHappensWithoutNewPhotos) {
    convertNewPhotos(kTexture, kTexture); // no folder "bmp"
    EXPECT_FALSE(std::filesystem::exists(bmpFolder()));

    makeBmpFolder();
    writeBytes(inBmp("old.dat"), photoBytes(1));
    convertNewPhotos(kTexture, kTexture);
    EXPECT_EQ(sortedNames(bmpFolder()), std::vector<std::string>{"old.dat"});
    EXPECT_EQ(readBytes(inBmp("old.dat")), photoBytes(1));
    EXPECT_TRUE(shown.empty());
}

TEST_F(ConvertNewPhotosTest, ChangeExtensionsReplacesFromTheLastDot) {
    makeBmpFolder();
    for (const char* name : {"x.y.bmp", "plain", "z.BMP"})
        writeBytes(inBmp(name), name);
    size_t renamed = 0;
    EXPECT_TRUE(changeExtensions(bmpFolder(), {"x.y.bmp", "plain", "z.BMP"}, ".dat", &renamed));
    EXPECT_EQ(renamed, 3u);
    EXPECT_EQ(sortedNames(bmpFolder()),
              (std::vector<std::string>{"plain.dat", "x.y.dat", "z.dat"}));
    EXPECT_EQ(readBytes(inBmp("x.y.dat")), "x.y.bmp");
}

// Only BMPs of the texture size become photos as they are; a BMP of another size would show
// a corner of itself, so it stays for the import, which fits it and keeps it.
TEST_F(ConvertNewPhotosTest, PassesOverBmpsOfAnotherSize) {
    makeBmpFolder();
    const auto grey = [](int, int) { return bmptest::Rgb{90, 90, 90}; };
    const std::map<std::string, std::string> files{
        {"a-fits.bmp", bmptest::bmpDirect(kTexture, kTexture, grey, 24, false)},
        {"b-top-down-fits.bmp", bmptest::bmpDirect(kTexture, kTexture, grey, 24, true)},
        {"c-wide.bmp", bmptest::bmpDirect(kTexture * 2, kTexture, grey, 24, false)},
        {"d-small.bmp", bmptest::bmpDirect(16, 16, grey, 24, false)},
        {"e-fits.bmp", bmptest::bmpDirect(kTexture, kTexture, grey, 32, false)},
    };
    for (const auto& [name, bytes] : files)
        writeBytes(inBmp(name), bytes);

    convertNewPhotos(kTexture, kTexture);

    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(sortedNames(bmpFolder()),
              (std::vector<std::string>{"a-fits.dat", "b-top-down-fits.dat", "c-wide.bmp",
                                        "d-small.bmp", "e-fits.dat"}));
    EXPECT_EQ(readBytes(inBmp("c-wide.bmp")), files.at("c-wide.bmp"));
    EXPECT_EQ(readBytes(inBmp("a-fits.dat")), scrambled(files.at("a-fits.bmp")));
}

TEST_F(ConvertNewPhotosTest, ChangeExtensionsStopsAtAClashWithoutReplacing) {
    makeBmpFolder();
    for (const char* name : {"1.bmp", "2.bmp", "2.dat", "3.bmp"})
        writeBytes(inBmp(name), name);
    size_t renamed = 99;
    EXPECT_FALSE(changeExtensions(bmpFolder(), {"1.bmp", "2.bmp", "3.bmp"}, ".dat", &renamed));
    EXPECT_EQ(renamed, 1u);
    EXPECT_EQ(sortedNames(bmpFolder()),
              (std::vector<std::string>{"1.dat", "2.bmp", "2.dat", "3.bmp"}));
    EXPECT_EQ(readBytes(inBmp("2.dat")), "2.dat");

    EXPECT_FALSE(changeExtensions(bmpFolder(), {"missing.bmp"}, ".dat", &renamed));
    EXPECT_EQ(renamed, 0u);
}

} // namespace
