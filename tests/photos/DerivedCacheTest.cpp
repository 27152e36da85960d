// The cache of imported photos: one entry per original and texture form, never a damaged
// one shown, and the entries used longest ago dropped when the cache is over its limit.
#include "photos/DerivedCache.h"
#include "photos/ImportJob.h"
#include "photos/ImportedPhotoFile.h"

#include "ImportFixtures.h"
#include "PhotoFolders.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace {

using phototest::readBytes;
using phototest::writeBytes;

constexpr int kSide = 16;
constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kOld = 1'600'000'000 * kSecond;
const DerivedForm kForm{kSide, kSide, true};

void setTime(const std::string& path, int64_t ns) {
    struct timespec times[2];
    times[0] = {static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)};
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string photo(const DerivedForm& form = kForm) {
    return importedPhotoBytes(importtest::quadrants(form.width, form.height), form.scrambled);
}

TEST(DerivedCacheTest, EachFieldOfTheIdentityAndTheFormMakesAnotherEntry) {
    const std::string path = "/home/u/Pictures/2023/IMG_1.jpg";
    const FileStamp stamp{1000, kOld};
    const std::string base = cacheEntryName(path, stamp, kForm);
    EXPECT_TRUE(isCacheEntryName(base));
    EXPECT_EQ(cacheEntryName(path, stamp, kForm), base); // the same every time
    EXPECT_EQ(cacheEntryPath("/c", path, stamp, kForm), "/c/" + base);

    struct Case {
        const char* what;
        std::string path;
        FileStamp stamp;
        DerivedForm form;
    };
    const Case cases[] = {
        {"path", "/home/u/Pictures/2023/IMG_2.jpg", stamp, kForm},
        {"path bytes after a NUL-free prefix", path + "x", stamp, kForm},
        {"size", path, {1001, kOld}, kForm},
        {"mtime by one ns", path, {1000, kOld + 1}, kForm},
        {"width", path, stamp, {kSide + 1, kSide, true}},
        {"height", path, stamp, {kSide, kSide + 1, true}},
        {"scrambled", path, stamp, {kSide, kSide, false}},
    };
    std::set<std::string> names{base};
    for (const Case& c : cases) {
        const std::string name = cacheEntryName(c.path, c.stamp, c.form);
        EXPECT_TRUE(isCacheEntryName(name)) << c.what;
        EXPECT_TRUE(names.insert(name).second) << c.what;
    }
    for (const char* name : {"given-up", "abc.dat", ".tmp", "IMG_1.jpg.norvi.dat"})
        EXPECT_FALSE(isCacheEntryName(name)) << name;
}

TEST(DerivedCacheTest, ADamagedEntryIsNotUsedAndIsMadeAgain) {
    phototest::TempFolder cache;
    const std::string entry = cache / cacheEntryName("/p/a.jpg", {10, kOld}, kForm);
    const std::string good = photo();
    ASSERT_TRUE(storeCacheEntry(entry, good));
    EXPECT_TRUE(isGoodCacheEntry(entry, kForm));
    struct stat info;
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<int64_t>(good.size()), cacheEntryBytes(kForm));

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string noMark = good;
    noMark[6] = 'X';
    std::string otherWidth = good;
    otherWidth[18] = static_cast<char>(otherWidth[18] ^ 1);
    const Damage damages[] = {
        {"cut by a byte", good.substr(0, good.size() - 1)},
        {"one byte too many", good + '\0'},
        {"only the headers", good.substr(0, 54)},
        {"empty", ""},
        {"without the mark", noMark},
        {"another width", otherWidth},
        {"the other form", photo({kSide, kSide, false})},
        {"another height", photo({kSide, kSide * 2, true})},
    };
    for (const Damage& d : damages) {
        writeBytes(entry, d.bytes);
        EXPECT_FALSE(isGoodCacheEntry(entry, kForm)) << d.what;
        // Made again in its place.
        ASSERT_TRUE(storeCacheEntry(entry, good)) << d.what;
        EXPECT_TRUE(isGoodCacheEntry(entry, kForm)) << d.what;
        EXPECT_EQ(readBytes(entry), good) << d.what;
    }
    EXPECT_FALSE(isGoodCacheEntry(cache / "missing.dat", kForm));
}

