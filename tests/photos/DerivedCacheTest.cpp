// The cache of imported photos: one entry per original and texture form, never a damaged
// one shown, and the entries used longest ago dropped when the cache is over its limit,
// those not shown yet only after every shown one and only when asked to.
#include "photos/DerivedCache.h"
#include "photos/ImportJob.h"
#include "photos/ImportedPhotoFile.h"

#include "ImportFixtures.h"
#include "PhotoFolders.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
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

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * kSecond + now.tv_nsec;
}

// A photo is stored not shown yet, dated when it was stored; its first show makes it shown,
// dated then. An import stores it so too.
TEST(DerivedCacheTest, AStoredPhotoWaitsForItsFirstShow) {
    phototest::TempFolder cache;
    const std::string entry = cache / cacheEntryName("/p/a.jpg", {10, kOld}, kForm);
    const int64_t before = nowNs();
    ASSERT_TRUE(storeCacheEntry(entry, photo()));
    const int64_t after = nowNs();
    EXPECT_FALSE(isShownCacheEntry(entry));
    auto listed = listCacheEntries(cache.path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].shown);
    // The file system's clock may run a tick behind the process's.
    EXPECT_GE(listed[0].lastUsedNs, before - kSecond);
    EXPECT_LE(listed[0].lastUsedNs, after + kSecond);
    EXPECT_EQ(countUnshownCacheEntries(cache.path), 1u);
    EXPECT_TRUE(isGoodCacheEntry(entry, kForm)) << "the mark leaves the entry good to show";

    setTime(entry, kOld);
    markCacheEntryUsed(entry);
    EXPECT_TRUE(isShownCacheEntry(entry));
    listed = listCacheEntries(cache.path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].shown);
    EXPECT_GE(listed[0].lastUsedNs, before - kSecond) << "dated by the show, not the store";
    EXPECT_EQ(countUnshownCacheEntries(cache.path), 0u);
    struct stat info;
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_FALSE(isShownCacheEntry(cache / "missing.dat"));

    // Through the import.
    phototest::TempFolder folder;
    writeBytes(folder / "b.jpg",
               importtest::encode(importtest::quadrants(40, 30), "JPG").toStdString());
    const ImportTarget target{kSide, kSide, true, false, cache.path};
    ASSERT_EQ(importIntoFolder(folder.path, "b.jpg", target).result, ImportJobResult::Imported);
    const std::string imported =
        cacheEntryPath(cache.path, folder / "b.jpg", *fileStamp(folder / "b.jpg"), kForm);
    EXPECT_FALSE(isShownCacheEntry(imported));
    EXPECT_EQ(countUnshownCacheEntries(cache.path), 1u);
    EXPECT_EQ(countUnshown(listCacheEntries(cache.path)), 1u);
}

// An entry an earlier version wrote has no mark: it counts as shown, dated by its time.
TEST(DerivedCacheTest, AnEntryOfAnEarlierVersionCountsAsShown) {
    phototest::TempFolder cache;
    const std::string entry = cache / cacheEntryName("/p/a.jpg", {10, kOld}, kForm);
    writeBytes(entry, photo());
    ASSERT_EQ(::chmod(entry.c_str(), 0600), 0);
    setTime(entry, kOld);
    EXPECT_TRUE(isShownCacheEntry(entry));
    const auto listed = listCacheEntries(cache.path);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].shown);
    EXPECT_EQ(listed[0].lastUsedNs, kOld);
    EXPECT_EQ(countUnshownCacheEntries(cache.path), 0u);
    EXPECT_EQ(trimCache(cache.path, 0, {}), 0);
    EXPECT_FALSE(platform::isRegularFile(entry));
}

