// The bookkeeping of photos derived from the user's pictures: what is imported into the
// cache, what is imported again, what is removed, and what is never touched.
#include "photos/DerivedCache.h"
#include "photos/DerivedPhotos.h"
#include "photos/ImportJob.h"
#include "photos/ImportedPhotoFile.h"

#include "ImportFixtures.h"
#include "PhotoFolders.h"

#include "platform/Files.h"

#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using phototest::readBytes;
using phototest::sorted;
using phototest::writeBytes;

constexpr int kSide = 32;
constexpr int64_t kSecond = 1'000'000'000;
// Files get this time unless a test says otherwise; "now" is long after it.
constexpr int64_t kOld = 1'600'000'000 * kSecond;
constexpr int64_t kNow = kOld + 3600 * kSecond;
constexpr int64_t kSettle = 2 * kSecond;

void setTime(const std::string& path, int64_t ns) {
    struct timespec times[2];
    times[0] = {static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)};
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class DerivedPhotosTest : public testing::Test {
protected:
    void put(const std::string& name, const std::string& bytes, int64_t time = kOld) {
        writeBytes(folder / name, bytes);
        setTime(folder / name, time);
    }
    void putPicture(const std::string& name, const char* format, int width = 64, int height = 48,
                    int64_t time = kOld) {
        put(name, importtest::encode(importtest::quadrants(width, height), format).toStdString(),
            time);
    }
    ImportPlan plan() const { return planImports(folder.path, target, kNow, kSettle); }
    // Where the picture's photo is in the cache, for the picture as it is now.
    std::string entryFor(const std::string& name) const {
        const std::string original = folder / name;
        return cacheEntryPath(cache.path, original, *fileStamp(original), derivedFormOf(target));
    }
    void importAll() {
        for (const std::string& name : plan().toImport)
            ASSERT_EQ(importIntoFolder(folder.path, name, target).result, ImportJobResult::Imported)
                << name;
    }

    phototest::TempFolder folder;
    phototest::TempFolder cache;
    ImportTarget target{kSide, kSide, true, true, cache.path};
};

TEST(DerivedNamesTest, WhatIsImportedAndWhatIsDerived) {
    for (const char* name : {"a.jpg", "B.JPEG", "c.png", "d.webp", "e.tif", "f.TIFF", "g.gif",
                             "IMG_0001.HEIC", "h.heif", "i.bmp", "j.jpe", "k.jfif"})
        EXPECT_TRUE(isImportableName(name)) << name;
    for (const char* name : {"a.dat", "notes.txt", "jpg", ".jpg", ".hidden.jpg", "a.jpg.part",
                             "movie.mp4", "a.jpg.norvi.dat", "_.bmp", ""})
        EXPECT_FALSE(isImportableName(name)) << name;

    EXPECT_EQ(derivedNameFor("IMG 1.jpg"), "IMG 1.jpg.norvi.dat");
    for (const char* name : {"photo.dat", ".norvi.dat", "a.norvi.dat.bak", "a.jpg"})
        EXPECT_FALSE(isDerivedName(name)) << name;
    // Long names keep their start and end in a hash of the whole name: two names that differ
    // only after the cut get two derived photos, each within the length a folder can hold.
    const std::string start(240, 'a');
    const std::string first = derivedNameFor(start + "1.jpg");
    const std::string second = derivedNameFor(start + "2.jpg");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_LE(name.size(), kLongestDerivedName);
        EXPECT_TRUE(isDerivedName(name));
        EXPECT_EQ(name.substr(0, 10), start.substr(0, 10));
    }
    EXPECT_EQ(derivedNameFor(start + "1.jpg"), first); // the same every time
    // Never cut inside a character.
    const std::string japanese = derivedNameFor(std::string(80, 'x') + [] {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "写";
        return text;
    }() + ".jpg");
    EXPECT_TRUE(QString::fromUtf8(japanese.data(), qsizetype(japanese.size())).toUtf8() ==
                QByteArray(japanese.data(), qsizetype(japanese.size())));

    EXPECT_EQ(countShowCandidates({"a.dat", "b.jpg", "b.jpg.norvi.dat", "gone.png.norvi.dat",
                                   "note.txt", "c.HEIC", "d.DAT"}),
              4u);
}

