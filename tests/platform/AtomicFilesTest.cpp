// Files written whole or not at all: the settings file's rewrite and the creation of a
// converted photo, also when the writing process is killed at any moment.
#include "platform/CacheFolder.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readBytes;
using testsupport::TempFolder;
using testsupport::writeBytes;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The temporary files a writer of `name` leaves when it is killed at the wrong instant.
std::set<std::string> leftovers(const std::string& folder, const std::string& name) {
    std::set<std::string> found;
    for (const std::string& entry : namesIn(folder))
        if (entry != name)
            found.insert(entry);
    return found;
}

struct LeftoverCase {
    const char* name;
    bool removed;
};

TEST(AtomicFilesTest, AWriteRemovesOnlyWhatDeadWritersOfTheSameFileLeft) {
    const LeftoverCase cases[] = {
        {".Settei.ini.a1B2c3", true},   // a dead writer's
        {".Settei.ini.held00", false},  // a live writer's: it holds the lock
        {".Settei.ini.bak", false},     // not one of ours: another length
        {".Settei.ini.a1B2c3d", false}, // one character too many
        {"Settei.ini.a1B2c3", false},   // no leading dot
        {".Other.ini.a1B2c3", false},   // another file's
    };
    TempFolder dir;
    for (const LeftoverCase& c : cases)
        writeBytes(dir / c.name, "partial");
    fs::create_directory(dir / ".Settei.ini.folder"); // not a file: never touched
    int held = ::open((dir / ".Settei.ini.held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(platform::writeFileAtomically(dir / "Settei.ini", "[DATA]\r\n"));

    ::close(held);
    for (const LeftoverCase& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ".Settei.ini.folder"));
    EXPECT_EQ(readBytes(dir / "Settei.ini"), "[DATA]\r\n");
}

// A writer is killed at random moments, again and again. The file always holds one whole
// version. Only the write that was cut short can leave a temporary file, and the next
// write removes it.
TEST(AtomicFilesTest, AKilledWriterLeavesAWholeFileAndNothingThatLasts) {
    TempFolder dir;
    const std::string path = dir / "Settei.ini";
    const std::string versions[] = {std::string(65536, 'a'), std::string(49152, 'b')};
    ASSERT_TRUE(platform::writeFileAtomically(path, versions[0]));
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (int i = 0;; i = 1 - i)
                platform::writeFileAtomically(path, versions[i]);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);

        const std::string now = readBytes(path);
        EXPECT_TRUE(now == versions[0] || now == versions[1]) << now.size() << " bytes";
        EXPECT_LE(leftovers(dir.path, "Settei.ini").size(), 1u);
        ASSERT_TRUE(platform::writeFileAtomically(path, versions[0]));
        EXPECT_EQ(leftovers(dir.path, "Settei.ini"), std::set<std::string>{});
    }
}

TEST(AtomicFilesTest, CreateFileWritesWholeWithItsModeAndNothingBeside) {
    TempFolder dir;
    const std::string bytes("BM\0photo", 8);
    ASSERT_TRUE(platform::createFile(dir / "a.dat", bytes, 0640));
    EXPECT_EQ(readBytes(dir / "a.dat"), bytes);
    EXPECT_EQ(fs::status(dir / "a.dat").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"a.dat"});
}

TEST(AtomicFilesTest, CreateFileNeverReplacesWhatIsThere) {
    TempFolder dir;
    writeBytes(dir / "file.dat", "old");
    fs::create_directory(dir / "folder.dat");
    fs::create_symlink(dir / "nowhere", dir / "dangling.dat");
    for (const char* name : {"file.dat", "folder.dat", "dangling.dat"})
        EXPECT_FALSE(platform::createFile(dir / name, "new")) << name;
    EXPECT_EQ(readBytes(dir / "file.dat"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "folder.dat"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"dangling.dat", "file.dat", "folder.dat"}));
    EXPECT_FALSE(platform::createFile(dir / "missing/a.dat", "new"));
}

TEST(AtomicFilesTest, PrivateWriteIsForTheUserAloneWhateverWasThere) {
    TempFolder dir;
    writeBytes(dir / "open.index", "old");
    fs::permissions(dir / "open.index", fs::perms(0644));
    writeBytes(dir / "target", "not to be touched");
    fs::create_symlink(dir / "target", dir / "link.index");
    for (const char* name : {"open.index", "link.index", "new.index"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(platform::writePrivateFileAtomically(dir / name, "new"));
        EXPECT_EQ(readBytes(dir / name), "new");
        const auto status = fs::symlink_status(dir / name);
        EXPECT_EQ(status.type(), fs::file_type::regular);
        EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms(0600));
    }
    EXPECT_EQ(readBytes(dir / "target"), "not to be touched");
    EXPECT_EQ(namesIn(dir.path),
              (std::set<std::string>{"link.index", "new.index", "open.index", "target"}));
    EXPECT_FALSE(platform::writePrivateFileAtomically(dir / "missing/a.index", "new"));
}

// Mode bits and owners, not access: the checks hold for root as for anyone.
TEST(PrivateFolderTest, MadeForTheUserAloneAndRefusedWhereOthersCouldWrite) {
    TempFolder dir;
    EXPECT_TRUE(platform::makePrivateFolder(dir / "cache/norvi/libraries/"));
    for (const char* made : {"cache", "cache/norvi", "cache/norvi/libraries"})
        EXPECT_EQ(fs::status(dir / made).permissions() & fs::perms::all, fs::perms(0700)) << made;
    EXPECT_TRUE(platform::makePrivateFolder(dir / "cache/norvi/libraries"));

    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(0777));
    fs::create_directory(dir / "group");
    fs::permissions(dir / "group", fs::perms(0770));
    fs::create_symlink(dir / "cache", dir / "link");
    writeBytes(dir / "file", "x");
    for (const char* refused : {"shared", "group", "link", "link/", "file", ""})
        EXPECT_FALSE(platform::makePrivateFolder(refused[0] ? dir / refused : std::string()))
            << refused;
    EXPECT_FALSE(platform::makePrivateFolder("relative/folder"));
    EXPECT_FALSE(fs::exists("relative"));
}

} // namespace