class CacheTrimTest : public testing::Test {
protected:
    // Entries 0..3, shown in that order: 0 longest ago.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            entries.push_back(cache / cacheEntryName("/p/" + std::to_string(i), {1, kOld}, kForm));
            ASSERT_TRUE(storeCacheEntry(entries.back(), photo()));
            markCacheEntryUsed(entries.back());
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

// A picture imported before the shows of the others is still waiting for its first show:
// room is made from every shown entry before it goes.
TEST_F(CacheTrimTest, PhotosNotShownYetStayWhileShownOnesCanGo) {
    const std::string early = cache / cacheEntryName("/p/early", {1, kOld}, kForm);
    const std::string between = cache / cacheEntryName("/p/between", {1, kOld}, kForm);
    ASSERT_TRUE(storeCacheEntry(early, photo()));
    ASSERT_TRUE(storeCacheEntry(between, photo()));
    setTime(early, kOld - 10 * kSecond);
    setTime(between, kOld + kSecond + kSecond / 2);
    EXPECT_EQ(countUnshownCacheEntries(cache.path), 2u);

    EXPECT_EQ(trimCache(cache.path, 3 * one, {}), 3 * one);
    EXPECT_EQ(present(), (std::vector<bool>{false, false, false, true}));
    // Beyond the shown ones the cache stays over its limit rather than drop one not shown.
    EXPECT_EQ(trimCache(cache.path, 0, {}, INT64_MAX, UnshownEntries::Kept), 2 * one);
    EXPECT_EQ(present(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(platform::isRegularFile(early));
    EXPECT_TRUE(platform::isRegularFile(between));
}

// Asked to, a trim drops photos not shown yet too: after every shown one that may go, the
// one stored longest ago first, and never the batch in use or what this look made.
TEST(CacheTrimUnshownTest, WhenAskedTheyGoStoredLongestAgoFirst) {
    // Shown at kOld and kOld + 1 s; not shown, stored at kOld - 5 s and kOld + 5 s.
    struct Dated {
        bool shown;
        int64_t ns;
    };
    const Dated dated[] = {{true, kOld},
                           {true, kOld + kSecond},
                           {false, kOld - 5 * kSecond},
                           {false, kOld + 5 * kSecond}};
    struct Case {
        const char* what;
        int entriesAllowed;
        std::set<int> keep;
        int64_t keepUsedFrom;
        UnshownEntries unshown;
        std::vector<bool> present; // shown 0, shown 1, unshown 0, unshown 1
    };
    const Case cases[] = {
        {"a shown one is enough",
         3,
         {},
         INT64_MAX,
         UnshownEntries::DroppedWhenNeeded,
         {false, true, true, true}},
        {"the shown ones first, then the one stored first",
         1,
         {},
         INT64_MAX,
         UnshownEntries::DroppedWhenNeeded,
         {false, false, false, true}},
        {"all", 0, {}, INT64_MAX, UnshownEntries::DroppedWhenNeeded, {false, false, false, false}},
        {"not asked", 0, {}, INT64_MAX, UnshownEntries::Kept, {false, false, true, true}},
        {"used or stored since the look began",
         0,
         {},
         kOld,
         UnshownEntries::DroppedWhenNeeded,
         {true, true, false, true}},
        {"the batch in use",
         0,
         {2},
         INT64_MAX,
         UnshownEntries::DroppedWhenNeeded,
         {false, false, true, false}},
    };
    const int64_t one = cacheEntryBytes(kForm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        phototest::TempFolder cache;
        std::vector<std::string> entries;
        std::set<std::string> keep;
        for (const Dated& d : dated) {
            entries.push_back(
                cache / cacheEntryName("/p/" + std::to_string(entries.size()), {1, kOld}, kForm));
            ASSERT_TRUE(storeCacheEntry(entries.back(), photo()));
            if (d.shown)
                markCacheEntryUsed(entries.back());
            setTime(entries.back(), d.ns);
            if (c.keep.count(static_cast<int>(entries.size() - 1)))
                keep.insert(entries.back());
        }
        const auto present = [&] {
            std::vector<bool> result;
            for (const std::string& entry : entries)
                result.push_back(platform::isRegularFile(entry));
            return result;
        };
        ASSERT_EQ(present(), (std::vector<bool>{true, true, true, true}));
        const auto kept = std::count(c.present.begin(), c.present.end(), true);
        EXPECT_EQ(trimCache(cache.path, c.entriesAllowed * one, keep, c.keepUsedFrom, c.unshown),
                  kept * one);
        EXPECT_EQ(present(), c.present);
    }
}

TEST_F(CacheTrimTest, EntriesNoPictureWantsAreDropped) {
    const std::unordered_set<std::string> wanted{platform::fileNamePart(entries[2])};
    EXPECT_EQ(dropCacheEntriesExcept(cache.path, wanted), 3u);
    EXPECT_EQ(present(), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(platform::isRegularFile(cache / "given-up"));
}

} // namespace