TEST_F(DerivedPhotosTest, ImportsEachPictureOnceIntoTheCacheWithTheMarkAndTheShowsForm) {
    putPicture("a.jpg", "JPG");
    putPicture("b.png", "PNG");
    putPicture("c-other-size.bmp", "BMP", 40, 20);
    put("d-texture-size.bmp",
        importtest::encode(importtest::quadrants(kSide, kSide), "BMP").toStdString());
    put("windows.dat", phototest::photoBytes(1));
    put("notes.txt", "text");

    EXPECT_EQ(sorted(plan().toImport),
              (std::vector<std::string>{"a.jpg", "b.png", "c-other-size.bmp"}));
    const auto listingBefore = phototest::sortedNames(folder.path);
    importAll();

    for (const char* name : {"a.jpg", "b.png", "c-other-size.bmp"}) {
        const auto header = readDerivedHeader(entryFor(name));
        ASSERT_TRUE(header) << name;
        EXPECT_EQ(header->width, kSide);
        EXPECT_EQ(header->height, kSide);
        EXPECT_TRUE(header->scrambled);
        EXPECT_TRUE(isGoodCacheEntry(entryFor(name), derivedFormOf(target))) << name;
        // For the user alone.
        struct stat info;
        ASSERT_EQ(::stat(entryFor(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    EXPECT_EQ(phototest::sortedNames(cache.path).size(), 3u);
    // Nothing was written beside the pictures.
    EXPECT_EQ(phototest::sortedNames(folder.path), listingBefore);
    EXPECT_FALSE(readDerivedHeader(folder / "windows.dat"));
    EXPECT_EQ(readBytes(folder / "windows.dat"), phototest::photoBytes(1));

    // The next start finds nothing to do.
    const ImportPlan again = plan();
    EXPECT_TRUE(again.toImport.empty());
    EXPECT_TRUE(again.leftovers.empty());
    EXPECT_TRUE(again.settling.empty());
}

TEST_F(DerivedPhotosTest, ChangedOriginalsAndChangedTargetsAreImportedAgain) {
    putPicture("a.jpg", "JPG");
    putPicture("b.png", "PNG");
    importAll();

    putPicture("a.jpg", "JPG", 80, 60, kOld + kSecond);
    EXPECT_EQ(plan().toImport, std::vector<std::string>{"a.jpg"});
    importAll();
    EXPECT_TRUE(plan().toImport.empty());

    for (ImportTarget changed : {ImportTarget{kSide * 2, kSide, true, true, cache.path},
                                 ImportTarget{kSide, kSide, false, true, cache.path}}) {
        EXPECT_EQ(sorted(planImports(folder.path, changed, kNow, kSettle).toImport),
                  (std::vector<std::string>{"a.jpg", "b.png"}));
    }
    target.scrambled = false;
    importAll();
    EXPECT_FALSE(readDerivedHeader(entryFor("b.png"))->scrambled);
}

// The earlier way left "<name>.norvi.dat" beside each picture: those with Norvi's mark are
// leftovers to remove, whether their original is still there or not; a ".dat" of such a
// name without the mark is the user's.
TEST_F(DerivedPhotosTest, OnlyMarkedNorviDatFilesBesidePicturesAreLeftovers) {
    putPicture("a.jpg", "JPG");
    putPicture("b.png", "PNG");
    const std::string marked = importedPhotoBytes(importtest::quadrants(kSide, kSide));
    put("a.jpg.norvi.dat", marked);
    put("gone.png.norvi.dat", marked);
    put("x.jpg.norvi.dat", phototest::photoBytes(2));
    put("windows.dat", phototest::photoBytes(3));

    const ImportPlan found = plan();
    EXPECT_EQ(sorted(found.leftovers),
              (std::vector<std::string>{"a.jpg.norvi.dat", "gone.png.norvi.dat"}));
    // A leftover stands in the way of nothing: its picture goes into the cache.
    EXPECT_EQ(sorted(found.toImport), (std::vector<std::string>{"a.jpg", "b.png"}));
    EXPECT_TRUE(found.blocked.empty());
}

TEST_F(DerivedPhotosTest, OnlyThePicturesAsTheyAreNowAreWantedInTheCache) {
    putPicture("a.jpg", "JPG");
    putPicture("b.png", "PNG");
    importAll();
    const std::string before = entryFor("a.jpg");
    std::filesystem::remove(folder / "b.png");
    putPicture("a.jpg", "JPG", 80, 60, kOld + kSecond);

    const ImportPlan found = plan();
    EXPECT_EQ(found.wantedEntries,
              std::vector<std::string>{platform::fileNamePart(entryFor("a.jpg"))});
    EXPECT_EQ(dropCacheEntriesExcept(cache.path,
                                     {found.wantedEntries.begin(), found.wantedEntries.end()}),
              2u);
    EXPECT_FALSE(std::filesystem::exists(before));
}

TEST_F(DerivedPhotosTest, AForeignFileOfTheDerivedNameIsNeverReplaced) {
    putPicture("a.jpg", "JPG");
    put("a.jpg.norvi.dat", phototest::photoBytes(4));

    EXPECT_TRUE(plan().toImport.empty());
    EXPECT_EQ(plan().blocked, std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(importIntoFolder(folder.path, "a.jpg", target).result, ImportJobResult::NameTaken);
    EXPECT_EQ(readBytes(folder / "a.jpg.norvi.dat"), phototest::photoBytes(4));
}

TEST_F(DerivedPhotosTest, FilesStillBeingWrittenWaitAndBrokenOnesAreReportedNotWritten) {
    putPicture("fresh.jpg", "JPG", 64, 48, kNow - kSecond);
    const std::string jpeg = importtest::encode(importtest::quadrants(64, 48), "JPG").toStdString();
    put("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    put("text.png", "not a picture at all");

    const ImportPlan found = plan();
    EXPECT_EQ(found.settling, std::vector<std::string>{"fresh.jpg"});
    EXPECT_EQ(sorted(found.toImport), (std::vector<std::string>{"cut.jpg", "text.png"}));
    for (const char* name : {"cut.jpg", "text.png"}) {
        const ImportJobOutcome outcome = importIntoFolder(folder.path, name, target);
        EXPECT_EQ(outcome.result, ImportJobResult::Failed) << name;
        EXPECT_STRNE(importFailureText(outcome), "") << name;
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(name) + ".norvi.dat")));
    }
    EXPECT_TRUE(phototest::sortedNames(cache.path).empty());
    // Nothing but the originals: no temporary file is left behind either.
    EXPECT_EQ(phototest::sortedNames(folder.path),
              (std::vector<std::string>{"cut.jpg", "fresh.jpg", "text.png"}));
}

TEST_F(DerivedPhotosTest, TheLogSaysWhichFileAndWhy) {
    ImportLog log(folder / "import.log");
    log.add("/photos/cut.jpg", "壊れているか途中で切れています");
    log.add("/photos/x.png", "画像として読めません");
    const std::string text = readBytes(folder / "import.log");
    EXPECT_NE(text.find("/photos/cut.jpg\t壊れているか途中で切れています\n"), std::string::npos);
    EXPECT_NE(text.find("/photos/x.png\t画像として読めません\n"), std::string::npos);
    EXPECT_LT(text.find("cut.jpg"), text.find("x.png"));
}

} // namespace
