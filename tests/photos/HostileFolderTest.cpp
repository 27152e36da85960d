// Photo folders that others can write to: links planted where the program might write,
// pipes and devices under photo names, files that lie about what they are, names that
// are not UTF-8 or are near the file system's limit. Each goes through the start-up
// conversion, the import and a show's batch build: nothing outside the folder is written,
// nothing hangs or crashes, nothing of the user's is removed.
#include "BatchFixture.h"

#include "photos/ConvertNewPhotos.h"
#include "photos/DerivedCache.h"
#include "photos/DerivedPhotos.h"
#include "photos/ImportJob.h"
#include "platform/MessageBox.h"

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

namespace batchtest {
namespace {

namespace fs = std::filesystem;

// A pipe opened for reading without a writer blocks for ever: should any read forget to
// open without blocking, the test ends here instead of hanging the run.
class Watchdog {
public:
    Watchdog() { ::alarm(120); }
    ~Watchdog() { ::alarm(0); }
};

std::string jpegBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes.toStdString();
}

void makeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

bool isFifo(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class HostileFolderTest : public BatchTest {
protected:
    Watchdog watchdog;
    // Outside every photo folder: what a planted link points at.
    phototest::TempFolder home;
    const std::string victimText = "echo the user's own lines\n";
    std::string victim() const { return home.file("victim.txt"); }
    void SetUp() override {
        BatchTest::SetUp();
        phototest::writeBytes(victim(), victimText);
    }
};

// The show reads scrambled photos without a copy: a link named "_.bmp" is never followed,
// a pipe or device among the photos costs only itself, and the batch is built.
TEST_F(HostileFolderTest, BatchBuildWritesNothingAndSkipsWhatIsNotAPhoto) {
    settings.ANG = 1;
    fs::create_symlink(victim(), folder.file("_.bmp"));
    makeFifo(folder.file("a.dat"));
    fs::create_symlink("/dev/zero", folder.file("z.dat"));
    fs::create_directory(folder.file("d.dat"));
    catalogue.photoFiles = {"a.dat", "z.dat", "d.dat"};
    addPhotos(6);
    catalogue.photoFiles.push_back("q.dat"); // missing by the time the show reads it

    ASSERT_EQ(build(), BuildResult::Built);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(colourAt(textureTexels(i), side - 1, 0), photoColour(i)) << "slot " << i;
    EXPECT_EQ(phototest::readBytes(victim()), victimText);
    EXPECT_TRUE(fs::is_symlink(folder.file("_.bmp")));
    EXPECT_TRUE(isFifo(folder.file("a.dat")));
    EXPECT_TRUE(fs::is_symlink(folder.file("z.dat")));
    for (const char* name : {"a.dat", "z.dat", "d.dat"})
        EXPECT_TRUE(catalogue.setAside.contains(name)) << name;
}

// The conversion turns only real BMPs of the texture size into ".dat" photos; a picture
// of another kind under a ".bmp" name, a pipe or a device is left where it is.
TEST_F(HostileFolderTest, ConversionTakesOnlyRealBmpsOfTheTextureSize) {
    std::vector<std::string> shown;
    messages::setPresenter({[&](const std::string& text) { shown.push_back(text); }, {}});
    const std::string bmp = folder.file("bmp");
    fs::create_directory(bmp);
    const std::string holiday = jpegBytes(side, side);
    phototest::writeBytes(bmp + "/holiday.bmp", holiday);
    makeFifo(bmp + "/f.bmp");
    fs::create_symlink("/dev/zero", bmp + "/z.bmp");
    const std::string good = bmptest::bmp24(side, side, bmptest::solid(photoColour(1)));
    phototest::writeBytes(bmp + "/good.bmp", good);
    // A forged header: "BM" and the texture's size, then nothing a decoder can read.
    std::string forged = good.substr(0, 30);
    phototest::writeBytes(bmp + "/forged.bmp", forged);

    // Passed over or stopping at the pipe, the conversion never waits on it; every
    // order the folder lists its files in leaves the same files untouched.
    for (int pass = 0; pass < 2; ++pass)
        convertNewPhotos(bmp, ofTextureSize(bmp, side, side));
    messages::setPresenter({});

    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(phototest::readBytes(bmp + "/holiday.bmp"), holiday);
    EXPECT_FALSE(fs::exists(bmp + "/holiday.dat"));
    EXPECT_TRUE(isFifo(bmp + "/f.bmp"));
    EXPECT_TRUE(fs::is_symlink(bmp + "/z.bmp"));
    EXPECT_EQ(phototest::readBytes(bmp + "/forged.bmp"), forged);
    EXPECT_FALSE(fs::exists(bmp + "/forged.dat"));
    for (const char* name : {"f.dat", "z.dat"})
        EXPECT_FALSE(fs::exists(bmp + "/" + name)) << name;
}

// Names are bytes: one that is not UTF-8, and one near the 255-byte limit, are imported
// like any other. A kernel file that claims to be empty, a pipe and a link to a device
// are refused without being read to the end.
TEST_F(HostileFolderTest, ImportTakesAnyNameAndRefusesWhatIsNotAFile) {
    const std::string latin1 = "caf\xe9.jpg";
    const std::string longName = std::string(246, 'n') + ".jpg"; // 250 bytes
    const std::string picture = jpegBytes(64, 48);
    phototest::writeBytes(folder.file(latin1), picture);
    phototest::writeBytes(folder.file(longName), picture);
    fs::create_symlink("/proc/self/pagemap", folder.file("big.jpg"));
    fs::create_symlink("/dev/zero", folder.file("zero.png"));
    makeFifo(folder.file("pipe.jpg"));
    const phototest::TempFolder cache;
    const ImportTarget target{side, side, true, false, cache.path};
    const auto entryFor = [&](const std::string& name) {
        const std::string original = folder.file(name);
        return cacheEntryPath(cache.path, original, *fileStamp(original), derivedFormOf(target));
    };

    const ImportPlan plan = planImports(folder.path, target, INT64_MAX, 0);
    for (const std::string& name : plan.toImport)
        importIntoFolder(folder.path, name, target);
    // Reported, never opened.
    EXPECT_EQ(phototest::sorted(plan.notFiles), (std::vector<std::string>{"pipe.jpg", "zero.png"}));

    for (const std::string& name : {latin1, longName}) {
        const auto header = readDerivedHeader(entryFor(name));
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, side);
        EXPECT_TRUE(header->scrambled);
        EXPECT_EQ(phototest::readBytes(folder.file(name)), picture);
    }
    for (const char* name : {"big.jpg", "zero.png", "pipe.jpg"}) {
        const ImportJobOutcome outcome = importIntoFolder(folder.path, name, target);
        EXPECT_EQ(outcome.result, ImportJobResult::Failed) << name;
        EXPECT_FALSE(fs::exists(folder.file(derivedNameFor(name)))) << name;
    }
    // Only the two photos, all in the cache.
    EXPECT_EQ(phototest::sortedNames(cache.path).size(), 2u);
    EXPECT_TRUE(isFifo(folder.file("pipe.jpg")));
}

} // namespace
} // namespace batchtest
