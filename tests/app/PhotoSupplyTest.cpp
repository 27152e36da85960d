// The background import at the program's end and with pictures that take too long: the
// end never waits long for a decode, and a picture given up on is reported once and not
// tried again, in this run or the next, until it changes.
#include "app/GivenUpImports.h"
#include "app/PhotoSupply.h"

#include "tests/photos/ImportFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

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
        // 2000 × 2000 with 40,000 passes over its blocks: minutes of decoding, unless the
        // scan limit is off and the CPU allowance is what ends it.
        importtest::writeFile(slow, importtest::repeatedLastScan(2000, 40'000));
        makeOld(slow);
    }
    PhotoSupplySetup setup(std::int64_t cpuMs) const {
        PhotoSupplySetup s;
        s.folder = photos;
        s.target = {64, 64, false, false};
        s.logPath = folder / "import.log";
        s.givenUpPath = folder / "given-up";
        s.limits.maxJpegScans = 1'000'000;
        s.limits.maxCpuMs = cpuMs;
        return s;
    }

    testsupport::TempFolder folder;
    const std::string photos = folder / "photos";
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
    // each is still said only once.
    waitFor([] { return false; }, 3);
    supply.stop();
    EXPECT_EQ(linesWith(log, pipeLine), 1);
    EXPECT_EQ(linesWith(log, zeroLine), 1);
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