// Through the import: a damaged entry makes its picture one to import again.
TEST(DerivedCacheTest, AnImportReplacesADamagedEntry) {
    phototest::TempFolder folder;
    phototest::TempFolder cache;
    writeBytes(folder / "a.jpg",
               importtest::encode(importtest::quadrants(40, 30), "JPG").toStdString());
    setTime(folder / "a.jpg", kOld);
    const ImportTarget target{kSide, kSide, true, false, cache.path};
    const std::string entry =
        cacheEntryPath(cache.path, folder / "a.jpg", *fileStamp(folder / "a.jpg"), kForm);
    ASSERT_EQ(importIntoFolder(folder.path, "a.jpg", target).result, ImportJobResult::Imported);
    EXPECT_TRUE(planImports(folder.path, target, kOld + 3600 * kSecond, 0).toImport.empty());

    writeBytes(entry, readBytes(entry).substr(0, 100));
    EXPECT_EQ(planImports(folder.path, target, kOld + 3600 * kSecond, 0).toImport,
              std::vector<std::string>{"a.jpg"});
    ASSERT_EQ(importIntoFolder(folder.path, "a.jpg", target).result, ImportJobResult::Imported);
    EXPECT_TRUE(isGoodCacheEntry(entry, kForm));
}

class CacheTrimTest : public testing::Test {
protected:
    // Entries 0..3, used in that order: 0 longest ago.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            entries.push_back(cache / cacheEntryName("/p/" + std::to_string(i), {1, kOld}, kForm));
            ASSERT_TRUE(storeCacheEntry(entries.back(), photo()));
            setTime(entries.back(), kOld + i * kSecond);
        }
        // Other files in the cache folder are neither counted nor dropped.
        writeBytes(cache / "given-up", std::string(10'000, 'g'));
    }
    std::vector<bool> present() const {
        std::vector<bool> result;
        for (const std::string& entry : entries)
            result.push_back(platform::isRegularFile(entry));
        return result;
    }
    const int64_t one = cacheEntryBytes(kForm);
    phototest::TempFolder cache;
    std::vector<std::string> entries;
};

TEST_F(CacheTrimTest, TheEntriesUsedLongestAgoGoFirstAndOnlyAsManyAsNeeded) {
    EXPECT_EQ(cacheBytes(listCacheEntries(cache.path)), 4 * one);
    EXPECT_EQ(trimCache(cache.path, 4 * one, {}), 4 * one);
    EXPECT_EQ(present(), (std::vector<bool>{true, true, true, true}));
    // Entry 0 is shown again: it is now the one used last.
    markCacheEntryUsed(entries[0]);
    EXPECT_EQ(trimCache(cache.path, 2 * one + one / 2, {}), 2 * one);
    EXPECT_EQ(present(), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(platform::isRegularFile(cache / "given-up"));
}

TEST_F(CacheTrimTest, TheBatchInUseAndWhatThisLookMadeAreNeverDropped) {
    // The batch being built holds the two used longest ago.
    const std::set<std::string> batch{entries[0], entries[1]};
    EXPECT_EQ(trimCache(cache.path, one, batch), 2 * one);
    EXPECT_EQ(present(), (std::vector<bool>{true, true, false, false}));
    // Everything kept: over the limit rather than without the batch.
    EXPECT_EQ(trimCache(cache.path, 0, batch), 2 * one);
    EXPECT_EQ(present(), (std::vector<bool>{true, true, false, false}));
    // Entries used since the look began are kept too.
    EXPECT_EQ(trimCache(cache.path, 0, {}, kOld + kSecond), one);
    EXPECT_EQ(present(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(CacheTrimTest, EntriesNoPictureWantsAreDropped) {
    const std::unordered_set<std::string> wanted{platform::fileNamePart(entries[2])};
    EXPECT_EQ(dropCacheEntriesExcept(cache.path, wanted), 3u);
    EXPECT_EQ(present(), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(platform::isRegularFile(cache / "given-up"));
}

} // namespace
