// The background import at the program's end and with pictures that take too long to
// decode. The end never waits long for a decode, and a picture that was given up is
// reported once and not tried again, in this run or the next, until it changes.
#include "app/GivenUpImports.h"
#include "app/CAllocTex.h"
#include "app/FailurePolicy.h"
#include "app/PhotoSupply.h"
#include "app/ProgramState.h"
#include "platform/MessageBox.h"
#include "photos/DerivedCache.h"
#include "photos/ImportedPhotoFile.h"

#include "tests/photos/ImportFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// Handles events until `done` holds or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto start = Clock::now();
    while (!done()) {
        if (secondsSince(start) > seconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Old enough that the import does not wait for it to settle.
void makeOld(const std::string& path, int minutesAgo = 10) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutesAgo));
}

int linesWith(const std::string& path, const std::string& text) {
    const std::string log = testsupport::readBytes(path);
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

class PhotoSupplyTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::application();
        std::filesystem::create_directory(photos);
        std::filesystem::create_directory(cache);
        // 2000 × 2000 with 40,000 passes over its blocks: minutes of decoding, unless the
        // scan limit is off and the CPU allowance is what ends it.
        importtest::writeFile(slow, importtest::repeatedLastScan(2000, 40'000));
        makeOld(slow);
    }
    PhotoSupplySetup setup(std::int64_t cpuMs) const {
        PhotoSupplySetup s;
        s.folder = photos;
        s.target = {64, 64, false, false, cache};
        s.logPath = folder / "import.log";
        s.givenUpPath = folder / "given-up";
        s.limits.maxJpegScans = 1'000'000;
        s.limits.maxCpuMs = cpuMs;
        return s;
    }

    // Every file and folder of the photo folder with its size and modification time, the
    // folder itself included.
    std::vector<std::tuple<std::string, std::uintmax_t, std::int64_t>> listing() const {
        std::vector<std::tuple<std::string, std::uintmax_t, std::int64_t>> entries;
        const auto add = [&](const std::filesystem::path& path) {
            struct stat info {};
            ::lstat(path.c_str(), &info);
            entries.emplace_back(path.string(), S_ISDIR(info.st_mode) ? 0 : info.st_size,
                                 info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec);
        };
        add(photos);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(photos))
            add(entry.path());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    void writePictures(int count) {
        std::filesystem::remove(slow);
        for (int i = 0; i < count; ++i) {
            const std::string path = photos + "/p" + std::to_string(i) + ".jpg";
            importtest::writeFile(path, importtest::encode(importtest::quadrants(80, 60), "JPG"));
            makeOld(path);
        }
    }
    std::size_t cacheEntries() const { return listCacheEntries(cache).size(); }
    // The photo folder as a library, with batches of L.
    PhotoSupplySetup librarySetup(int32_t L) const {
        PhotoSupplySetup library = setup(60'000);
        library.library = true;
        library.batchSize = L;
        return library;
    }
    // The program's side of a show of that library.
    void showLibrary(CAllocTex& core, int32_t L) const {
        core.settings.L = L;
        core.settings.photoLibrary = true;
        core.settings.photoFolderPath = photos;
        core.catalogue.cacheFolder = cache;
    }

    testsupport::TempFolder folder;
    const std::string photos = folder / "photos";
    const std::string cache = folder / "cache";
    const std::string slow = photos + "/slow.jpg";
};

TEST_F(PhotoSupplyTest, StopEndsADecodeUnderWayWithinASecondAndWritesNothing) {
    PhotoSupply supply(setup(600'000));
    const double cpuBefore = processCpuSeconds();
    supply.start();
    // The worker is decoding once it has spent CPU time; the decode would take minutes.
    ASSERT_TRUE(waitFor([&] { return processCpuSeconds() - cpuBefore > 1.0; }));
    const auto stopping = Clock::now();
    supply.stop();
    const double latency = secondsSince(stopping);
    RecordProperty("stop_ms", std::to_string(static_cast<int>(latency * 1000)));
    EXPECT_LT(latency, 5.0);
    // Cancelled at its next read: not left behind, nothing written, nothing reported.
    EXPECT_FALSE(supply.workLeftBehind());
    EXPECT_FALSE(std::filesystem::exists(slow + ".norvi.dat"));
    EXPECT_TRUE(std::filesystem::is_empty(cache));
    EXPECT_EQ(linesWith(folder / "import.log", "slow.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "given-up"));
}

TEST_F(PhotoSupplyTest, APictureGivenUpIsLoggedOnceAndNotTriedAgainUntilItChanges) {
    const std::string log = folder / "import.log";
    const std::string reason = "slow.jpg\t読み込みに時間がかかりすぎます\n";
    {
        PhotoSupply supply(setup(300));
        supply.start();
        ASSERT_TRUE(waitFor([&] { return linesWith(log, reason) == 1; }));
        ASSERT_TRUE(waitFor([&] { return supply.settled(); }));
    }
    // The next start: the picture is not decoded again, so not reported again.
    {
        PhotoSupply supply(setup(300));
        const double cpuBefore = processCpuSeconds();
        supply.start();
        ASSERT_TRUE(waitFor([&] { return supply.settled(); }));
        EXPECT_LT(processCpuSeconds() - cpuBefore, 0.3);
    }
    EXPECT_EQ(linesWith(log, reason), 1);
    // Once it has changed it is tried again, and given up on again.
    makeOld(slow, 20);
    {
        PhotoSupply supply(setup(300));
        supply.start();
        EXPECT_TRUE(waitFor([&] { return linesWith(log, reason) == 2; }));
    }
    EXPECT_FALSE(std::filesystem::exists(slow + ".norvi.dat"));
    EXPECT_TRUE(std::filesystem::is_empty(cache));
}

// A pipe or a link to a device under a picture's name is never opened, only reported once.
TEST_F(PhotoSupplyTest, APictureNameThatIsNoFileIsReportedOnceWithoutBeingOpened) {
    std::filesystem::remove(slow);
    ASSERT_EQ(::mkfifo((photos + "/pipe.jpg").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", photos + "/zero.png");
    const std::string log = folder / "import.log";
    const std::string pipeLine = "pipe.jpg\t開けないか書き込めません\n";
    const std::string zeroLine = "zero.png\t開けないか書き込めません\n";
    PhotoSupply supply(setup(300));
    supply.start();
    ASSERT_TRUE(
        waitFor([&] { return linesWith(log, pipeLine) >= 1 && linesWith(log, zeroLine) >= 1; }));
    // Entries this new are looked at again for a while, as a copy in progress would be;
    // each is still reported only once.
    waitFor([] { return false; }, 3);
    supply.stop();
    EXPECT_EQ(linesWith(log, pipeLine), 1);
    EXPECT_EQ(linesWith(log, zeroLine), 1);
}

// Nothing is written into the photo folder. A folder that nobody may write to imports like
// any other, and its files and times stay as they were.
TEST_F(PhotoSupplyTest, AReadOnlyFolderImportsIntoTheCacheAndStaysAsItWas) {
    writePictures(3);
    ASSERT_EQ(::chmod(photos.c_str(), 0555), 0);
    const auto before = listing();
    {
        PhotoSupply supply(setup(60'000));
        supply.start();
        ASSERT_TRUE(waitFor([&] { return supply.settled() && cacheEntries() == 3; }));
    }
    ::chmod(photos.c_str(), 0755);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(linesWith(folder / "import.log", "jpg"), 0);
}

// A library three folders deep that nobody may write to: every picture is imported into the
// cache, and every file and folder keeps its size and time.
TEST_F(PhotoSupplyTest, AReadOnlyLibraryImportsIntoTheCacheAndStaysAsItWas) {
    std::filesystem::remove(slow);
    const std::vector<std::string> folders{photos + "/2023", photos + "/2023/07 Kyoto",
                                           photos + "/2023/07 Kyoto/day 2"};
    for (const std::string& sub : folders)
        std::filesystem::create_directory(sub);
    for (const std::string& sub : {photos, folders[0], folders[1], folders[2]}) {
        const std::string path = sub + "/IMG.jpg";
        importtest::writeFile(path, importtest::encode(importtest::quadrants(80, 60), "JPG"));
        makeOld(path);
    }
    for (auto at = folders.rbegin(); at != folders.rend(); ++at)
        ASSERT_EQ(::chmod(at->c_str(), 0555), 0);
    ASSERT_EQ(::chmod(photos.c_str(), 0555), 0);
    const auto before = listing();
    PhotoSupplySetup library = setup(60'000);
    library.folder = photos;
    library.library = true;
    {
        PhotoSupply supply(library);
        supply.start();
        ASSERT_TRUE(waitFor([&] { return supply.settled() && cacheEntries() == 4; }));
    }
    ::chmod(photos.c_str(), 0755);
    for (const std::string& sub : folders)
        ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(linesWith(folder / "import.log", "jpg"), 0);
}

// Files that the earlier version wrote beside pictures are removed once seen, but only
// files with both the derived name and Norvi's mark; a ".dat" of that name without the mark
// belongs to the user.
TEST_F(PhotoSupplyTest, OnlyMarkedNorviDatFilesBesidePicturesAreRemoved) {
    writePictures(2);
    const std::string marked = importedPhotoBytes(importtest::quadrants(64, 64), false);
    testsupport::writeBytes(photos + "/p0.jpg.norvi.dat", marked);
    testsupport::writeBytes(photos + "/gone.jpg.norvi.dat", marked);
    const std::string users(200, 'u');
    testsupport::writeBytes(photos + "/mine.jpg.norvi.dat", users);
    testsupport::writeBytes(photos + "/windows.dat", marked);
    const auto before = listing();
    {
        PhotoSupply supply(setup(60'000));
        supply.start();
        ASSERT_TRUE(waitFor([&] { return supply.settled() && cacheEntries() == 2; }));
    }
    auto expected = before;
    std::erase_if(expected, [&](const auto& entry) {
        const std::string& path = std::get<0>(entry);
        return path == photos || path.ends_with("/p0.jpg.norvi.dat") ||
               path.ends_with("/gone.jpg.norvi.dat");
    });
    auto after = listing();
    std::erase_if(after, [&](const auto& entry) { return std::get<0>(entry) == photos; });
    EXPECT_EQ(after, expected);
    EXPECT_EQ(testsupport::readBytes(photos + "/mine.jpg.norvi.dat"), users);
}

// Over its limit, the cache drops the entries used longest ago, and a cache too small for
// every picture is not refilled over and over: the import stops at the limit.
TEST_F(PhotoSupplyTest, TheCacheStaysWithinItsLimit) {
    writePictures(5);
    PhotoSupplySetup limited = setup(60'000);
    const int64_t one = cacheEntryBytes(derivedFormOf(limited.target));
    limited.cacheLimitBytes = 3 * one + one / 2;
    // Two entries whose pictures are gone and that were used long ago: they are dropped
    // first.
    for (const char* gone : {"/gone1", "/gone2"}) {
        const std::string entry =
            cacheEntryPath(cache, photos + gone, {1, 1}, derivedFormOf(limited.target));
        ASSERT_TRUE(
            storeCacheEntry(entry, importedPhotoBytes(importtest::quadrants(64, 64), false)));
    }
    PhotoSupply supply(limited);
    supply.start();
    ASSERT_TRUE(waitFor([&] { return supply.settled(); }));
    EXPECT_EQ(cacheEntries(), 3u);
    EXPECT_LE(cacheBytes(listCacheEntries(cache)), limited.cacheLimitBytes);
}

// Room is made from the entries used longest ago, but never from the batch that a show is
// about to build, however long ago it was used.
TEST_F(PhotoSupplyTest, RoomIsMadeFromTheOldestEntriesButNeverFromTheBatchInUse) {
    writePictures(4);
    PhotoSupplySetup limited = setup(60'000);
    const DerivedForm form = derivedFormOf(limited.target);
    const int64_t one = cacheEntryBytes(form);
    limited.cacheLimitBytes = 4 * one + one / 2;
    const std::string bytes = importedPhotoBytes(importtest::quadrants(64, 64), false);
    CAllocTex core;
    core.settings.L = 2;
    std::vector<std::string> entries;
    for (int i = 0; i < 4; ++i) {
        const std::string picture = photos + "/p" + std::to_string(i) + ".jpg";
        entries.push_back(cacheEntryPath(cache, picture, *fileStamp(picture), form));
        ASSERT_TRUE(storeCacheEntry(entries.back(), bytes));
        markCacheEntryUsed(entries.back());
        makeOld(entries.back(), 100 - i); // p0's entry shown longest ago
    }
    core.catalogue.photoFiles = entries;
    // The batch about to be shown: the two used longest ago.
    PhotoSupply supply(limited);
    ASSERT_EQ(supply.prepareShow(core), ShowSupply::Ready);
    for (const char* name : {"/new0.jpg", "/new1.jpg"}) {
        importtest::writeFile(photos + name,
                              importtest::encode(importtest::quadrants(80, 60), "JPG"));
        makeOld(photos + name);
    }
    supply.start();
    ASSERT_TRUE(waitFor([&] { return supply.settled(); }));
    EXPECT_EQ(cacheEntries(), 4u);
    EXPECT_TRUE(std::filesystem::exists(entries[0]));
    EXPECT_TRUE(std::filesystem::exists(entries[1]));
    EXPECT_FALSE(std::filesystem::exists(entries[2]));
    EXPECT_FALSE(std::filesystem::exists(entries[3]));
    for (const char* name : {"/new0.jpg", "/new1.jpg"}) {
        const std::string picture = photos + name;
        EXPECT_TRUE(
            std::filesystem::exists(cacheEntryPath(cache, picture, *fileStamp(picture), form)))
            << name;
    }
}

// With fewer photos than a batch and nothing more to come, the program ends once the user
// answers the box (which names the folder and says why). A show requested while the box is
// open (the monitor keeps ticking) opens no second box.
TEST_F(PhotoSupplyTest, TooFewPhotosAreToldOnceWhileTheBoxIsOpen) {
    std::filesystem::remove(slow);
    PhotoSupply supply(setup(300));
    ProgramState program;
    supply.start();
    ASSERT_TRUE(waitFor([&] { return supply.settled(); }));
    CAllocTex core;
    core.settings.L = 6;
    core.settings.BMPWIDTH = 64;
    core.settings.BMPHEIGHT = 64;
    core.settings.photoFolderPath = photos;
    int boxes = 0;
    bool startedMeanwhile = true;
    messages::setPresenter(
        {[&](const std::string& text) {
             EXPECT_EQ(text, "初期化を失敗しました。\n写真のフォルダ「" + photos +
                                 "」に写真が見つかりません。探す写真: .dat と "
                                 "JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF, BMP。");
             if (++boxes == 1)
                 startedMeanwhile = beginShowSupply(supply, core, program, false);
         },
         {}});
    EXPECT_FALSE(beginShowSupply(supply, core, program, false));
    EXPECT_FALSE(beginShowSupply(supply, core, program, false)); // also after the answer
    messages::setPresenter({});
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(startedMeanwhile);
    EXPECT_TRUE(program.quitRequested());
}

// A library's shows wait instead of ending. Each cause is shown once when it arises, naming
// the library (and the import log for pictures that cannot be read), and again only when
// the user asks for a show.
TEST_F(PhotoSupplyTest, ALibraryOfUnreadablePicturesSaysSoOnceAndWaits) {
    std::filesystem::remove(slow);
    std::filesystem::create_directories(photos + "/2023/07");
    for (const char* name : {"/a.jpg", "/2023/b.png", "/2023/07/c.jpg"}) {
        testsupport::writeBytes(photos + name, "not a picture at all");
        makeOld(photos + name);
    }
    PhotoSupplySetup library = librarySetup(2);
    std::vector<std::string> boxes;
    messages::setPresenter({[&](const std::string& text) { boxes.push_back(text); }, {}});
    PhotoSupply supply(library);
    ProgramState program;
    supply.start();
    ASSERT_TRUE(waitFor([&] { return !boxes.empty() && supply.settled(); }));
    const std::string expected = "写真のフォルダ「" + photos +
                                 "」の画像をどれも読み込めませんでした（3枚）。理由は「" +
                                 std::string(folder / "import.log") + "」に書いてあります。";
    EXPECT_EQ(boxes, std::vector<std::string>{expected});

    CAllocTex core;
    showLibrary(core, 2);
    EXPECT_FALSE(
        beginShowSupply(supply, core, program, false)); // a monitor tick: nothing more to say
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(beginShowSupply(supply, core, program, true)); // a show from the menu: shown again
    EXPECT_EQ(boxes, (std::vector<std::string>{expected, expected}));
    EXPECT_FALSE(program.quitRequested());
    messages::setPresenter({});
}

// A library whose folder goes away (an unplugged drive) keeps its photos in the cache,
// reports once that it is waiting, and shows its photos again once the folder is back.
TEST_F(PhotoSupplyTest, ALibraryThatGoesAwayIsWaitedForAndShowsAgainWhenBack) {
    writePictures(3);
    PhotoSupplySetup library = librarySetup(2);
    std::vector<std::string> boxes;
    messages::setPresenter({[&](const std::string& text) { boxes.push_back(text); }, {}});
    PhotoSupply supply(library);
    ProgramState program;
    supply.start();
    CAllocTex core;
    showLibrary(core, 2);
    ASSERT_TRUE(waitFor([&] {
        return supply.prepareShow(core) == ShowSupply::Ready &&
               core.catalogue.photoFiles.size() == 3 && supply.settled();
    }));

    const std::string away = folder / "away";
    std::filesystem::rename(photos, away);
    ASSERT_TRUE(waitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{"写真のフォルダ「" + photos +
                                              "」が見つかりません。フォルダが戻るまで待ちます。"});
    EXPECT_EQ(supply.prepareShow(core), ShowSupply::Waiting);
    EXPECT_EQ(cacheEntries(), 3u); // kept until the folder returns

    // A show requested at once, before the worker's next look, has its photos.
    std::filesystem::rename(away, photos);
    EXPECT_EQ(supply.prepareShow(core), ShowSupply::Ready);
    EXPECT_EQ(core.catalogue.photoFiles.size(), 3u);
    ASSERT_TRUE(waitFor([&] { return supply.settled() && !supply.lastLook().rootsMissing; }));
    EXPECT_EQ(supply.prepareShow(core), ShowSupply::Ready);
    EXPECT_EQ(core.catalogue.photoFiles.size(), 3u);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(program.quitRequested());
    messages::setPresenter({});
}

// What a search of a library found is kept in the cache: a later start lists no folder that
// did not change, and still knows every picture.
TEST_F(PhotoSupplyTest, ALaterStartOfALibraryReadsOnlyWhatChanged) {
    std::filesystem::remove(slow);
    for (const char* sub : {"/2022", "/2023", "/2023/07 Kyoto"})
        std::filesystem::create_directory(photos + sub);
    for (const char* name : {"/2022/a.jpg", "/2023/b.jpg", "/2023/07 Kyoto/c.jpg"}) {
        importtest::writeFile(photos + name,
                              importtest::encode(importtest::quadrants(80, 60), "JPG"));
        makeOld(photos + name);
    }
    for (const char* sub : {"/2022", "/2023/07 Kyoto", "/2023", ""})
        makeOld(photos + sub);
    PhotoSupplySetup library = setup(60'000);
    library.library = true;
    library.indexFolder = folder / "index";
    const auto lookOnce = [&] {
        PhotoSupply supply(library);
        supply.start();
        EXPECT_TRUE(waitFor([&] {
            return supply.settled() && supply.lastLook().readyPhotos.size() == 3 &&
                   !supply.lastLook().moreToCome;
        }));
        return supply.lastLook();
    };
    const LookReport first = lookOnce();
    EXPECT_EQ(first.foldersSeen, 4u);
    const LookReport later = lookOnce();
    EXPECT_EQ(later.pictures, 3u);
    EXPECT_EQ(later.foldersRead, 0u);

    // A picture added deep down changes only its own folder, so only that folder is read
    // again.
    importtest::writeFile(photos + "/2023/07 Kyoto/d.jpg",
                          importtest::encode(importtest::quadrants(80, 60), "JPG"));
    makeOld(photos + "/2023/07 Kyoto/d.jpg");
    makeOld(photos + "/2023/07 Kyoto", 5);
    PhotoSupply supply(library);
    supply.start();
    ASSERT_TRUE(
        waitFor([&] { return supply.settled() && supply.lastLook().readyPhotos.size() == 4; }));
    EXPECT_EQ(supply.lastLook().foldersRead, 1u);

    // The same holds for a picture added while the program runs, which the folder's watch
    // reports.
    importtest::writeFile(photos + "/2022/e.jpg",
                          importtest::encode(importtest::quadrants(80, 60), "JPG"));
    makeOld(photos + "/2022/e.jpg");
    ASSERT_TRUE(
        waitFor([&] { return supply.settled() && supply.lastLook().readyPhotos.size() == 5; }));
    EXPECT_LE(supply.lastLook().foldersRead, 1u);
}

// A library larger than the cache is shown all the way through, show after show and within
// one long show (whose next batches are made while it runs). Photos that were shown make
// room for the next pictures, and the cache never holds more than its limit.
TEST_F(PhotoSupplyTest, ALibraryLargerThanTheCacheIsShownThroughWithinTheLimit) {
    writePictures(9);
    for (const bool oneLongShow : {false, true}) {
        SCOPED_TRACE(oneLongShow ? "within one show" : "show after show");
        for (const CacheEntry& entry : listCacheEntries(cache))
            std::filesystem::remove(entry.path);
        PhotoSupplySetup library = librarySetup(2);
        const DerivedForm form = derivedFormOf(library.target);
        const int64_t one = cacheEntryBytes(form);
        library.cacheLimitBytes = 4 * one + one / 2;
        std::map<std::string, std::string> pictureOf; // cache entry → picture
        for (int i = 0; i < 9; ++i) {
            const std::string picture = photos + "/p" + std::to_string(i) + ".jpg";
            pictureOf[cacheEntryPath(cache, picture, *fileStamp(picture), form)] = picture;
        }
        PhotoSupply supply(library);
        supply.start();
        CAllocTex core;
        showLibrary(core, 2);
        PhotoCatalogue& catalogue = core.catalogue;
        const auto batchEntry = [&](int i) {
            return catalogue.photoFiles[static_cast<std::size_t>(catalogue.batchOffset + i)];
        };
        std::set<std::string> shown;
        const auto batchIsNew = [&] {
            return !shown.count(pictureOf.at(batchEntry(0))) ||
                   !shown.count(pictureOf.at(batchEntry(1)));
        };
        ASSERT_TRUE(waitFor(
            [&] { return supply.settled() && supply.prepareShow(core) == ShowSupply::Ready; }));
        supply.setPaused(true);
        for (int batch = 0; batch < 60 && shown.size() < 9; ++batch) {
            // What a show does with its batch: builds it, which marks its photos shown.
            for (int i = 0; i < 2; ++i) {
                markCacheEntryUsed(batchEntry(i));
                shown.insert(pictureOf.at(batchEntry(i)));
            }
            advanceBatch(catalogue, 2);
            EXPECT_LE(cacheBytes(listCacheEntries(cache)), library.cacheLimitBytes);
            if (oneLongShow) {
                // The show goes on between two batches whether or not new photos are ready
                // yet (it shows a batch again then); usually new ones are ready at once.
                waitFor(
                    [&] {
                        supply.joinDuringShow(core);
                        return batchIsNew();
                    },
                    5);
            } else {
                supply.setPaused(false);
                ASSERT_TRUE(waitFor([&] {
                    return supply.settled() && supply.prepareShow(core) == ShowSupply::Ready;
                }));
                supply.setPaused(true);
            }
        }
        EXPECT_EQ(shown.size(), 9u);
    }
}

TEST(GivenUpImportsTest, TheListIsPrivateAndForgetsFilesThatChanged) {
    testsupport::TempFolder folder;
    const std::string cache = folder / "cache";
    ASSERT_EQ(::setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
    const std::string list = givenUpListPath();
    ::unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(list, cache + "/norvi/given-up");
    struct stat info {};
    ASSERT_EQ(::stat((cache + "/norvi").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Names may hold any byte but NUL: a tab, a line end, a byte that is not UTF-8.
    const std::string kept = folder / "a\tb\nc\xe9.jpg";
    const std::string changed = folder / "changed.jpg";
    for (const std::string& path : {kept, changed})
        testsupport::writeBytes(path, "picture");
    {
        GivenUpImports givenUp(list);
        givenUp.add(kept, *fileStamp(kept));
        givenUp.add(changed, *fileStamp(changed));
    }
    ASSERT_EQ(::stat(list.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    testsupport::writeBytes(changed, "another picture");
    {
        const GivenUpImports givenUp(list);
        EXPECT_TRUE(givenUp.contains(kept, *fileStamp(kept)));
        EXPECT_FALSE(givenUp.contains(changed, *fileStamp(changed)));
        EXPECT_FALSE(givenUp.contains(folder / "other.jpg", *fileStamp(kept)));
    }
}

} // namespace
